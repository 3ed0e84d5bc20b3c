#include <QtTest>

#include "ffmpegrunner.h"
#include "ffmpegstandin.h"
#include "wavfile.h"

namespace {
// A message handler is a plain function that cannot carry data, so the lines go through this list
// outside it.
QStringList captured;
void capture(QtMsgType, const QMessageLogContext&, const QString& text)
{
    captured << text;
}
QStringList reportOf(const FfmpegRunner& run, FfmpegRunner::Task task)
{
    captured.clear();
    QtMessageHandler previous = qInstallMessageHandler(capture);
    run.report(task, "/x/voice.mp3");
    qInstallMessageHandler(previous);
    return captured;
}
}

// Runs the real ffmpeg, and stand-ins put first on the search path.
class TestFfmpegRunner : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    QByteArray path;

    void standIn(const QString& name, const QByteArray& script)
    {
        QVERIFY(installFfmpegStandIn(dir.filePath(name), script, path));
    }

private slots:
    void initTestCase()
    {
        path = qgetenv("PATH");
        QVERIFY(dir.isValid());
    }

    void cleanup()
    {
        qputenv("PATH", path);
    }

    void realConversionHasNoExtraChunks()
    {
        if (!haveFfmpeg())
            QSKIP("ffmpeg is not installed");
        // Two samples per frame, left and right: 8820 values are 4410 frames, the count expected
        // back from the output.
        const QVector<qint16> tone(2 * 4410, 1000);
        const QString in = dir.filePath("in file.wav"); // a space: no shell in between
        QVERIFY(WavFile::write(in, tone.constData(), 4410));
        const QString out = dir.filePath("out.wav");
        FfmpegRunner run({"-i", in, "-ar", "44100", "-acodec", "pcm_s16le", "-ac", "2",
                          "-fflags", "+bitexact", "-y", out});
        QCOMPARE(run.run(), FfmpegRunner::Succeeded);
        QCOMPARE(run.exitCode(), 0);
        QVERIFY(!run.standardError().isEmpty());
        QFile f(out);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The RIFF header takes 12 bytes and the fmt chunk 8 + 16, so the data chunk starts at
        // byte 36 if nothing comes between; bitexact keeps ffmpeg from adding its LIST chunk
        // there.
        QCOMPARE(f.read(44).mid(36, 4), QByteArray("data"));
        f.close();
        WavFile w(out);
        QVERIFY(w.open());
        QCOMPARE(w.sampleFrames(), qint64(4410));
    }

    void missingProgramIsNotStarted()
    {
        qputenv("PATH", QFile::encodeName(dir.filePath("empty-bin")));
        FfmpegRunner run({"-version"});
        QCOMPARE(run.run(), FfmpegRunner::NotStarted);
        QCOMPARE(run.outcome(), FfmpegRunner::NotStarted);
    }

    void exitStatusDecides_data()
    {
        QTest::addColumn<QByteArray>("script");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<int>("code");
        QTest::newRow("error on stderr, status 1")
            << QByteArray("echo 'Conversion failed!' >&2\nexit 1\n") << int(FfmpegRunner::Failed) << 1;
        QTest::newRow("silent success")
            << QByteArray("exit 0\n") << int(FfmpegRunner::Succeeded) << 0;
        // A process ended by a signal has no exit code of its own; -1 tells the test to leave the
        // code unchecked.
        QTest::newRow("killed by a signal")
            << QByteArray("kill -9 $$\n") << int(FfmpegRunner::Failed) << -1;
    }

    void exitStatusDecides()
    {
        QFETCH(QByteArray, script);
        QFETCH(int, outcome);
        QFETCH(int, code);
        standIn(QTest::currentDataTag(), script);
        FfmpegRunner run({"-i", "x"});
        QCOMPARE(int(run.run()), outcome);
        if (code >= 0)
            QCOMPARE(run.exitCode(), code);
    }

    void argumentsArriveUnchanged()
    {
        const QString record = dir.filePath("args.txt");
        standIn("recorder", "for a in \"$@\"; do printf '%s\\n' \"$a\" >> '" + record.toUtf8()
                                + "'; done\n");
        // A shell would split the second argument at its space, run the third as a command, expand
        // the fourth to file names and end the command at the fifth.
        const QStringList args{"-i", "a b.wav", "$(touch pwned)", "*.*", ";", "-y"};
        FfmpegRunner run(args);
        QCOMPARE(run.run(), FfmpegRunner::Succeeded);
        QFile f(record);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts), args);
        QVERIFY(!QFile::exists("pwned"));
    }

    void longEncodeIsNotCut()
    {
        // Output keeps coming, every 50 ms, for twice the silence limit by the
        // stand-in's own clock: that is progress, however busy the machine is
        // (it would take a pause of 2 s between two lines to cut it).
        const QString count = dir.filePath("frames.txt");
        // date gives nanoseconds; divided by 1000000 they are milliseconds, and 4000 is twice the
        // limit of 2000. The count is printed before the clock is tested, so the number written to
        // the file is also the last one printed.
        standIn("slow", "start=$(date +%s%N); i=0\n"
                        "while :; do i=$((i+1)); printf 'frame=  %s fps=10\\r' $i >&2\n"
                        "  [ $(( ($(date +%s%N) - start) / 1000000 )) -ge 4000 ] && break; sleep 0.05; done\n"
                        "echo $i > '" + count.toUtf8() + "'\n");
        FfmpegRunner run({});
        run.setSilenceLimit(2000);
        int ticks = 0;
        int lastSeen = 0;
        run.setTick([&] { ++ticks; lastSeen = qMax(lastSeen, run.framesDone()); });
        QCOMPARE(run.run(), FfmpegRunner::Succeeded);
        QFile printed(count);
        QVERIFY(printed.open(QIODevice::ReadOnly));
        const int frames = printed.readAll().trimmed().toInt();
        QVERIFY(frames > 1);
        QCOMPARE(run.framesDone(), frames);
        QVERIFY(ticks > 2);
        // The highest count seen in a tick may stay below the total, as the last output can arrive
        // after the last tick.
        QVERIFY(lastSeen > 0 && lastSeen <= frames);
    }

    // The script uses exec, which puts sleep in the shell's place, so ending the child ends sleep
    // itself and leaves no process holding the pipes.
    void silentHangIsEnded()
    {
        // Left alone the stand-in would outlast the test's time limit; only
        // ending it returns NotFinished.
        standIn("hang", "exec sleep 600\n");
        FfmpegRunner run({});
        run.setSilenceLimit(300);
        QCOMPARE(run.run(), FfmpegRunner::NotFinished);
    }

    void reportsMessages_data()
    {
        QTest::addColumn<QByteArray>("script");
        QTest::addColumn<int>("task");
        QTest::addColumn<QString>("last");
        QTest::newRow("sound done") << QByteArray("echo ok >&2\n") << int(FfmpegRunner::SoundConversion)
                                    << "AUDIO conversion done. ( file: /x/voice.mp3)";
        QTest::newRow("video done") << QByteArray("echo ok >&2\n") << int(FfmpegRunner::VideoAssembly)
                                    << "VIDEO export done.";
        QTest::newRow("failed") << QByteArray("exit 3\n") << int(FfmpegRunner::VideoAssembly)
                                << "FFmpeg exit code 3";
    }

    void reportsMessages()
    {
        QFETCH(QByteArray, script);
        QFETCH(int, task);
        QFETCH(QString, last);
        standIn(QString("report-") + QTest::currentDataTag(), script);
        FfmpegRunner run({});
        run.run();
        const QStringList lines = reportOf(run, FfmpegRunner::Task(task));
        QVERIFY(lines.size() >= 3);
        QCOMPARE(lines.at(0), QString("stdout: "));
        QVERIFY(lines.at(1).startsWith("stderr: "));
        QCOMPARE(lines.last(), last);
    }

    void reportsNotStarted()
    {
        qputenv("PATH", QFile::encodeName(dir.filePath("empty-bin")));
        FfmpegRunner run({});
        run.run();
        // The comparison covers the whole list, so after a failed start the stdout and stderr
        // lines must be left out.
        QCOMPARE(reportOf(run, FfmpegRunner::SoundConversion),
                 QStringList{"ERROR: Could not execute FFmpeg."});
        QCOMPARE(reportOf(run, FfmpegRunner::VideoAssembly),
                 QStringList{"Please install FFMPEG: sudo apt-get install ffmpeg"});
        QCOMPARE(reportOf(run, FfmpegRunner::MovieImport),
                 QStringList{"Please install FFMPEG: sudo apt-get install ffmpeg"});
    }
};

QTEST_GUILESS_MAIN(TestFfmpegRunner)
#include "tst_ffmpegrunner.moc"
