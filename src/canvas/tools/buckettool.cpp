#include "buckettool.h"

#include <QPainter>
#include <QPixmap>

BucketTool::BucketTool(QObject* parent) : BaseTool(parent)
{
}

// The other properties stay -1; the colour number is set when a palette
// colour is chosen while the bucket is current.
void BucketTool::loadSettings()
{
    properties.width = -1;
    properties.feather = -1;
}

QCursor BucketTool::cursor()
{
    if (!toolCursorsEnabled())
        return QCursor(Qt::CrossCursor);
    QPixmap pixmap(QStringLiteral(":icons/bucketTool.png"));
    if (!pixmap.isNull()) {
        QPainter painter(&pixmap);
        painter.setPen(Qt::blue);
        painter.drawLine(QPoint(5, 16), QPoint(5, 18));
    }
    return QCursor(pixmap, 4, 20);
}
