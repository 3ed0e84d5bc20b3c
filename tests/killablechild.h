#ifndef KILLABLECHILD_H
#define KILLABLECHILD_H

// A child of a test that the test kills with SIGKILL at a random moment. It
// leads its own process group and the kill takes the whole group: a process
// the child was just forking, killed before the fork was complete, waits for
// ever without its parent while holding the test's output open, and the test
// runner would wait with it.

#include <QProcess>

#include <csignal>
#include <unistd.h>

class KillableChild : public QProcess
{
public:
    void killGroup()
    {
        const pid_t id = pid_t(processId());
        if (id > 0)
            ::kill(-id, SIGKILL);
    }

protected:
    // Runs between fork and exec: only async-signal-safe calls.
    void setupChildProcess() override { ::setpgid(0, 0); }
};

#endif
