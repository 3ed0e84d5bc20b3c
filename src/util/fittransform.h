#ifndef FITTRANSFORM_H
#define FITTRANSFORM_H

#include <QRectF>
#include <QSizeF>
#include <QTransform>

// Scales `content` (from its origin) by one factor for both axes to the
// largest size that fits `page`, placed at the page's top-left corner: how a
// printed canvas fills the page's width or height without being stretched.
// Empty content or an empty page give a transform that maps everything to a
// point.
QTransform fitTransform(QSizeF content, QRectF page);

#endif
