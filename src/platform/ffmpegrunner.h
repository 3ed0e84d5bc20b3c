#ifndef FFMPEGRUNNER_H
#define FFMPEGRUNNER_H

#include <functional>

#include <QByteArray>
#include <QString>
#include <QStringList>

// Runs the external ffmpeg program (found on the search path) from an argument
// list, never through a shell, and waits for it. Success is exit status 0.
// A long encode is given the time it needs: the process is ended only when it
// has printed nothing for the silence limit (ffmpeg reports its progress
// several times a second), so a hung converter cannot block forever.
class FfmpegRunner
{
public:
    enum Task { SoundConversion, VideoAssembly, MovieImport };
    enum Outcome { Succeeded, NotStarted, NotFinished, Failed };

    explicit FfmpegRunner(const QStringList& arguments);

    // Writes the command line as a debug line, runs it and waits.
    Outcome run();

    void setStartLimit(int milliseconds) { startLimit = milliseconds; }
    void setSilenceLimit(int milliseconds) { silenceLimit = milliseconds; }
    // Called every few tenths of a second while the process runs, so the caller
    // can keep its progress dialog moving.
    void setTick(std::function<void()> callback) { tick = std::move(callback); }

    Outcome outcome() const { return result; }
    // The last frame count ffmpeg printed ("frame=  N"), 0 before the first.
    int framesDone() const { return frames; }
    int exitCode() const { return code; }
    QByteArray standardOutput() const { return out; }
    QByteArray standardError() const { return err; }

    // Writes the debug lines that tell how the task went; `source` names the
    // converted file of a sound conversion.
    void report(Task task, const QString& source = QString()) const;

    static QString program() { return QStringLiteral("ffmpeg"); }

private:
    void scanFrames(const QByteArray& chunk);

    QStringList arguments;
    int startLimit = 30000;
    int silenceLimit = 300000;
    std::function<void()> tick;
    Outcome result = NotStarted;
    int frames = 0;
    int code = -1;
    QByteArray out;
    QByteArray err;
    QByteArray scanTail;
};

#endif
