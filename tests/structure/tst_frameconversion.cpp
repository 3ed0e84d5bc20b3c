/*
 * Checks how many movie frames each animation frame becomes when the export rate differs from the
 * animation rate. convertNFrames() splits the ratio into a base repeat, a remainder and a spacing
 * for the extra copies; FrameConversion holds the same four numbers and hands out one count per
 * next() call. Since next() carries its place in the cycle from call to call, the tests feed it
 * frames in order and start a new object for each pair of rates.
 */
#include <QtTest>

#include "frameconversion.h"

class TestFrameConversion : public QObject
{
    Q_OBJECT

    static QList<int> counts(int fps, int exportFps, int frames)
    {
        FrameConversion c(fps, exportFps);
        QList<int> result;
        for (int i = 0; i < frames; ++i)
            result << c.next();
        return result;
    }

    static int total(const QList<int>& l)
    {
        return std::accumulate(l.begin(), l.end(), 0);
    }

private slots:
    void convertNFrames_data()
    {
        QTest::addColumn<int>("fps");
        QTest::addColumn<int>("exportFps");
        QTest::addColumn<QList<int>>("expected"); // repeat, reminder, putEvery, skipEvery
        QTest::newRow("12 to 24") << 12 << 24 << QList<int>{2, 0, 0, 0};
        // 25 = 2 * 12 + 1: two copies of each frame, and one extra in every 12 frames.
        QTest::newRow("12 to 25") << 12 << 25 << QList<int>{2, 1, 12, 0};
        QTest::newRow("12 to 30") << 12 << 30 << QList<int>{2, 6, 2, 0};
        // When more than half of the frames need an extra copy, the spacing counts those that go
        // without: 23 = 12 + 11 leaves one frame in 12 out.
        QTest::newRow("12 to 23") << 12 << 23 << QList<int>{1, 11, 0, 12};
        QTest::newRow("10 to 16") << 10 << 16 << QList<int>{1, 6, 0, 2};
        QTest::newRow("24 to 12") << 24 << 12 << QList<int>{0, 12, 2, 0};
        QTest::newRow("equal") << 25 << 25 << QList<int>{1, 0, 0, 0};
        QTest::newRow("zero rates taken as 1") << 0 << 0 << QList<int>{1, 0, 0, 0};
    }

    void convertNFrames()
    {
        QFETCH(int, fps);
        QFETCH(int, exportFps);
        QFETCH(QList<int>, expected);
        // Starting at -1, which no row expects, shows up any output that is left unset.
        int r = -1, m = -1, p = -1, s = -1;
        ::convertNFrames(fps, exportFps, &r, &m, &p, &s);
        QCOMPARE((QList<int>{r, m, p, s}), expected);
        FrameConversion c(fps, exportFps);
        QCOMPARE((QList<int>{c.frameRepeat(), c.frameReminder(), c.framePutEvery(),
                             c.frameSkipEvery()}),
                 expected);
    }

    void examples()
    {
        QCOMPARE(counts(12, 24, 4), (QList<int>{2, 2, 2, 2}));
        // The extra copy comes at the start of a cycle, so frame 13 opens the next one; the first
        // 12 counts add up to 25.
        QCOMPARE(counts(12, 25, 13), (QList<int>{3, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 3}));
        QCOMPARE(counts(12, 30, 4), (QList<int>{3, 2, 3, 2}));
        QCOMPARE(counts(12, 12, 3), (QList<int>{1, 1, 1}));
        // Fewer movie frames than animation frames: nothing is dropped.
        QCOMPARE(counts(24, 12, 30), QList<int>() << QVector<int>(30, 1).toList());
        // Only one frame in twelve goes without the extra copy.
        QCOMPARE(counts(12, 23, 12), (QList<int>{2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 1}));
    }

    // For every pair with an export rate at or above the animation rate, each second of input must
    // give exactly exportFps files.
    void everySecondGivesExportFpsFiles()
    {
        // A cycle that ends short lets the picture drift from the sound (10 to 16
        // placed only 5 extra copies in 10 frames with a plain skip countdown).
        for (int fps = 1; fps <= 60; ++fps) {
            for (int exportFps = fps; exportFps <= 60; ++exportFps) {
                FrameConversion c(fps, exportFps);
                // The same object runs on for three seconds, so a cycle that does not close at the
                // end of a second is caught in the next.
                for (int second = 0; second < 3; ++second) {
                    int files = 0;
                    for (int i = 0; i < fps; ++i) {
                        const int n = c.next();
                        QVERIFY(n >= 1);
                        files += n;
                    }
                    if (files != exportFps)
                        QFAIL(qPrintable(QString("%1 to %2: %3 files in second %4")
                                             .arg(fps).arg(exportFps).arg(files).arg(second)));
                }
            }
        }
    }

    // Two seconds of input must total as many files as frames, so the movie is not shortened to
    // the export rate.
    void lowerRateWritesEachFrameOnce()
    {
        for (int fps = 2; fps <= 60; ++fps)
            for (int exportFps = 1; exportFps < fps; ++exportFps)
                QCOMPARE(total(counts(fps, exportFps, 2 * fps)), 2 * fps);
    }
};

QTEST_APPLESS_MAIN(TestFrameConversion)
#include "tst_frameconversion.moc"
