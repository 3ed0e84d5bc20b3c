#include "handtool.h"

#include <QPixmap>

HandTool::HandTool(QObject* parent) : BaseTool(parent)
{
}

// The other properties stay -1: this tool has none of them.
void HandTool::loadSettings()
{
    properties.width = -1;
    properties.feather = -1;
}

QCursor HandTool::cursor()
{
    const QPixmap pixmap(QStringLiteral(":icons/hand.png"));
    return QCursor(pixmap, pixmap.width() / 2, pixmap.height() / 2);
}
