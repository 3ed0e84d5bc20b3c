/*
 * Checks the reading and writing of 44100 Hz 16-bit stereo WAV files, mostly against files
 * assembled byte by byte. The free functions build little-endian chunks and wrap them in a RIFF
 * header, put() stores the result in a temporary folder, and a WavFile then opens it. Accepted
 * files are drained through readAll() and compared sample by sample; refused ones must leave an
 * error text. Building the bytes here, apart from WavFile::write(), lets the tests make files that
 * it would not write.
 */
#include <QtTest>

#include <QtEndian>

#include "wavfile.h"

namespace {

QByteArray le32(quint32 v)
{
    QByteArray b(4, '\0');
    qToLittleEndian<quint32>(v, b.data());
    return b;
}

// The defaults describe the one accepted format, so a test changes just the field it is about. The
// byte rate and the bytes per sample frame are derived from the others: 44100 * 2 * 16 / 8 =
// 176400 and 2 * 16 / 8 = 4.
QByteArray fmtChunk(quint16 tag = 1, quint16 channels = 2, quint32 rate = 44100, quint16 bits = 16)
{
    QByteArray body(16, '\0');
    qToLittleEndian<quint16>(tag, body.data());
    qToLittleEndian<quint16>(channels, body.data() + 2);
    qToLittleEndian<quint32>(rate, body.data() + 4);
    qToLittleEndian<quint32>(rate * channels * bits / 8, body.data() + 8);
    qToLittleEndian<quint16>(channels * bits / 8, body.data() + 12);
    qToLittleEndian<quint16>(bits, body.data() + 14);
    return "fmt " + le32(16) + body;
}

// The length is passed apart from the body so that a test can declare a false one. An odd body
// gets a zero byte after it that the length does not count, since RIFF chunks start at even
// offsets.
QByteArray chunk(const char* id, const QByteArray& body, quint32 length)
{
    QByteArray c = QByteArray(id) + le32(length) + body;
    if (body.size() & 1)
        c += '\0';
    return c;
}

QByteArray samplesOf(const QVector<qint16>& s)
{
    QByteArray b(s.size() * 2, '\0');
    qToLittleEndian<qint16>(s.constData(), s.size(), b.data());
    return b;
}

QByteArray riff(const QByteArray& chunks)
{
    // The RIFF length covers the four bytes of "WAVE" and the chunks, but not the first eight
    // bytes of the file.
    return "RIFF" + le32(quint32(chunks.size() + 4)) + "WAVE" + chunks;
}

} // namespace

class TestWavFile : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;

    // Replaces a file of the same name, which lets table rows share one. The QFile closes on
    // return, so the content is flushed before a test opens the path.
    QString put(const QString& name, const QByteArray& content)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            return QString();
        f.write(content);
        return path;
    }

    static QVector<qint16> readAll(WavFile& w)
    {
        QVector<qint16> all(int(w.sampleFrames() * 2));
        qint64 done = 0;
        // Blocks of three sample frames make longer sounds take several calls, and a return of 0
        // ends the loop. The last request can exceed the room left in the buffer, so this relies
        // on read() not going past sampleFrames().
        while (qint64 got = w.read(all.data() + done * 2, 3))
            done += got;
        // Trimming to what arrived makes a short read show up as a difference in length.
        all.resize(int(done * 2));
        return all;
    }

private slots:
    void canonicalHeader()
    {
        // The argument is the byte count of the samples; the RIFF length is then 400 + 44 - 8 =
        // 436.
        const QByteArray h = WavFile::header(400);
        QCOMPARE(h.size(), 44);
        QCOMPARE(h.left(4), QByteArray("RIFF"));
        QCOMPARE(qFromLittleEndian<quint32>(h.constData() + 4), 436u);
        QCOMPARE(h.mid(8, 8), QByteArray("WAVEfmt "));
        QCOMPARE(h.mid(12, 24), fmtChunk());
        QCOMPARE(h.mid(36, 4), QByteArray("data"));
        QCOMPARE(qFromLittleEndian<quint32>(h.constData() + 40), 400u);
    }

    void writeAndReadBack()
    {
        const QVector<qint16> s{1, -1, 32767, -32768, 1000, -1000};
        const QString path = dir.filePath("round.wav");
        QVERIFY(WavFile::write(path, s.constData(), 3));
        QCOMPARE(QFileInfo(path).size(), qint64(44 + 12));
        WavFile w(path);
        QVERIFY2(w.open(), qPrintable(w.errorString()));
        QCOMPARE(w.sampleFrames(), qint64(3));
        QCOMPARE(readAll(w), s);
    }

    void emptyTrackHoldsOnlyHeader()
    {
        const QString path = dir.filePath("empty.wav");
        // A null pointer is allowed here because the count is zero.
        QVERIFY(WavFile::write(path, nullptr, 0));
        QCOMPARE(QFileInfo(path).size(), qint64(44));
        WavFile w(path);
        QVERIFY(w.open());
        QCOMPARE(w.sampleFrames(), qint64(0));
    }

    void unwritablePathFails()
    {
        const qint16 s[2] = {0, 0};
        // The parent folders do not exist, and write() is expected to fail rather than create
        // them.
        QVERIFY(!WavFile::write(dir.filePath("missing/folder/x.wav"), s, 1));
    }

    void findsDataPastOtherChunks_data()
    {
        QTest::addColumn<QByteArray>("before");
        // ffmpeg 5 writes a LIST chunk between "fmt " and "data".
        QTest::newRow("LIST") << chunk("LIST", QByteArray("INFOISFT\x0e\0\0\0Lavf59.27.100\0", 26), 26);
        // The reader must step over 3 + 1 bytes; skipping just the declared 3 would put it on the
        // padding byte and misread the next chunk id.
        QTest::newRow("odd-length chunk padded") << chunk("junk", "abc", 3);
        QTest::newRow("none") << QByteArray();
    }

    void findsDataPastOtherChunks()
    {
        QFETCH(QByteArray, before);
        const QVector<qint16> s{10, 20, 30, 40};
        const QByteArray data = samplesOf(s);
        const QString path = put("chunks.wav",
                                 riff(fmtChunk() + before + chunk("data", data, data.size())));
        WavFile w(path);
        QVERIFY2(w.open(), qPrintable(w.errorString()));
        QCOMPARE(w.sampleFrames(), qint64(2));
        QCOMPARE(readAll(w), s);
    }

    void lengthBeyondFileIsCutToWholeFrames()
    {
        // An unset length (streamed output) or a cut-off file: read what is there,
        // whole sample frames only.
        const QByteArray data = samplesOf({1, 2, 3, 4, 5});
        // Five samples are 10 bytes, which hold two whole sample frames of 4 bytes; the fifth
        // sample is left out.
        const QString path = put("cut.wav", riff(fmtChunk() + chunk("data", data, 0xFFFFFFFFu)));
        WavFile w(path);
        QVERIFY(w.open());
        QCOMPARE(w.sampleFrames(), qint64(2));
        QCOMPARE(readAll(w), (QVector<qint16>{1, 2, 3, 4}));
    }

    void refusesOtherFiles_data()
    {
        QTest::addColumn<QByteArray>("content");
        const QByteArray data = chunk("data", samplesOf({1, 2}), 4);
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("not riff") << QByteArray("hello world, this is text");
        QTest::newRow("not wave") << QByteArray("RIFF\4\0\0\0AVI ");
        QTest::newRow("no data chunk") << riff(fmtChunk());
        QTest::newRow("data before fmt") << riff(data + fmtChunk());
        QTest::newRow("mono") << riff(fmtChunk(1, 1) + data);
        QTest::newRow("48 kHz") << riff(fmtChunk(1, 2, 48000) + data);
        QTest::newRow("8 bit") << riff(fmtChunk(1, 2, 44100, 8) + data);
        // Only the format tag differs here: the sample size stays at 16 bits, so checking the size
        // alone would let it through.
        QTest::newRow("float") << riff(fmtChunk(3, 2, 44100, 16) + data);
        QTest::newRow("short fmt") << riff(chunk("fmt ", "abcd", 4) + data);
        // The body of this first chunk starts at byte 20. In 32 bits, 20 + 0xFFFFFFF0 wraps to 4,
        // so a reader adding that way would step backwards instead of past the end.
        QTest::newRow("huge chunk length") << riff(chunk("LIST", "x", 0xFFFFFFF0u) + fmtChunk() + data);
    }

    void refusesOtherFiles()
    {
        QFETCH(QByteArray, content);
        WavFile w(put("bad.wav", content));
        QVERIFY(!w.open());
        QVERIFY(!w.errorString().isEmpty());
        qint16 s[2];
        // Reading after a failed open() must deliver nothing.
        QCOMPARE(w.read(s, 1), qint64(0));
    }

    void missingFileFails()
    {
        WavFile w(dir.filePath("nothing.wav"));
        QVERIFY(!w.open());
        // The message has to name the file.
        QVERIFY(w.errorString().contains("nothing.wav"));
    }
};

QTEST_GUILESS_MAIN(TestWavFile)
#include "tst_wavfile.moc"
