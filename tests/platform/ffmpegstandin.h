#ifndef FFMPEGSTANDIN_H
#define FFMPEGSTANDIN_H

// Test helpers: a stand-in "ffmpeg" put first on the search path.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QString>

// Writes an executable "ffmpeg" shell script into `folder` (made if missing)
// and puts the folder in front of `searchPath` as PATH; false when it cannot.
inline bool installFfmpegStandIn(const QString& folder, const QByteArray& script,
                                 const QByteArray& searchPath)
{
    QDir().mkpath(folder);
    QFile f(folder + "/ffmpeg");
    if (!f.open(QIODevice::WriteOnly) || f.write("#!/bin/sh\n" + script) < 0)
        return false;
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("PATH", QFile::encodeName(folder) + ":" + searchPath);
    return true;
}

// The real converter and its prober are both installed.
inline bool haveFfmpeg()
{
    return !QStandardPaths::findExecutable("ffmpeg").isEmpty()
           && !QStandardPaths::findExecutable("ffprobe").isEmpty();
}

#endif
