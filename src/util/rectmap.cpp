/*
 * Solves each axis on its own as a line through two pairs of edges, giving a scale and an offset.
 */
#include "rectmap.h"

QTransform rectMap(QRectF source, QRectF target)
{
    const qreal x1 = source.left();
    const qreal y1 = source.top();
    const qreal x2 = source.right();
    const qreal y2 = source.bottom();
    const qreal X1 = target.left();
    const qreal Y1 = target.top();
    const qreal X2 = target.right();
    const qreal Y2 = target.bottom();
    if (x1 == x2 || y1 == y2)
        return QTransform();
    const qreal m11 = (X2 - X1) / (x2 - x1);
    const qreal m22 = (Y2 - Y1) / (y2 - y1);
    // Source 10..20 onto target 0..100: m11 = 10 and dx = (0 * 20 - 100 * 10) / 10 = -100, so 10
    // maps to 0.
    const qreal dx = (X1 * x2 - X2 * x1) / (x2 - x1);
    const qreal dy = (Y1 * y2 - Y2 * y1) / (y2 - y1);
    return QTransform(m11, 0, 0, m22, dx, dy);
}
