/*
 * Runs the converter as a child process and polls it until it exits or stays silent too long. Each
 * poll drains both output channels into buffers, restarts the silence clock if anything arrived,
 * scans the error text for a frame count and then calls the tick callback. Outcome, exit code and
 * texts stay in the object, so report() describes the latest run() and belongs after it.
 */
#include "ffmpegrunner.h"

#include <QElapsedTimer>

#include "childprocess.h"
#include "plaindebug.h"

namespace {
const int pollInterval = 100;
}

FfmpegRunner::FfmpegRunner(const QStringList& arguments)
    : arguments(arguments)
{
}

FfmpegRunner::Outcome FfmpegRunner::run()
{
    plainDebug() << program() + QLatin1Char(' ') + arguments.join(QLatin1Char(' '));
    // Results of an earlier run are dropped here, so one object can run twice without mixing
    // texts.
    out.clear();
    err.clear();
    scanTail.clear();
    frames = 0;
    code = -1;

    // Ends with the program, so a killed export leaves no converter behind.
    ChildProcess process;
    process.setProgram(program());
    process.setArguments(arguments);
    process.start(QIODevice::ReadWrite);
    if (!process.waitForStarted(startLimit)) {
        result = NotStarted;
        return result;
    }
    // ffmpeg reads single-key commands from its input; give it none.
    process.closeWriteChannel();

    QElapsedTimer silence;
    silence.start();
    bool finished = false;
    while (!finished) {
        // waitForFinished() also returns false for a process that has already ended, so the state
        // is tested too; otherwise the loop would go on until the silence limit.
        finished = process.waitForFinished(pollInterval)
                   || process.state() == QProcess::NotRunning;
        const QByteArray o = process.readAllStandardOutput();
        const QByteArray e = process.readAllStandardError();
        if (!o.isEmpty() || !e.isEmpty())
            silence.restart();
        out += o;
        err += e;
        scanFrames(e);
        if (tick)
            tick();
        // A process that ended in this very poll is never taken for a hung one.
        if (!finished && silence.elapsed() > silenceLimit) {
            process.kill();
            process.waitForFinished(-1);
            out += process.readAllStandardOutput();
            err += process.readAllStandardError();
            result = NotFinished;
            return result;
        }
    }
    code = process.exitCode();
    // After a crash the exit code means nothing, so the exit status must be normal as well.
    result = (process.exitStatus() == QProcess::NormalExit && code == 0) ? Succeeded : Failed;
    return result;
}

void FfmpegRunner::scanFrames(const QByteArray& chunk)
{
    if (chunk.isEmpty())
        return;
    // Keep a few bytes of the previous chunk so a split "frame=" is still found.
    QByteArray text = scanTail + chunk;
    scanTail = text.right(32);
    const QByteArray key("frame=");
    const int at = text.lastIndexOf(key);
    if (at < 0)
        return;
    int i = at + key.size();
    while (i < text.size() && text.at(i) == ' ')
        ++i;
    int value = 0;
    int digits = 0;
    // Nine digits at most keep the value within an int.
    while (i < text.size() && text.at(i) >= '0' && text.at(i) <= '9' && digits < 9) {
        value = value * 10 + (text.at(i) - '0');
        ++i;
        ++digits;
    }
    // A number that touches the end of the text may be cut: "frame=  12" followed by "0 fps" would
    // give 12. It is skipped, and the kept tail lets the next scan read 120.
    if (digits > 0 && i < text.size())
        frames = value;
}

void FfmpegRunner::report(Task task, const QString& source) const
{
    switch (result) {
    case NotStarted:
        plainDebug() << (task == SoundConversion
                             ? QStringLiteral("ERROR: Could not execute FFmpeg.")
                             : QStringLiteral("Please install FFMPEG: sudo apt-get install ffmpeg"));
        return;
    case NotFinished:
        plainDebug() << "ERROR: FFmpeg did not finish executing.";
        return;
    case Failed:
    case Succeeded:
        break;
    }
    plainDebug() << "stdout: " + QString::fromLocal8Bit(out);
    plainDebug() << "stderr: " + QString::fromLocal8Bit(err);
    if (result == Failed) {
        plainDebug() << "ERROR: Could not execute FFmpeg.";
        plainDebug() << "FFmpeg exit code " + QString::number(code);
        return;
    }
    if (task == SoundConversion)
        plainDebug() << "AUDIO conversion done. ( file: " + source + ")";
    else if (task == VideoAssembly)
        plainDebug() << "VIDEO export done.";
}
