#include "selecttool.h"

#include <QMouseEvent>

#include "editor.h"
#include "layer.h"
#include "scribblearea.h"
#include "vectorimage.h"

SelectTool::SelectTool(QObject* parent) : BaseTool(parent)
{
}

// The other properties stay -1: this tool has none of them.
void SelectTool::loadSettings()
{
    properties.width = -1;
    properties.feather = -1;
}

QCursor SelectTool::cursor()
{
    return QCursor(Qt::CrossCursor);
}

// A press on a corner of the selection reshapes it; anywhere else it commits
// the pending move and ends the selection. Without one, a new band starts.
void SelectTool::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !scribbleArea->isLayerPaintable())
        return;
    if (VectorImage* image = editor->currentVectorImage())
        image->deselectAll();
    scribbleArea->setMoveMode(ScribbleArea::WHOLE);
    editor->backup(typeName());
    if (scribbleArea->selectionActive) {
        scribbleArea->grabSelectionCorner(getLastPoint());
        if (scribbleArea->getMoveMode() == ScribbleArea::WHOLE) {
            scribbleArea->paintTransformedSelection();
            scribbleArea->deselectAll();
        }
    } else {
        scribbleArea->setSelection(QRectF(getLastPoint(), QSizeF(0, 0)), true);
    }
    scribbleArea->update();
}

void SelectTool::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton) || !scribbleArea->selectionActive
        || !scribbleArea->isLayerPaintable())
        return;
    QRectF& band = scribbleArea->selectionRect;
    const QPointF point = getCurrentPoint();
    switch (scribbleArea->getMoveMode()) {
    case ScribbleArea::WHOLE:
    case ScribbleArea::BOTTOM_RIGHT: band.setBottomRight(point); break;
    case ScribbleArea::TOP_LEFT: band.setTopLeft(point); break;
    case ScribbleArea::TOP_RIGHT: band.setTopRight(point); break;
    case ScribbleArea::BOTTOM_LEFT: band.setBottomLeft(point); break;
    }
    scribbleArea->transformedSelectionRect = band;
    scribbleArea->tempTransformedSelectionRect = band;
    if (VectorImage* image = editor->currentVectorImage())
        image->select(band);
    scribbleArea->update();
}

void SelectTool::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !scribbleArea->isLayerPaintable())
        return;
    if (!scribbleArea->selectionActive) {
        // Nothing was drawn: the press ended the selection.
    } else if (VectorImage* image = editor->currentVectorImage()) {
        scribbleArea->switchTool(MOVE);
        // What the band holds now: strokes it let go of on the way widened
        // the frame's rectangle, which never shrinks by itself.
        image->calculateSelectionRect();
        scribbleArea->setSelection(image->getSelectionRect(), true);
        if (!scribbleArea->selectionHoldsAnything())
            scribbleArea->selectionActive = false;
    } else {
        // A band drawn up or to the left has a negative size: as it stands it
        // would select nothing and a move of it would be mirrored.
        scribbleArea->setSelection(scribbleArea->selectionRect.normalized(), true);
        // A click selects no pixels: left active, the invisible selection
        // would take the arrow keys and the next press.
        if (!scribbleArea->selectionHoldsAnything())
            scribbleArea->selectionActive = false;
    }
    scribbleArea->updateFrame();
    scribbleArea->setAllDirty();
}
