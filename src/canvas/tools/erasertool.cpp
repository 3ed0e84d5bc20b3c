#include "erasertool.h"

#include <QPainter>
#include <QPixmap>

EraserTool::EraserTool(QObject* parent) : StrokeTool(parent)
{
}

void EraserTool::loadSettings()
{
    properties.width = sizeSetting(QStringLiteral("eraserWidth"), 24);
    properties.feather = 0;
    properties.opacity = -1;
    properties.colourNumber = -1;
    properties.pressure = 1;
    properties.invisibility = -1;
    properties.preserveAlpha = 0;
}

// A translucent disc of the eraser's width around a small cross.
QCursor EraserTool::cursor()
{
    const qreal w = properties.width;
    const int side = int(w);
    QPixmap pixmap(qMax(side, 0), qMax(side, 0));
    if (side <= 0)
        return QCursor(pixmap);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setPen(QColor(0, 0, 0, 190));
    painter.setBrush(QColor(255, 255, 255, 100));
    drawCursorCross(painter, w / 2);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(QColor(0, 0, 0, 100));
    painter.drawEllipse(QRectF(1, 1, w - 2, w - 2));
    painter.end();
    return QCursor(pixmap);
}
