/*
 * Draws a freehand line whose width ignores the pressure. loadSettings() fills properties and
 * currentWidth, a press starts the StrokeTool recording, and each drawStroke() records the pointer
 * before it paints the newest segment. A stroke on a vector layer ends in endVectorStroke(), which
 * turns the recorded points into an invisible curve.
 */
#include "penciltool.h"

#include <QMouseEvent>
#include <QPen>

#include "editor.h"
#include "plaindebug.h"
#include "scribblearea.h"
#include "strokemanager.h"

PencilTool::PencilTool(QObject* parent) : StrokeTool(parent)
{
}

void PencilTool::loadSettings()
{
    properties.width = sizeSetting(QStringLiteral("pencilWidth"), 1);
    properties.feather = -1;
    properties.opacity = 0.8;
    properties.colourNumber = 0;
    properties.pressure = 1;
    properties.invisibility = 1;
    properties.preserveAlpha = 0;
    currentWidth = properties.width;
}

QCursor PencilTool::cursor()
{
    if (toolCursorsEnabled())
        return pixmapCursor(QStringLiteral(":icons/pencil2.png"), 0, 16);
    return QCursor(Qt::CrossCursor);
}

void PencilTool::mousePressEvent(QMouseEvent* event)
{
    beginFreehand(event, true);
    // Thin lines show the pencil's invisible vector strokes.
    if (event->button() == Qt::LeftButton && !scribbleArea->showThinLines())
        scribbleArea->toggleThinLines();
}

void PencilTool::endVectorStroke()
{
    plainDebug() << "pressures" << strokePressures;
    addStrokeCurve(0, true, false);
}

void PencilTool::adjustPressureSensitiveProperties(qreal, bool)
{
    currentWidth = properties.width;
}

void PencilTool::drawStroke()
{
    StrokeTool::drawStroke();
    const QColor colour = editor->currentColour;
    const double width = properties.width;
    const QPen pen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    const QPen preview(colour, 1, Qt::DotLine, Qt::RoundCap, Qt::RoundJoin);
    const qreal scale = scribbleArea->getTempViewScale();
    // The margins reach past half the pen width, which the segment's bounds leave out. Width 1
    // gives 1 + 3 = 4 on a bitmap layer; at a view scale of 2 the preview gets 2 * (0.5 + 2) = 5
    // pixels.
    drawSegment(strokeManager->interpolateStroke(1), pen, qRound(width / 2) + 3, preview,
                qRound(scale * (width / 2 + 2)));
}
