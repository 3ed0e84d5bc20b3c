#include "polylinetool.h"

#include <QKeyEvent>
#include <QLineF>
#include <QMouseEvent>

#include "editor.h"
#include "layer.h"
#include "scribblearea.h"
#include "vectorimage.h"

PolylineTool::PolylineTool(QObject* parent) : BaseTool(parent)
{
}

// The other properties stay -1: this tool has none of them.
void PolylineTool::loadSettings()
{
    properties.width = 1;
    properties.feather = -1;
}

QCursor PolylineTool::cursor()
{
    return QCursor(Qt::CrossCursor);
}

void PolylineTool::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !scribbleArea->isLayerPaintable())
        return;
    // One undo step for the whole line.
    if (points.isEmpty())
        editor->backup(tr("Line"));
    if (VectorImage* image = editor->currentVectorImage()) {
        image->deselectAll();
        // An invisible line could not be seen otherwise.
        if (scribbleArea->makeInvisible() && !scribbleArea->showThinLines())
            scribbleArea->toggleThinLines();
    }
    points << getCurrentPoint();
    scribbleArea->setAllDirty();
}

void PolylineTool::mouseMoveEvent(QMouseEvent*)
{
    if (scribbleArea->isLayerPaintable())
        scribbleArea->drawPolyline(points, getCurrentPoint());
}

void PolylineTool::mouseReleaseEvent(QMouseEvent*)
{
}

// The first click of the double click has added the last point already.
void PolylineTool::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (QLineF(QPointF(event->pos()), getLastPressPixel()).length() < 2.0) {
        scribbleArea->endPolyline(points);
        clear();
    }
}

bool PolylineTool::keyPressEvent(QKeyEvent* event)
{
    if (points.isEmpty())
        return false;
    if (event->key() == Qt::Key_Return) {
        scribbleArea->endPolyline(points);
        clear();
        return true;
    }
    if (event->key() == Qt::Key_Escape) {
        clear();
        scribbleArea->clearBitmapBuffer();
        scribbleArea->update();
        return true;
    }
    return false;
}

void PolylineTool::clear()
{
    points.clear();
}
