/*
 * Draws a freehand line whose width can follow the stylus. adjustPressureSensitiveProperties()
 * sets currentWidth, which drawStroke() uses for the segment's pen, its preview and the repaint
 * margins. On a vector layer endVectorStroke() replaces the preview with a curve of the nominal
 * width.
 */
#include "pentool.h"

#include <QMouseEvent>
#include <QPen>

#include "editor.h"
#include "scribblearea.h"
#include "strokemanager.h"

PenTool::PenTool(QObject* parent) : StrokeTool(parent)
{
}

void PenTool::loadSettings()
{
    properties.width = sizeSetting(QStringLiteral("penWidth"), 1.5, true);
    properties.feather = 0;
    properties.opacity = -1;
    properties.colourNumber = 0;
    properties.pressure = 1;
    properties.invisibility = 0;
    properties.preserveAlpha = 0;
    currentWidth = properties.width;
}

QCursor PenTool::cursor()
{
    if (toolCursorsEnabled())
        return pixmapCursor(QStringLiteral(":icons/pen.png"), 7, 0);
    return QCursor(Qt::CrossCursor);
}

void PenTool::mousePressEvent(QMouseEvent* event)
{
    beginFreehand(event, true);
}

void PenTool::endVectorStroke()
{
    addStrokeCurve(properties.width, false, scribbleArea->usePressure());
}

void PenTool::adjustPressureSensitiveProperties(qreal pressure, bool mouseDevice)
{
    // Half pressure gives the nominal width: 1.5 stays 1.5 at pressure 0.5 and becomes 3 at
    // pressure 1.
    if (scribbleArea->usePressure() && !mouseDevice)
        currentWidth = 2.0 * properties.width * pressure;
    else
        currentWidth = properties.width;
}

void PenTool::drawStroke()
{
    StrokeTool::drawStroke();
    const QColor colour = editor->currentColour;
    const QPen pen(colour, currentWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    const qreal scale = scribbleArea->getTempViewScale();
    // The preview is drawn in widget pixels, so the width is scaled: 1.5 at a view scale of 2
    // makes a 3 pixel line.
    const QPen preview(colour, currentWidth * scale, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    drawSegment(strokeManager->interpolateStroke(int(currentWidth)), pen, qRound(currentWidth / 2) + 3, preview,
                qRound(2 * scale * (currentWidth / 2 + 2)));
}
