#ifndef MESSAGECAPTURE_H
#define MESSAGECAPTURE_H

// The debug lines the code under test writes while a Capture lives, in order.

#include <QStringList>
#include <QtGlobal>

#include <utility>

namespace messagecapture {

inline QStringList& lines()
{
    static QStringList list;
    return list;
}

inline void collect(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtDebugMsg)
        lines() << message;
}

struct Capture
{
    Capture() { lines().clear(); previous = qInstallMessageHandler(collect); }
    ~Capture() { qInstallMessageHandler(previous); }
    QStringList take() { return std::exchange(lines(), QStringList()); }
    QtMessageHandler previous;
};

}

#endif
