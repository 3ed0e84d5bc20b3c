#ifndef PRIVATEMOUNT_H
#define PRIVATEMOUNT_H

// Runs this test program again as a child in a private mount namespace, where
// it can mount a small file system of its own: first inside a user namespace
// (no privileges needed where the kernel allows it), then in a mount
// namespace alone (which needs root). The child reports on its standard
// output: lines starting "FAULT" are failures, "FIGURES" lines are printed
// by the caller, and a last line "done" says it ran to its end. A child that
// exits with 77 or 1 before printing either could not mount anything.

#include <QCoreApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringList>

namespace privatemount {

struct Run
{
    // False when no attempt could mount a file system; `reasons` says why.
    bool ran = false;
    QString reasons;
    bool finished = false;
    QProcess::ExitStatus status = QProcess::NormalExit;
    int exitCode = -1;
    QStringList lines;

    QStringList faults() const { return lines.filter(QRegularExpression(QStringLiteral("^FAULT"))); }
    QStringList figures() const { return lines.filter(QRegularExpression(QStringLiteral("^FIGURES "))); }
};

inline Run run(const QStringList& childArguments, int timeout)
{
    Run result;
    const QString unshare = QStandardPaths::findExecutable(QStringLiteral("unshare"));
    if (unshare.isEmpty()) {
        result.reasons = QStringLiteral("no unshare program");
        return result;
    }
    const QList<QStringList> attempts{{"--user", "--map-root-user", "--mount"}, {"--mount"}};
    for (const QStringList& flags : attempts) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(unshare, flags + QStringList{QCoreApplication::applicationFilePath()} + childArguments);
        result.finished = child.waitForFinished(timeout);
        const QString output = QString::fromUtf8(child.readAllStandardOutput());
        if (result.finished && child.exitStatus() == QProcess::NormalExit
            && (child.exitCode() == 77 || child.exitCode() == 1) && !output.contains(QLatin1String("FAULT"))
            && !output.contains(QLatin1String("FIGURES"))) {
            result.reasons += flags.join(QLatin1Char(' ')) + QStringLiteral(": ") + output.trimmed()
                              + QStringLiteral("; ");
            continue;
        }
        result.ran = true;
        result.status = child.exitStatus();
        result.exitCode = child.exitCode();
        result.lines = output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        return result;
    }
    return result;
}

}

#endif
