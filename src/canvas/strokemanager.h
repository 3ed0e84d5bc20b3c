#ifndef STROKEMANAGER_H
#define STROKEMANAGER_H

#include <QList>
#include <QPointF>

class QMouseEvent;
class QTabletEvent;

// Turns the canvas's mouse and tablet events into the positions and pressure
// the tools read. The canvas feeds it every event before the tool sees it.
// Positions are widget pixels.
class StrokeManager
{
public:
    StrokeManager();

    void reset();

    void mousePressEvent(QMouseEvent* event);
    void mouseMoveEvent(QMouseEvent* event);
    void mouseReleaseEvent(QMouseEvent* event);
    void tabletEvent(QTabletEvent* event);

    void setPressure(float pressure) { currentPressure = pressure; }
    float getPressure() const { return currentPressure; }
    bool isTabletInUse() const { return tabletInUse; }
    // Stored only: positions always come from the mouse event.
    void useHighResPosition(bool enabled) { highResPositionEnabled = enabled; }
    bool isHighResPositionEnabled() const { return highResPositionEnabled; }

    QPointF getEventPosition(QMouseEvent* event) const;
    QPointF getLastPressPixel() const { return lastPressPixel; }
    QPointF getCurrentPixel() const { return currentPixel; }
    QPointF getLastPixel() const { return lastPixel; }

    // The cubic from the last to the current position (four points), or none:
    // for a pointer that did not move, and for the first real movement after a
    // press, which only primes the stroke. `width` is not used.
    QList<QPointF> interpolateStroke(int width);

private:
    QPointF lastPressPixel;
    QPointF currentPixel;
    QPointF lastPixel;
    bool strokePrimed = false;
    bool strokeStarted = false;
    bool tabletInUse = false;
    float currentPressure = 0.0f;
    bool highResPositionEnabled = false;
};

#endif
