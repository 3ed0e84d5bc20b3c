/*
 * The tighter axis decides: 100 x 50 content on a 200 x 200 page scales by min(2, 4) = 2.
 */
#include "fittransform.h"

#include <QtGlobal>

QTransform fitTransform(QSizeF content, QRectF page)
{
    qreal scale = 0;
    if (!content.isEmpty() && !page.isEmpty())
        scale = qMin(page.width() / content.width(), page.height() / content.height());
    return QTransform(scale, 0, 0, scale, page.left(), page.top());
}
