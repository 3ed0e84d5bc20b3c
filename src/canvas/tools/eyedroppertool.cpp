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
        // Strokes are painted over every area: the topmost one under the
        // pointer shows its colour there.
        const int stroke = strokeAt(*image, point);
        const int area = stroke == -1 ? image->getLastAreaNumber(point) : -1;
        if (stroke == -1 && area == -1)
            return false;
        colourNumber = stroke != -1 ? image->curves.at(stroke).getColourNumber()
                                    : image->areas.at(area).getColourNumber();
        colour = editor->object->getColour(colourNumber).colour;
        return true;
    }
    return false;
}

int EyedropperTool::strokeAt(const VectorImage& image, QPointF point) const
{
    // Half a screen pixel at least, so that hairlines can be hit.
    const qreal least = 0.5 / scribbleArea->getTempViewScale();
    BezierCurve moved;
    for (int i = image.curves.size() - 1; i >= 0; --i) {
        const BezierCurve& stored = image.curves.at(i);
        if (stored.isInvisible() || stored.getVertexSize() == 0)
            continue;
        const BezierCurve& shown =
            stored.isPartlySelected() ? (moved = stored.transformed(image.selectionTransformation)) : stored;
        // As drawn: a variable width follows the pressures, up to the width
        // on either side; a plain one is the width across.
        const bool variable = shown.getVariableWidth();
        const qreal half = qMax(variable ? shown.getWidth() : shown.getWidth() / 2, least);
        // The end caps reach furthest, under three half widths from the points.
        QRectF reach = shown.getSimplePath().controlPointRect();
        reach.adjust(-3 * half, -3 * half, 3 * half, 3 * half);
        if (!reach.contains(point))
            continue;
        if (variable ? shown.getStrokedPath().contains(point) || shown.intersects(point, least)
                     : shown.intersects(point, half))
            return i;
    }
    return -1;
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
