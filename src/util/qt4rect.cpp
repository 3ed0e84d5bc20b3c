/*
 * Rounds the size without regard to position, so moving a rectangle cannot resize it.
 */
#include "qt4rect.h"

QRect qt4Rect(const QRectF& r)
{
    return QRect(qRound(r.x()), qRound(r.y()), qRound(r.width()), qRound(r.height()));
}
