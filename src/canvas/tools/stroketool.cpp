/*
 * Runs a freehand stroke from press to commit for the tools built on it. beginFreehand() takes the
 * undo step, raises stroking and starts the record; moves call the virtual drawStroke(), which a
 * tool extends to paint segments into the buffer; finishStroke() then paints that buffer into the
 * bitmap or calls endVectorStroke(). The stroking flag decides whether moves draw and a release
 * commits, and endStroke() empties the two lists once the commit has read them.
 */
#include "stroketool.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "beziercurve.h"
#include "editor.h"
#include "layer.h"
#include "layervector.h"
#include "qt4rect.h"
#include "scribblearea.h"
#include "strokemanager.h"
#include "vectorimage.h"

StrokeTool::StrokeTool(QObject* parent) : BaseTool(parent)
{
}

void StrokeTool::mouseMoveEvent(QMouseEvent* event)
{
    if (movesStroke(event))
        drawStroke();
}

void StrokeTool::mouseReleaseEvent(QMouseEvent* event)
{
    if (endsStroke(event))
        finishStroke();
    endStroke();
}

void StrokeTool::finishStroke()
{
    drawStroke();
    if (onBitmapLayer()) {
        scribbleArea->paintBitmapBuffer();
        scribbleArea->setAllDirty();
    } else if (onVectorLayer()) {
        endVectorStroke();
    }
}

void StrokeTool::endVectorStroke()
{
    dropPreview();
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
    // A click stores one point, as the release repeats the press position. firstDraw falls only at
    // a repeat: a press at P, then draws at Q, Q and Q store P, Q, Q. Points and pressures are
    // appended together, so the lists stay equally long.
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

void StrokeTool::clear()
{
    stroking = false;
}

void StrokeTool::interruptStroke()
{
    if (!stroking)
        return;
    stroking = false;
    finishStroke();
    endStroke();
}

void StrokeTool::beginFreehand(QMouseEvent* event, bool selectsColour)
{
    if (selectsColour && onVectorLayer())
        editor->selectVectorColourNumber(properties.colourNumber);
    if (event->button() == Qt::LeftButton) {
        editor->backupLayer(scribbleArea->strokeTargetLayer(), typeName());
        scribbleArea->setAllDirty();
        // Empty between strokes; a stroke cut short may have left its part.
        scribbleArea->beginStrokeBuffer();
        stroking = true;
    }
    startStroke();
}

bool StrokeTool::movesStroke(QMouseEvent* event) const
{
    return stroking && (event->buttons() & Qt::LeftButton) && (onBitmapLayer() || onVectorLayer());
}

bool StrokeTool::endsStroke(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !stroking)
        return false;
    // Lowered before finishStroke() runs, so that interruptStroke() finds no stroke left to commit
    // a second time.
    stroking = false;
    return true;
}

bool StrokeTool::onBitmapLayer() const
{
    const Layer* layer = editor->getCurrentLayer();
    return layer && layer->type == Layer::BITMAP;
}

bool StrokeTool::onVectorLayer() const
{
    const Layer* layer = editor->getCurrentLayer();
    return layer && layer->type == Layer::VECTOR;
}

void StrokeTool::drawSegment(const QList<QPointF>& segment, const QPen& pen, int margin,
                             const QPen& previewPen, int previewMargin)
{
    if (segment.size() != 4)
        return;
    if (onBitmapLayer()) {
        QPainterPath path(scribbleArea->pixelToPoint(segment.at(0)));
        path.cubicTo(scribbleArea->pixelToPoint(segment.at(1)), scribbleArea->pixelToPoint(segment.at(2)),
                     scribbleArea->pixelToPoint(segment.at(3)));
        scribbleArea->drawPath(path, pen, Qt::NoBrush, QPainter::CompositionMode_Source);
        // The path's bounds ignore the pen's thickness; the margin keeps the line's edges inside
        // the repainted area.
        scribbleArea->refreshBitmap(qt4Rect(path.boundingRect()), margin);
    } else if (onVectorLayer()) {
        QPainterPath path(segment.at(0));
        path.cubicTo(segment.at(1), segment.at(2), segment.at(3));
        scribbleArea->drawPath(path, previewPen, Qt::NoBrush, QPainter::CompositionMode_Source);
        scribbleArea->refreshVector(qt4Rect(path.boundingRect()), previewMargin);
    }
}

void StrokeTool::dropPreview()
{
    // The damage is read while the buffer still holds the preview; clearing comes second.
    scribbleArea->refreshVector(scribbleArea->getBufferDamage(), 1);
    scribbleArea->clearBitmapBuffer();
}

void StrokeTool::addStrokeCurve(double width, bool invisible, bool variableWidth)
{
    dropPreview();
    const double scale = scribbleArea->getViewScale();
    // Dividing by the view scale ties the smoothing to the screen: a value of 10 at scale 2 is
    // passed as 5 document units.
    BezierCurve curve(strokePoints, strokePressures, scribbleArea->getCurveSmoothing() / scale);
    curve.setWidth(width);
    curve.setFeather(0);
    curve.setInvisibility(invisible);
    curve.setVariableWidth(variableWidth);
    curve.setColourNumber(properties.colourNumber);
    // The cast is unchecked and needs a vector layer, which finishStroke() has tested before it
    // calls endVectorStroke(). With no image at the frame, no curve is added.
    auto* layer = static_cast<LayerVector*>(editor->getCurrentLayer());
    if (VectorImage* image = layer->getLastVectorImageAtFrame(editor->currentFrame, 0))
        image->addCurve(curve, scale);
    scribbleArea->setModified(editor->currentLayer, editor->currentFrame);
    scribbleArea->setAllDirty();
}

void StrokeTool::drawCursorCross(QPainter& painter, qreal centre)
{
    painter.drawLine(QPointF(centre - 2, centre), QPointF(centre + 2, centre));
    painter.drawLine(QPointF(centre, centre - 2), QPointF(centre, centre + 2));
}
