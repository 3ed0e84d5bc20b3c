#ifndef CHILDPROCESS_H
#define CHILDPROCESS_H

#include <QProcess>

// A process that ends with the program: when the program dies, even by
// SIGKILL, the child is killed too (Linux PR_SET_PDEATHSIG), so a killed
// export leaves no converter running. The child is tied to the thread that
// starts it; start it from a thread that outlives it (the caller waits).
class ChildProcess : public QProcess
{
    Q_OBJECT

public:
    explicit ChildProcess(QObject* parent = nullptr);

protected:
    void setupChildProcess() override;

private:
    qint64 parentId;
};

#endif
