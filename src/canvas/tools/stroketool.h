#ifndef STROKETOOL_H
#define STROKETOOL_H

#include <QList>
#include <QPointF>

#include "basetool.h"

class QPainter;

// Base of the freehand tools: records a stroke's points (document units, as
// mapped when each was taken) and the pressure at each.
class StrokeTool : public BaseTool
{
    Q_OBJECT

public:
    explicit StrokeTool(QObject* parent = nullptr);

    virtual void startStroke();
    // Records the pointer when it moved; the first repeat of the press
    // position after startStroke() is swallowed, later repeats are recorded.
    virtual void drawStroke();
    virtual void endStroke();

    bool firstDraw = false;
    QPointF lastPixel;
    QList<QPointF> strokePoints;
    QList<double> strokePressures;

protected:
    // The small cross at the centre of the eraser's and brush's cursors.
    static void drawCursorCross(QPainter& painter, qreal centre);
};

#endif
