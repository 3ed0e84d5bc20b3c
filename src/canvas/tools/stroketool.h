#ifndef STROKETOOL_H
#define STROKETOOL_H

#include <QList>
#include <QPointF>

#include "basetool.h"

class QPainter;
class QPen;

// Base of the freehand tools: records a stroke's points (document units, as
// mapped when each was taken) and the pressure at each, and draws the
// stroke's segments into the canvas's stroke buffer.
class StrokeTool : public BaseTool
{
    Q_OBJECT

public:
    explicit StrokeTool(QObject* parent = nullptr);

    // Moves with the left button draw the stroke's segments; the release
    // draws the last one and ends the stroke (finishStroke()).
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

    virtual void startStroke();
    // Records the pointer when it moved; the first repeat of the press
    // position after startStroke() is swallowed, later repeats are recorded.
    virtual void drawStroke();
    virtual void endStroke();
    // A stroke cleared with the selection (Escape) draws no more and
    // commits nothing.
    void clear() override;
    // The tool is left while its stroke is drawn: the stroke ends as a
    // release would end it.
    void interruptStroke();
    // A stroke of this tool's left press is being drawn.
    bool isStroking() const { return stroking; }

    bool firstDraw = false;
    QPointF lastPixel;
    QList<QPointF> strokePoints;
    QList<double> strokePressures;

protected:
    // The press's shared steps: on a vector layer the tool's colour (when it
    // has one); for the left button the undo step, under the tool's name and
    // for the layer the stroke will change, and an empty buffer; then
    // startStroke().
    void beginFreehand(QMouseEvent* event, bool selectsColour);
    // A move or release of the stroke this tool's left press started, on a
    // bitmap or vector layer.
    bool movesStroke(QMouseEvent* event) const;
    // A left release of this tool's stroke: the final segment and the
    // tool's own ending (finishStroke()) follow.
    bool endsStroke(QMouseEvent* event);
    // The ending of a stroke: the final segment, then the commit of the
    // buffer on a bitmap layer or the tool's vector ending.
    void finishStroke();
    // What a stroke on a vector layer ends in; only the preview goes by
    // default.
    virtual void endVectorStroke();
    bool onBitmapLayer() const;
    bool onVectorLayer() const;
    // The sampler's newest segment (four widget pixels), drawn into the
    // buffer replacing what lies under it: in canvas units with `pen` on a
    // bitmap layer, as a preview in widget pixels with `previewPen` on a
    // vector layer; each repainted with its margin.
    void drawSegment(const QList<QPointF>& segment, const QPen& pen, int margin,
                     const QPen& previewPen, int previewMargin);
    // The vector preview goes from the buffer and the screen.
    void dropPreview();
    // A pencil or pen stroke on a vector layer becomes a curve fitted to the
    // recorded points and joined into the frame shown.
    void addStrokeCurve(double width, bool invisible, bool variableWidth);
    // The small cross at the centre of the eraser's and brush's cursors.
    static void drawCursorCross(QPainter& painter, qreal centre);

    // This tool's left press started the stroke being drawn.
    bool stroking = false;
};

#endif
