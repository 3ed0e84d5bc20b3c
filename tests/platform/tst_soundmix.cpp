/*
 * Checks the mixing of 16-bit stereo sound at 44100 Hz into a track whose length follows from an
 * end frame and a frame rate. Qt Test calls each test slot on its own, and one with a _data
 * partner once per row of that table. The mixing slots build a SoundMix, add samples or an opened
 * WavFile at an offset counted in sample frames, then look at data(). That buffer is interleaved:
 * sample frame n has its two channels at 2 * n and 2 * n + 1.
 */
#include <QtTest>

#include "soundmix.h"
#include "wavfile.h"

class TestSoundMix : public QObject
{
    Q_OBJECT

private slots:
    void safeSumSaturates_data()
    {
        QTest::addColumn<int>("a");
        QTest::addColumn<int>("b");
        QTest::addColumn<int>("sum");
        QTest::newRow("plain") << 100 << -30 << 70;
        QTest::newRow("top") << 30000 << 5000 << 32767;
        QTest::newRow("exact top") << 32767 << 0 << 32767;
        QTest::newRow("bottom") << -30000 << -5000 << -32768;
        // Operands at both limits still give a sum in range, so clamping must depend on the sum
        // and not on how large either operand is.
        QTest::newRow("extremes") << -32768 << 32767 << -1;
    }

    void safeSumSaturates()
    {
        QFETCH(int, a);
        QFETCH(int, b);
        QFETCH(int, sum);
        QCOMPARE(int(safeSum(short(a), short(b))), sum);
    }

    void trackLength_data()
    {
        QTest::addColumn<int>("end");
        QTest::addColumn<int>("fps");
        // Values for this column are wrapped in qint64 because Qt Test wants the exact column
        // type; a bare int would abort the run.
        QTest::addColumn<qint64>("frames");
        // Frames count from 1 and the end frame adds no time of its own: (13 - 1) / 12 is one
        // second, and an end of 1 gives an empty track.
        QTest::newRow("one second at 12") << 13 << 12 << qint64(44100);
        QTest::newRow("end 1 is empty") << 1 << 24 << qint64(0);
        // 44100 / 13 is 3392.3, and the part of a sample frame is dropped.
        QTest::newRow("whole frames at 13 fps") << 2 << 13 << qint64(3392);
    }

    void trackLength()
    {
        QFETCH(int, end);
        QFETCH(int, fps);
        QFETCH(qint64, frames);
        SoundMix mix(end, fps);
        QCOMPARE(mix.sampleFrames(), frames);
    }

    // The expected offsets are (frame - 1) * 44100 / fps, rounded down: frame 2 at 24 fps gives
    // 1837.5, so 1837. In the two-hour case the product before the division is 172800 * 44100 =
    // 7620480000, which needs 64 bits.
    void offsets()
    {
        QCOMPARE(SoundMix::offsetOfFrame(13, 12), qint64(44100));
        QCOMPARE(SoundMix::offsetOfFrame(2, 24), qint64(1837));
        QCOMPARE(SoundMix::offsetOfFrame(1, 24), qint64(0));
        // 2 hours at 24 fps: 32-bit byte counts overflowed past 8.5 minutes.
        QCOMPARE(SoundMix::offsetOfFrame(172801, 24), qint64(7200) * 44100);
        QVERIFY(SoundMix::offsetOfFrame(0, 12) < 0);
    }

    void mixesAtOffsetKeepingChannels()
    {
        SoundMix mix(2, 24); // 1837 sample frames
        const qint16 sound[4] = {100, -100, 200, -200};
        // The two sample frames land on 1835 and 1836, the last of the track, so the sound ends
        // flush with it.
        mix.add(sound, 2, 1835);
        const qint16* d = mix.data();
        QCOMPARE(d[2 * 1834], qint16(0));
        QCOMPARE(d[2 * 1835], qint16(100));
        QCOMPARE(d[2 * 1835 + 1], qint16(-100));
        QCOMPARE(d[2 * 1836], qint16(200));
        QCOMPARE(d[2 * 1836 + 1], qint16(-200));
    }

    void overlappingSoundsSaturate()
    {
        SoundMix mix(13, 12);
        const qint16 loud[2] = {30000, -30000};
        mix.add(loud, 1, 10);
        mix.add(loud, 1, 10);
        // 30000 + 30000 = 60000 is held at the top of the range instead of wrapping; index 20 is 2
        // * 10.
        QCOMPARE(mix.data()[20], qint16(32767));
        QCOMPARE(mix.data()[21], qint16(-32768));
    }

    void clipsAtBothEnds()
    {
        SoundMix mix(2, 12); // 3675 sample frames
        // Both channels of sound frame n hold n + 1, so a value found in the mix tells which sound
        // frame landed there.
        std::vector<qint16> sound(2 * 5000);
        for (size_t i = 0; i < sound.size(); ++i)
            sound[i] = qint16(i / 2 + 1);
        // A key before frame 1 starts before the track: its first part is dropped.
        mix.add(sound.data(), 5000, SoundMix::offsetOfFrame(0, 12));
        QCOMPARE(SoundMix::offsetOfFrame(0, 12), qint64(-3675));
        // Sound frames 0 to 3674 are dropped, so frame 3675, value 3676, opens the track. The last
        // one, 4999, lands on 4999 - 3675 = 1324, and silence follows.
        QCOMPARE(mix.data()[0], qint16(3676));
        QCOMPARE(mix.data()[1], qint16(3676));
        QCOMPARE(mix.data()[2 * 1324], qint16(5000));
        QCOMPARE(mix.data()[2 * 1325], qint16(0));

        // Running past the end, and starting at or beyond it.
        SoundMix tail(2, 12);
        tail.add(sound.data(), 5000, 3670);
        // Track frame 3674 takes sound frame 3674 - 3670 = 4, whose value is 5.
        QCOMPARE(tail.data()[2 * 3674 + 1], qint16(5));
        // The next three calls must leave the mix as it is. An offset of -(2^40) cut to 32 bits
        // would become 0 and mix the sound in from the start.
        tail.add(sound.data(), 5000, 3675);
        tail.add(sound.data(), 5000, 1 << 30);
        tail.add(sound.data(), 5000, -(qint64(1) << 40));
        QCOMPARE(tail.data()[2 * 3674 + 1], qint16(5));
        QCOMPARE(tail.data()[0], qint16(0));

        // With no sample frames at all, add() has no room to write even at offset 0.
        SoundMix empty(1, 12);
        empty.add(sound.data(), 5000, 0);
        QCOMPARE(empty.sampleFrames(), qint64(0));
    }

    void mixesFileAndWritesTrack()
    {
        QTemporaryDir dir;
        std::vector<qint16> sound(2 * 100000);
        for (size_t i = 0; i < sound.size(); ++i)
            sound[i] = qint16(i % 2 ? -7 : 7);
        const QString in = dir.filePath("in.wav");
        QVERIFY(WavFile::write(in, sound.data(), 100000));

        SoundMix mix(13, 12);
        WavFile file(in);
        QVERIFY(file.open());
        // A long sound read in blocks, cut at the end of the track.
        QVERIFY(mix.add(file, -5900) >= 50000);
        // The offset skips 5900 sample frames and 44100 more fill the track, which makes the 50000
        // that add() must at least return.
        QCOMPARE(mix.data()[0], qint16(7));
        QCOMPARE(mix.data()[2 * 44099 + 1], qint16(-7));

        SoundMix mix2(13, 12);
        WavFile again(in);
        QVERIFY(again.open());
        // Only 44100 - 44000 = 100 sample frames fit before the end.
        mix2.add(again, 44000);
        QCOMPARE(mix2.data()[2 * 43999], qint16(0));
        QCOMPARE(mix2.data()[2 * 44000], qint16(7));
        QCOMPARE(mix2.data()[2 * 44099 + 1], qint16(-7));

        const QString out = dir.filePath("mix.wav");
        QVERIFY(mix2.write(out));
        QCOMPARE(QFileInfo(out).size(), qint64(44 + 44100 * 4));
        WavFile back(out);
        QVERIFY(back.open());
        QCOMPARE(back.sampleFrames(), qint64(44100));
    }
};

// Runs with a core application only, so no display is needed.
QTEST_GUILESS_MAIN(TestSoundMix)
#include "tst_soundmix.moc"
