/*
 * Keeps the last two pointer positions and the pressure, from which a stroke is built segment by
 * segment. A press starts the stroke and turns event coalescing off, and the release turns it on
 * again. Each move shifts the current position into the last one, so interpolateStroke() must be
 * read after the move it belongs to.
 */
#include "strokemanager.h"

#include <QLineF>
#include <QMouseEvent>
#include <QTabletEvent>

#include "coalescing.h"

StrokeManager::StrokeManager()
{
    reset();
}

void StrokeManager::reset()
{
    strokeStarted = false;
    strokePrimed = false;
}

QPointF StrokeManager::getEventPosition(QMouseEvent* event) const
{
    return QPointF(event->pos());
}

void StrokeManager::mousePressEvent(QMouseEvent* event)
{
    reset();
    const QPointF position = getEventPosition(event);
    if (event->button() != Qt::NoButton)
        lastPressPixel = position;
    lastPixel = position;
    strokeStarted = true;
    disableCoalescing();
}

void StrokeManager::mouseMoveEvent(QMouseEvent* event)
{
    lastPixel = currentPixel;
    currentPixel = getEventPosition(event);
    if (strokeStarted && !tabletInUse)
        setPressure(1.0f);
}

void StrokeManager::mouseReleaseEvent(QMouseEvent* event)
{
    if (strokeStarted) {
        // Two moves to the same spot make the last and current positions equal, so
        // interpolateStroke() then yields no segment.
        mouseMoveEvent(event);
        mouseMoveEvent(event);
    }
    strokeStarted = false;
    enableCoalescing();
}

void StrokeManager::tabletEvent(QTabletEvent* event)
{
    if (event->type() == QEvent::TabletPress)
        tabletInUse = true;
    else if (event->type() == QEvent::TabletRelease)
        tabletInUse = false;
    setPressure(float(event->pressure()));
}

QList<QPointF> StrokeManager::interpolateStroke(int)
{
    const qreal distance = QLineF(lastPixel, currentPixel).length();
    if (distance == 0)
        return {};
    // A press leaves currentPixel alone, so the first move's segment begins where the pointer was
    // before the press; it is dropped.
    if (!strokePrimed && distance > 0.01) {
        strokePrimed = true;
        return {};
    }
    return {lastPixel, lastPixel, currentPixel, currentPixel};
}
