/*
 * Reads and writes 16-bit stereo 44100 Hz PCM in RIFF WAVE files, converting between the file's
 * little-endian bytes and the machine's own order. open() checks the format and leaves the file
 * positioned at the first sample; read() continues from there, counting framesLeft down to zero.
 * Writing is separate: the static write() uses its own QFile and puts the result of header()
 * before the samples.
 */
#include "wavfile.h"

#include <QtEndian>

namespace {

quint32 le32(const char* p)
{
    return qFromLittleEndian<quint32>(p);
}

quint16 le16(const char* p)
{
    return qFromLittleEndian<quint16>(p);
}

void put32(QByteArray& a, int at, quint32 v)
{
    qToLittleEndian<quint32>(v, a.data() + at);
}

void put16(QByteArray& a, int at, quint16 v)
{
    qToLittleEndian<quint16>(v, a.data() + at);
}

const quint16 formatPcm = 1;
const quint16 formatExtensible = 0xFFFE;

} // namespace

WavFile::WavFile(const QString& path)
    : file(path)
{
}

// Zeroing both counters makes a later read() return 0. The constant false result lets open()
// record the error and leave in one statement.
bool WavFile::fail(const QString& message)
{
    error = file.fileName() + QStringLiteral(": ") + message;
    file.close();
    frames = framesLeft = 0;
    return false;
}

bool WavFile::open()
{
    frames = framesLeft = 0;
    error.clear();
    if (!file.open(QIODevice::ReadOnly))
        return fail(file.errorString());
    const QByteArray riff = file.read(12);
    if (riff.size() < 12 || !riff.startsWith("RIFF") || riff.mid(8, 4) != "WAVE")
        return fail(QStringLiteral("not a RIFF WAVE file"));

    bool haveFormat = false;
    const qint64 size = file.size();
    qint64 pos = 12;
    while (pos + 8 <= size) {
        if (!file.seek(pos))
            break;
        const QByteArray chunk = file.read(8);
        if (chunk.size() < 8)
            break;
        const QByteArray id = chunk.left(4);
        const qint64 length = le32(chunk.constData() + 4);
        const qint64 body = pos + 8;
        if (id == "fmt ") {
            // Only the first 16 bytes are needed; a longer format chunk does no harm, since the
            // seek at the top of the loop goes by pos and not by where reading stopped.
            const QByteArray fmt = file.read(qMin<qint64>(length, 16));
            if (fmt.size() < 16)
                return fail(QStringLiteral("short format chunk"));
            const quint16 tag = le16(fmt.constData());
            const quint16 channelCount = le16(fmt.constData() + 2);
            const quint32 rate = le32(fmt.constData() + 4);
            const quint16 bits = le16(fmt.constData() + 14);
            if ((tag != formatPcm && tag != formatExtensible) || channelCount != channels
                || rate != sampleRate || bits != 16)
                return fail(QStringLiteral("not 16-bit stereo 44100 Hz PCM"));
            haveFormat = true;
        } else if (id == "data") {
            if (!haveFormat)
                return fail(QStringLiteral("sample data before the format chunk"));
            // A converter that could not seek back leaves the length unset;
            // take what the file holds.
            const qint64 available = qMin(length, size - body);
            // The division drops a trailing partial frame: 10 bytes give 2 frames.
            frames = framesLeft = available / bytesPerFrame;
            return file.seek(body) ? true : fail(file.errorString());
        }
        // Chunks are padded to an even length.
        pos = body + length + (length & 1);
    }
    return fail(QStringLiteral("no sample data"));
}

qint64 WavFile::read(qint16* samples, qint64 count)
{
    count = qMin(count, framesLeft);
    if (count <= 0 || !file.isOpen())
        return 0;
    const qint64 bytes = file.read(reinterpret_cast<char*>(samples), count * bytesPerFrame);
    if (bytes <= 0)
        return 0;
    const qint64 got = bytes / bytesPerFrame;
    // A read can end inside a frame. With 10 bytes read, got is 2 and the file steps back 2 bytes,
    // so the next call starts on a left sample again.
    if (bytes % bytesPerFrame)
        file.seek(file.pos() - bytes % bytesPerFrame);
    // Converts in place; on a little-endian machine the values stay as they are.
    qFromLittleEndian<qint16>(samples, got * channels, samples);
    framesLeft -= got;
    return got;
}

QByteArray WavFile::header(quint32 dataBytes)
{
    QByteArray h(headerSize, '\0');
    h.replace(0, 4, "RIFF");
    // The RIFF size leaves out its own 8-byte prefix: 44 - 8 = 36 header bytes plus the samples.
    put32(h, 4, dataBytes + 36);
    h.replace(8, 8, "WAVEfmt ");
    put32(h, 16, 16);
    put16(h, 20, formatPcm);
    put16(h, 22, channels);
    put32(h, 24, sampleRate);
    put32(h, 28, sampleRate * bytesPerFrame);
    put16(h, 32, bytesPerFrame);
    put16(h, 34, 16);
    h.replace(36, 4, "data");
    put32(h, 40, dataBytes);
    return h;
}

bool WavFile::write(const QString& path, const qint16* samples, qint64 sampleFrames)
{
    // The upper limit keeps dataBytes + 36 within 32 bits, so neither the cast below nor the sum
    // in header() can wrap.
    if (sampleFrames < 0 || sampleFrames > maxSampleFrames)
        return false;
    const qint64 bytes = sampleFrames * bytesPerFrame;
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    if (out.write(header(quint32(bytes))) != headerSize)
        return false;
    // Converting in blocks keeps the extra buffer at 65536 * 4 = 262144 bytes however long the
    // track is.
    const qint64 block = 1 << 16; // frames per write
    QByteArray buffer;
    for (qint64 done = 0; done < sampleFrames; done += block) {
        const qint64 n = qMin(block, sampleFrames - done);
        buffer.resize(int(n * bytesPerFrame));
        qToLittleEndian<qint16>(samples + done * channels, n * channels, buffer.data());
        if (out.write(buffer) != buffer.size())
            return false;
    }
    // Buffered bytes may fail only when flushed, for example on a full disk, so success is decided
    // here.
    return out.flush() && out.error() == QFileDevice::NoError;
}
