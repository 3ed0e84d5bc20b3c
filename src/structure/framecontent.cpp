/*
 * Copies the keys visible at one frame and later composites them onto a painter. The constructor
 * does all the reading of the document's layers; paint() works from the copies alone, first
 * calling begin() to set up the painter, then drawing the keys in order, so later layers cover
 * earlier ones.
 */
#include "framecontent.h"

#include <QPainter>

#include "bitmapimage.h"
#include "layer.h"
#include "layerbitmap.h"
#include "layervector.h"
#include "object.h"
#include "vectorimage.h"

FrameContent::FrameContent(const Object& object, int frame)
{
    for (Layer* layer : object.layers) {
        if (!layer->visible)
            continue;
        Key key;
        if (layer->type == Layer::BITMAP) {
            if (const BitmapImage* image = static_cast<LayerBitmap*>(layer)->getLastBitmapImageAtFrame(frame, 0))
                key.bitmap = std::make_unique<BitmapImage>(*image);
        } else if (layer->type == Layer::VECTOR) {
            if (const VectorImage* image = static_cast<LayerVector*>(layer)->getLastVectorImageAtFrame(frame, 0))
                key.vector = std::make_unique<VectorImage>(*image);
        }
        keys.push_back(std::move(key));
    }
}

// Defined here, where BitmapImage and VectorImage are complete types, as the unique_ptr members
// need to delete them.
FrameContent::~FrameContent() = default;

void FrameContent::begin(QPainter& painter, bool background)
{
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    if (background) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        // The painter's world transform would otherwise move or scale the white rectangle, leaving
        // parts of the device uncovered.
        painter.setWorldMatrixEnabled(false);
        painter.drawRect(QRect(0, 0, painter.device()->width(), painter.device()->height()));
        painter.setWorldMatrixEnabled(true);
    }
}

void FrameContent::paint(QPainter& painter, bool background, double curveOpacity, bool antialiasing,
                         int gradients)
{
    begin(painter, background);
    for (Key& key : keys) {
        // An opacity left on the painter by the previous key must not carry over to this one.
        painter.setOpacity(1.0);
        if (key.bitmap)
            key.bitmap->paintImage(painter);
        else if (key.vector)
            key.vector->paintImage(painter, false, false, curveOpacity, antialiasing, gradients);
    }
}
