#include "movetool.h"

#include <QMouseEvent>

#include "editor.h"
#include "scribblearea.h"
#include "vectorimage.h"

MoveTool::MoveTool(QObject* parent) : BaseTool(parent)
{
}

// The other properties stay -1: this tool has none of them.
void MoveTool::loadSettings()
{
    properties.width = -1;
    properties.feather = -1;
}

void MoveTool::commitAndDeselect()
{
    scribbleArea->paintTransformedSelection();
    scribbleArea->deselectAll();
}

void MoveTool::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !scribbleArea->isLayerPaintable())
        return;
    editor->backup(tr("Move"));
    scribbleArea->endSelectionDrag();
    scribbleArea->setMoveMode(ScribbleArea::WHOLE);
    if (scribbleArea->selectionActive) {
        scribbleArea->grabSelectionCorner(getLastPoint());
        if (scribbleArea->getMoveMode() != ScribbleArea::WHOLE)
            return;
    }
    if (VectorImage* image = editor->currentVectorImage()) {
        pickVector(image, event->modifiers());
    } else if (!scribbleArea->transformedSelectionRect.contains(getLastPoint())) {
        commitAndDeselect();
    }
}

void MoveTool::pickVector(VectorImage* image, Qt::KeyboardModifiers modifiers)
{
    const bool adding = modifiers == Qt::ShiftModifier;
    // The strokes hovered last may have gone since (an undo, a scrub, an
    // edit): only those the frame still has are picked.
    QList<int>& hovered = scribbleArea->closestCurves;
    for (int i = hovered.size() - 1; i >= 0; --i) {
        if (hovered.at(i) < 0 || hovered.at(i) >= image->curves.size())
            hovered.removeAt(i);
    }
    if (hovered.isEmpty()) {
        const int area = image->getLastAreaNumber(getLastPoint());
        if (area == -1) {
            // Between the selected strokes the press takes them all, as on
            // a bitmap layer.
            if (!scribbleArea->transformedSelectionRect.contains(getLastPoint()))
                commitAndDeselect();
        } else if (!image->isAreaSelected(area)) {
            // A pending move of strokes is kept, as a pick of strokes keeps it.
            scribbleArea->paintTransformedSelection();
            if (!adding)
                scribbleArea->deselectAll();
            image->setAreaSelected(area, true);
            scribbleArea->setSelection(QRectF(0, 0, 0, 0), true);
            scribbleArea->update();
        }
        return;
    }
    if (image->isSelected(hovered))
        return;
    const QList<int> curves = hovered;
    scribbleArea->paintTransformedSelection();
    if (!adding)
        scribbleArea->deselectAll();
    image->setSelected(curves, true);
    scribbleArea->setSelection(image->getSelectionRect(), true);
    scribbleArea->update();
}

void MoveTool::mouseMoveEvent(QMouseEvent* event)
{
    if (!scribbleArea->isLayerPaintable())
        return;
    if (!(event->buttons() & Qt::LeftButton)) {
        VectorImage* image = editor->currentVectorImage();
        if (!image)
            return;
        const QList<int> near = image->getCurvesCloseTo(
            getCurrentPoint(), scribbleArea->pickTolerance / scribbleArea->getTempViewScale());
        // The highlight is all a hover changes.
        if (near != scribbleArea->closestCurves) {
            scribbleArea->closestCurves = near;
            scribbleArea->update();
        }
        return;
    }
    if (!scribbleArea->selectionActive) {
        scribbleArea->switchTool(MOVE);
        scribbleArea->setMoveMode(ScribbleArea::WHOLE);
        scribbleArea->setSelection(QRectF(getLastPoint(), QSizeF(0, 0)), true);
        return;
    }
    if (event->modifiers() == Qt::ShiftModifier)
        return;
    const QPointF d = scribbleArea->dragOffset;
    const QRectF from = scribbleArea->transformedSelectionRect;
    QRectF& to = scribbleArea->tempTransformedSelectionRect;
    // Every step counts, however short: a slow drag moves the selection too.
    switch (scribbleArea->getMoveMode()) {
    case ScribbleArea::WHOLE: to = from.translated(d); break;
    case ScribbleArea::TOP_LEFT: to = from.adjusted(d.x(), d.y(), 0, 0); break;
    case ScribbleArea::TOP_RIGHT: to = from.adjusted(0, d.y(), d.x(), 0); break;
    case ScribbleArea::BOTTOM_LEFT: to = from.adjusted(d.x(), 0, 0, d.y()); break;
    case ScribbleArea::BOTTOM_RIGHT: to = from.adjusted(0, 0, d.x(), d.y()); break;
    }
    scribbleArea->calculateSelectionTransformation();
    scribbleArea->update();
    scribbleArea->setAllDirty();
}

// The frame itself changes only when the move is committed (a press off the
// selection, a tool change, Return).
void MoveTool::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !scribbleArea->isLayerPaintable())
        return;
    scribbleArea->dragOffset = QPointF(0, 0);
    scribbleArea->endSelectionDrag();
    scribbleArea->calculateSelectionTransformation();
    scribbleArea->transformedSelectionRect = scribbleArea->tempTransformedSelectionRect;
    // A drag off everything leaves a selection of nothing, which would only
    // take the arrow keys and Return from the frames and the shortcuts.
    if (!scribbleArea->selectionHoldsAnything())
        scribbleArea->selectionActive = false;
    scribbleArea->setModified(editor->currentLayer, editor->currentFrame);
    scribbleArea->setAllDirty();
}
