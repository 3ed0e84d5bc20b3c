#include "childprocess.h"

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

ChildProcess::ChildProcess(QObject* parent)
    : QProcess(parent), parentId(qint64(::getpid()))
{
}

// Runs in the child between fork and exec: only async-signal-safe calls.
void ChildProcess::setupChildProcess()
{
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The program may have died before the line above took effect.
    if (qint64(::getppid()) != parentId)
        ::_exit(127);
}
