/*
 * Erases along a freehand stroke, at once as it is drawn on a bitmap layer but only at its end on
 * a vector layer. There each move selects the points near the pointer and collects them in
 * touched, and endVectorStroke() deletes the collected points. The press empties that list, so a
 * stroke starts with no points from an earlier one.
 */
#include "erasertool.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>

#include "editor.h"
#include "layervector.h"
#include "scribblearea.h"
#include "strokemanager.h"
#include "vectorimage.h"

EraserTool::EraserTool(QObject* parent) : StrokeTool(parent)
{
}

void EraserTool::loadSettings()
{
    properties.width = sizeSetting(QStringLiteral("eraserWidth"), 24);
    properties.feather = 0;
    properties.opacity = -1;
    properties.colourNumber = -1;
    properties.pressure = 1;
    properties.invisibility = -1;
    properties.preserveAlpha = 0;
    // Gives a stroke its width even before the first pressure update.
    currentWidth = properties.width;
}

// A translucent disc of the eraser's width around a small cross.
QCursor EraserTool::cursor()
{
    const qreal w = properties.width;
    const int side = int(w);
    QPixmap pixmap(qMax(side, 0), qMax(side, 0));
    if (side <= 0)
        return QCursor(pixmap);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setPen(QColor(0, 0, 0, 190));
    painter.setBrush(QColor(255, 255, 255, 100));
    drawCursorCross(painter, w / 2);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(QColor(0, 0, 0, 100));
    // The inset of one pixel on each side keeps the smoothed outline inside the pixmap.
    painter.drawEllipse(QRectF(1, 1, w - 2, w - 2));
    painter.end();
    return QCursor(pixmap);
}

void EraserTool::mousePressEvent(QMouseEvent* event)
{
    touched.clear();
    beginFreehand(event, false);
}

void EraserTool::mouseMoveEvent(QMouseEvent* event)
{
    // A move that does not continue a stroke must neither draw nor collect points.
    if (!movesStroke(event))
        return;
    drawStroke();
    if (!onVectorLayer())
        return;
    // The cast relies on the vector layer test just above.
    auto* layer = static_cast<LayerVector*>(editor->getCurrentLayer());
    VectorImage* image = layer->getLastVectorImageAtFrame(editor->currentFrame, 0);
    if (!image)
        return;
    // Half the eraser's width on screen, in canvas units.
    const double radius = (properties.width / 2) / scribbleArea->getTempViewScale();
    // The radius follows the full width whatever the pressure: width 24 at view scale 2 reaches 12
    // / 2 = 6 canvas units. Nothing here filters repeats, so touched may hold a point more than
    // once.
    for (const VertexRef& vertex : image->getVerticesCloseTo(getCurrentPoint(), radius)) {
        image->setSelected(vertex, true);
        touched << vertex;
    }
    scribbleArea->setAllDirty();
}

void EraserTool::endVectorStroke()
{
    dropPreview();
    auto* layer = static_cast<LayerVector*>(editor->getCurrentLayer());
    // The image is looked up again by the current frame, and without one nothing is deleted.
    if (VectorImage* image = layer->getLastVectorImageAtFrame(editor->currentFrame, 0))
        image->deletePoints(touched);
    touched.clear();
    scribbleArea->setModified(editor->currentLayer, editor->currentFrame);
    scribbleArea->setAllDirty();
}

// Half pressure on width 24 gives 12. Unlike the brush, drawStroke() here does not reset the
// result, so it lasts until the next update.
void EraserTool::adjustPressureSensitiveProperties(qreal pressure, bool mouseDevice)
{
    // The canvas's pressure switch is not consulted.
    currentWidth = mouseDevice ? properties.width : properties.width * pressure;
}

void EraserTool::drawStroke()
{
    StrokeTool::drawStroke();
    const QPen pen(QColor(255, 255, 255, 255), currentWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    const QPen preview(Qt::white, currentWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    const qreal scale = scribbleArea->getTempViewScale();
    // Each margin is half the pen's width plus some slack: width 24 gives 12 + 3 = 15 for the
    // bitmap pen and, at view scale 1, 2 * (12 + 2) = 28 for the preview.
    drawSegment(strokeManager->interpolateStroke(int(currentWidth)), pen, qRound(currentWidth / 2) + 3, preview,
                qRound(2 * scale * (currentWidth / 2 + 2)));
}
