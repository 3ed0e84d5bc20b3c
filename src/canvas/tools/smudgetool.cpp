/*
 * Picks vector points and strokes near a press, drags the points and smooths the picked strokes on
 * release. The press fills closestCurves and closestVertices and adds them to vectorSelection; a
 * drag only sets a pending translation on the canvas and the image; the release applies it and
 * then smooths. Without a current vector image nothing is picked or changed.
 */
#include "smudgetool.h"

#include <QMouseEvent>
#include <QTransform>

#include "editor.h"
#include "plaindebug.h"
#include "scribblearea.h"
#include "vectorimage.h"

SmudgeTool::SmudgeTool(QObject* parent) : BaseTool(parent)
{
}

// The other properties stay -1: this tool has none of them.
void SmudgeTool::loadSettings()
{
    properties.width = -1;
    properties.feather = -1;
}

QCursor SmudgeTool::cursor()
{
    plainDebug() << "smudge tool";
    return pixmapCursor(QStringLiteral(":icons/smudge.png"), 3, 16);
}

qreal SmudgeTool::pickDistance() const
{
    // Dividing by the view scale keeps the reach constant on screen: a tolerance of 8 pixels at
    // scale 2 is 4 document units.
    return scribbleArea->pickTolerance / scribbleArea->getTempViewScale();
}

// The points picked stay selected after the release: a press with Shift
// adds more that move together; one without picks afresh.
void SmudgeTool::mousePressEvent(QMouseEvent* event)
{
    plainDebug() << "smudge event";
    if (event->button() != Qt::LeftButton)
        return;
    VectorImage* image = editor->currentVectorImage();
    if (!image)
        return;
    const QPointF point = getCurrentPoint();
    scribbleArea->closestCurves = image->getCurvesCloseTo(point, pickDistance());
    scribbleArea->closestVertices = image->getVerticesCloseTo(point, pickDistance());
    const QList<VertexRef> vertices = scribbleArea->closestVertices;
    if (vertices.isEmpty() && scribbleArea->closestCurves.isEmpty()) {
        scribbleArea->deselectAll();
        return;
    }
    // Taken after an empty pick has returned, so a miss leaves no undo step, and before the
    // pending transformation is painted in below.
    editor->backup(typeName());
    // Pressing points already selected keeps the whole selection, so a group can be dragged by one
    // of its points.
    if (event->modifiers() != Qt::ShiftModifier && !image->isSelected(vertices)) {
        scribbleArea->paintTransformedSelection();
        scribbleArea->deselectAll();
    }
    image->setSelected(vertices, true);
    scribbleArea->vectorSelection.add(scribbleArea->closestCurves);
    scribbleArea->vectorSelection.add(vertices);
    scribbleArea->update();
}

void SmudgeTool::mouseMoveEvent(QMouseEvent* event)
{
    if (!scribbleArea->isLayerPaintable())
        return;
    if (VectorImage* image = editor->currentVectorImage()) {
        if (!(event->buttons() & Qt::LeftButton)) {
            scribbleArea->closestVertices = image->getVerticesCloseTo(getCurrentPoint(), pickDistance());
        } else if (event->modifiers() != Qt::ShiftModifier) {
            // Built anew from the drag's offset, so successive moves replace each other rather
            // than add up.
            scribbleArea->selectionTransformation = QTransform::fromTranslate(
                scribbleArea->dragOffset.x(), scribbleArea->dragOffset.y());
            image->setSelectionTransformation(scribbleArea->selectionTransformation);
        }
    }
    scribbleArea->update();
    scribbleArea->setAllDirty();
}

void SmudgeTool::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    VectorImage* image = editor->currentVectorImage();
    if (!image)
        return;
    // The points take their final places first, as the smoothing below works on the moved strokes.
    // A click without a drag smooths the picked strokes too.
    image->applySelectionTransformation();
    scribbleArea->selectionTransformation.reset();
    // The curve list may name a stroke twice (smoothed twice, as picked),
    // or one an undo has taken away since the press that picked it.
    for (int curve : qAsConst(scribbleArea->vectorSelection.curve)) {
        if (curve >= 0 && curve < image->curves.size())
            image->curves[curve].smoothCurve();
    }
    image->setModified(true);
    scribbleArea->setModified(editor->currentLayer, editor->currentFrame);
}
