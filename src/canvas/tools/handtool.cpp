#include "handtool.h"

#include <QMouseEvent>
#include <QPixmap>
#include <QTransform>

#include <cmath>

#include "scribblearea.h"

HandTool::HandTool(QObject* parent) : BaseTool(parent)
{
}

// The other properties stay -1: this tool has none of them.
void HandTool::loadSettings()
{
    properties.width = -1;
    properties.feather = -1;
}

QCursor HandTool::cursor()
{
    const QPixmap pixmap(QStringLiteral(":icons/hand.png"));
    return QCursor(pixmap, pixmap.width() / 2, pixmap.height() / 2);
}

void HandTool::mousePressEvent(QMouseEvent*)
{
}

// Each move replaces the pending change: it is always the whole drag's,
// from the press to the pointer.
void HandTool::mouseMoveEvent(QMouseEvent* event)
{
    if (event->buttons() == Qt::NoButton)
        return;
    const QPointF press = getLastPressPixel();
    const QPointF pointer = getCurrentPixel();
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    const bool rotate = modifiers & Qt::AltModifier;
    const bool zoom = (modifiers & Qt::ControlModifier) || (event->buttons() & Qt::RightButton);
    if (!rotate && !zoom) {
        scribbleArea->setTransformationMatrix(
            QTransform::fromTranslate(pointer.x() - press.x(), pointer.y() - press.y()));
        return;
    }
    // About the widget centre; a drag pressed on it, or an angle taken at it,
    // has no direction.
    const QPointF centre(scribbleArea->width() / 2, scribbleArea->height() / 2);
    if (press == centre)
        return;
    qreal scale = 1;
    qreal cosine = 1;
    qreal sine = 0;
    if (rotate) {
        if (pointer == centre)
            return;
        const QPointF a = press - centre;
        const QPointF b = pointer - centre;
        const qreal lengths = std::hypot(a.x(), a.y()) * std::hypot(b.x(), b.y());
        cosine = (a.x() * b.x() + a.y() * b.y()) / lengths;
        sine = (a.y() * b.x() - a.x() * b.y()) / lengths;
    }
    // Down by 100 pixels magnifies by e, up by 100 shrinks to 1/e.
    if (zoom)
        scale = std::exp(0.01 * (pointer.y() - press.y()));
    scribbleArea->setTransformationMatrix(
        QTransform(scale * cosine, -scale * sine, scale * sine, scale * cosine, 0, 0));
}

void HandTool::mouseReleaseEvent(QMouseEvent* event)
{
    // A click without a drag changes no view (and makes no camera key).
    if (!scribbleArea->getTransformationMatrix().isIdentity())
        scribbleArea->applyTransformationMatrix();
    if (event->button() == Qt::MiddleButton)
        scribbleArea->setPrevTool();
}

void HandTool::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton)
        scribbleArea->resetView();
}
