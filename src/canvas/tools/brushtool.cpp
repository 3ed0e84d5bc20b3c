/*
 * Lays soft dabs along a freehand stroke on a bitmap layer, and draws just a dashed preview of it
 * on a vector layer. A press starts the stroke and sets the point from which dabs are spaced; each
 * drawStroke() then places dabs towards the pointer and leaves that point on the last one.
 * Pressure updates set currentWidth for the next segment, and a bitmap segment puts it back to the
 * full width.
 */
#include "brushtool.h"

#include <QLineF>
#include <QMouseEvent>
#include <QPainter>
#include <QPen>
#include <QPixmap>

#include <algorithm>

#include "blitrect.h"
#include "editor.h"
#include "scribblearea.h"
#include "strokemanager.h"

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
    currentWidth = properties.width;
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
    // Both rings share the centre s / 2: width 48 and feather 70 give s = 83, an inner ring 11
    // wide from 36 and an outer one 63.5 wide from 9.75, both centred on 41.5.
    const qreal inner = std::max(0.0, w - f / 2 - 2);
    painter.drawEllipse(QRectF(f / 2 + 1, f / 2 + 1, inner, inner));
    painter.setPen(QColor(0, 0, 0, 50));
    const qreal outer = std::max(0.0, s - f / 4 - 2);
    painter.drawEllipse(QRectF(f / 8 + 1, f / 8 + 1, outer, outer));
    painter.end();
    return QCursor(pixmap);
}

void BrushTool::mousePressEvent(QMouseEvent* event)
{
    beginFreehand(event, true);
    // Without this the first dabs would be spaced from where the previous stroke ended.
    lastBrushPoint = getCurrentPoint();
}

void BrushTool::adjustPressureSensitiveProperties(qreal pressure, bool mouseDevice)
{
    if (scribbleArea->usePressure() && !mouseDevice)
        currentWidth = properties.width * pressure;
    else
        currentWidth = properties.width;
}

void BrushTool::drawStroke()
{
    StrokeTool::drawStroke();
    const QList<QPointF> segment = strokeManager->interpolateStroke(int(currentWidth));
    if (onVectorLayer()) {
        const qreal scale = scribbleArea->getTempViewScale();
        const QPen preview(Qt::gray, 1, Qt::DashLine, Qt::RoundCap, Qt::RoundJoin);
        drawSegment(segment, preview, 0, preview, qRound(scale * (currentWidth / 2 + 2)));
        return;
    }
    if (!onBitmapLayer())
        return;

    const double feather = properties.feather;
    const double brushWidth = currentWidth + feather / 2;
    // The share of the dab's radius that is solid before the fall-off.
    const double offset = std::max(0.0, currentWidth - feather / 2) / brushWidth;
    // The floor of 1 keeps the division below away from zero when width and feather are tiny.
    const double step = std::max(1.0, currentWidth / 2 + feather / 2);
    // A pressure-adjusted width lasts one segment, until the next pressure update.
    currentWidth = properties.width;

    // Dabs step / 4 apart along the segment; the rest carries over to the next.
    const QPointF a = lastBrushPoint;
    const QPointF b = getCurrentPoint();
    const double distance = 4 * QLineF(a, b).length();
    // Width 48 and feather 70 make step 59; a 40 unit segment gives distance 160 and 2 dabs, at
    // 14.75 and 29.5 units. With no movement the count is 0, so the loop never divides by a zero
    // distance.
    const int dabs = int(qRound(distance) / step);
    BlitRect blit;
    for (int i = 0; i < dabs; ++i) {
        const QPointF centre = a + ((i + 1) * step) * (b - a) / distance;
        blit.extend(centre.toPoint());
        scribbleArea->drawBrush(centre, brushWidth, offset, editor->currentColour, 1.0);
        lastBrushPoint = centre;
    }
    // The rectangle holds dab centres only, so the margin adds a dab's radius; a segment too short
    // for a dab refreshes nothing here.
    if (blit.initialised)
        scribbleArea->refreshBitmap(blit.rect, qRound(brushWidth) / 2 + 2);
}
