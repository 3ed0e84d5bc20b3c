#include "stroketool.h"

#include <QPainter>

#include "scribblearea.h"
#include "strokemanager.h"

StrokeTool::StrokeTool(QObject* parent) : BaseTool(parent)
{
}

void StrokeTool::startStroke()
{
    firstDraw = true;
    lastPixel = getCurrentPixel();
    strokePoints = {scribbleArea->pixelToPoint(lastPixel)};
    strokePressures = {double(strokeManager->getPressure())};
}

void StrokeTool::drawStroke()
{
    const QPointF pixel = getCurrentPixel();
    if (pixel != lastPixel || !firstDraw) {
        lastPixel = pixel;
        strokePoints << scribbleArea->pixelToPoint(pixel);
        strokePressures << double(strokeManager->getPressure());
    } else {
        firstDraw = false;
    }
}

void StrokeTool::endStroke()
{
    strokePoints.clear();
    strokePressures.clear();
}

void StrokeTool::drawCursorCross(QPainter& painter, qreal centre)
{
    painter.drawLine(QPointF(centre - 2, centre), QPointF(centre + 2, centre));
    painter.drawLine(QPointF(centre, centre - 2), QPointF(centre, centre + 2));
}
