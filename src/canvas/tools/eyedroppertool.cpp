#include "eyedroppertool.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QtMath>

#include "bitmapimage.h"
#include "editor.h"
#include "layer.h"
#include "object.h"
#include "scribblearea.h"
#include "vectorimage.h"

EyedropperTool::EyedropperTool(QObject* parent) : BaseTool(parent)
{
}

// The other properties stay -1: this tool has none of them.
void EyedropperTool::loadSettings()
{
    properties.width = -1;
    properties.feather = -1;
}

QCursor EyedropperTool::cursor()
{
    if (toolCursorsEnabled())
        return pixmapCursor(QStringLiteral(":icons/eyedropper.png"), 0, 15);
    return QCursor(Qt::CrossCursor);
}

QCursor EyedropperTool::cursor(QColor colour)
{
    if (colour == swatchColour && swatchColour.isValid())
        return swatchCursor;
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.drawPixmap(0, 0, QPixmap(QStringLiteral(":icons/eyedropper.png")));
    painter.setPen(QPen(Qt::black, 1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(colour);
    painter.drawRect(16, 16, 15, 15);
    painter.end();
    swatchColour = colour;
    swatchCursor = QCursor(pixmap, 0, 15);
    return swatchCursor;
}

bool EyedropperTool::colourAt(QPointF point, QColor& colour, int& colourNumber) const
{
    if (BitmapImage* image = editor->currentBitmapImage()) {
        // The pixel under the pointer (pixel x covers [x, x + 1)), unpremultiplied:
        // a half-transparent red is red.
        colour = image->pixelColour(qFloor(point.x()), qFloor(point.y()));
        return colour.alpha() != 0;
    }
    if (VectorImage* image = editor->currentVectorImage()) {
        const int area = image->getLastAreaNumber(point);
        if (area == -1)
            return false;
        colourNumber = image->areas.at(area).getColourNumber();
        colour = editor->object->getColour(colourNumber).colour;
        return true;
    }
    return false;
}

void EyedropperTool::mouseMoveEvent(QMouseEvent*)
{
    if (!editor->getCurrentLayer())
        return;
    QColor colour;
    int colourNumber = -1;
    scribbleArea->setCursor(colourAt(getCurrentPoint(), colour, colourNumber) ? cursor(colour) : cursor());
}

void EyedropperTool::mouseReleaseEvent(QMouseEvent* event)
{
    Layer* layer = editor->getCurrentLayer();
    QColor colour;
    int colourNumber = -1;
    if (event->button() != Qt::LeftButton || !layer || !colourAt(getLastPoint(), colour, colourNumber))
        return;
    if (layer->type == Layer::BITMAP)
        editor->setBitmapColour(QColor(colour.red(), colour.green(), colour.blue()));
    else
        editor->selectVectorColourNumber(colourNumber);
}
