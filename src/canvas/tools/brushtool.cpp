#include "brushtool.h"

#include <QPainter>
#include <QPixmap>

#include <algorithm>

BrushTool::BrushTool(QObject* parent) : StrokeTool(parent)
{
}

void BrushTool::loadSettings()
{
    // The feather is tested and written back before the width.
    properties.feather = sizeSetting(QStringLiteral("brushFeather"), 70);
    properties.width = sizeSetting(QStringLiteral("brushWidth"), 48);
    properties.opacity = 0.5;
    properties.colourNumber = 1;
    properties.pressure = 1;
    properties.invisibility = -1;
    properties.preserveAlpha = 0;
}

// Rings for the width and for the soft edge around a small cross.
QCursor BrushTool::cursor()
{
    const qreal w = properties.width;
    const qreal f = properties.feather;
    const qreal s = w + f / 2;
    const int side = int(s);
    QPixmap pixmap(qMax(side, 0), qMax(side, 0));
    if (side <= 0)
        return QCursor(pixmap);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setPen(QColor(0, 0, 0, 190));
    painter.setBrush(Qt::NoBrush);
    drawCursorCross(painter, s / 2);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(QColor(0, 0, 0, 100));
    const qreal inner = std::max(0.0, w - f / 2 - 2);
    painter.drawEllipse(QRectF(f / 2 + 1, f / 2 + 1, inner, inner));
    painter.setPen(QColor(0, 0, 0, 50));
    const qreal outer = std::max(0.0, s - f / 4 - 2);
    painter.drawEllipse(QRectF(f / 8 + 1, f / 8 + 1, outer, outer));
    painter.end();
    return QCursor(pixmap);
}
