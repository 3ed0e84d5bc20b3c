/*
 * Fills or removes a region in two steps: the press stores the undo state and the release makes
 * the change at the pointer's last position. On a bitmap layer both steps ask bitmapFillLayer()
 * for the layer to change, so the backup and the fill agree. On a vector layer the press also
 * selects the tool's colour number, and the release adds an area or, with Alt, removes one.
 */
#include "buckettool.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QtMath>

#include "bitmapimage.h"
#include "editor.h"
#include "layerbitmap.h"
#include "object.h"
#include "scribblearea.h"
#include "vectorimage.h"

BucketTool::BucketTool(QObject* parent) : BaseTool(parent)
{
}

// The other properties stay -1; the colour number is set when a palette
// colour is chosen while the bucket is current.
void BucketTool::loadSettings()
{
    properties.width = -1;
    properties.feather = -1;
}

QCursor BucketTool::cursor()
{
    if (!toolCursorsEnabled())
        return QCursor(Qt::CrossCursor);
    QPixmap pixmap(QStringLiteral(":icons/bucketTool.png"));
    if (!pixmap.isNull()) {
        // Painting needs a pixmap that did load, hence the null test around it.
        QPainter painter(&pixmap);
        painter.setPen(Qt::blue);
        painter.drawLine(QPoint(5, 16), QPoint(5, 18));
    }
    return QCursor(pixmap, 4, 20);
}

int BucketTool::bitmapFillLayer() const
{
    const int current = editor->currentLayer;
    Layer* below = editor->getCurrentLayer(-1);
    // With current layer 3 this gives 2 if layer 2 is a bitmap layer, else 3. Layer 0 has nothing
    // below it and gives itself.
    return current > 0 && below && below->type == Layer::BITMAP ? current - 1 : current;
}

void BucketTool::mousePressEvent(QMouseEvent* event)
{
    Layer* layer = editor->getCurrentLayer();
    if (!layer)
        return;
    if (layer->type == Layer::VECTOR) {
        if (!editor->currentVectorImage())
            return;
        // This runs for any button, while the backup below is for the left one only.
        editor->selectVectorColourNumber(properties.colourNumber);
    }
    if (event->button() == Qt::LeftButton) {
        // The undo step holds the key the fill will change.
        const int changed = layer->type == Layer::BITMAP ? bitmapFillLayer() : editor->currentLayer;
        editor->backupLayer(changed, typeName());
        scribbleArea->setAllDirty();
    }
}

void BucketTool::mouseMoveEvent(QMouseEvent*)
{
}

void BucketTool::mouseReleaseEvent(QMouseEvent* event)
{
    Layer* layer = editor->getCurrentLayer();
    if (event->button() != Qt::LeftButton || !layer)
        return;
    const int frame = editor->currentFrame;
    int changedLayer = editor->currentLayer;
    bool changed = false;
    if (layer->type == Layer::BITMAP) {
        BitmapImage* target = editor->currentBitmapImage();
        changedLayer = bitmapFillLayer();
        // The cast holds because the current layer is a bitmap layer here, and bitmapFillLayer()
        // returns either that one or a bitmap layer below it.
        auto* fillLayer = static_cast<LayerBitmap*>(editor->object->getLayer(changedLayer));
        BitmapImage* fill = fillLayer->getLastBitmapImageAtFrame(frame, 0);
        if (!target || !fill)
            return;
        // The pixel under the pointer: pixel x covers canvas units [x, x + 1).
        const QPointF point = getLastPoint();
        // Flooring also suits negative coordinates: -0.4 belongs to pixel -1, where truncation
        // would give 0.
        const QPoint seed(qFloor(point.x()), qFloor(point.y()));
        changed = BitmapImage::floodFill(target, fill, seed, qRgba(0, 0, 0, 0),
                                         editor->currentColour.rgba(), 100, true);
    } else if (layer->type == Layer::VECTOR) {
        VectorImage* image = editor->currentVectorImage();
        if (!image)
            return;
        // The modifiers must be Alt alone; Alt with Shift fills. Removal is detected by comparing
        // the number of areas before and after.
        if (event->modifiers() == Qt::AltModifier) {
            const int areas = image->areas.size();
            image->removeArea(getLastPoint());
            changed = image->areas.size() != areas;
        } else {
            // This search starts from the widget pixel, unlike the removal above, which takes
            // canvas units.
            changed = scribbleArea->floodFill(image, getLastPixel().toPoint(), qRgba(0, 0, 0, 0),
                                              qRgb(200, 200, 200), 10000);
        }
    }
    // Only a fill that changed something modifies the document.
    if (changed) {
        // The layer marked is the one painted, which may be the one below the current layer.
        scribbleArea->setModified(changedLayer, frame);
        scribbleArea->setAllDirty();
    }
}
