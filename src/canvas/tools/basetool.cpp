/*
 * Supplies what the tools share: default event handlers that do nothing, stored sizes, cursors and
 * pointer positions. initialize() must run with a canvas before a position is read, because the
 * getters go through the canvas's stroke manager without a null check. Positions are held as
 * widget pixels, and the point getters convert them at each call, so they follow the view as it is
 * then.
 */
#include "basetool.h"

#include <QHash>
#include <QPixmap>
#include <QSettings>

#include "scribblearea.h"
#include "strokemanager.h"
#include "tarviksettings.h"

BaseTool::BaseTool(QObject* parent) : QObject(parent)
{
}

BaseTool::~BaseTool() = default;

QString BaseTool::TypeName(ToolType type)
{
    static QHash<int, QString>* map = nullptr;
    if (!map) {
        map = new QHash<int, QString>{
            {PENCIL, QStringLiteral("Pencil")},   {ERASER, QStringLiteral("Eraser")},
            {SELECT, QStringLiteral("Select")},   {MOVE, QStringLiteral("Move")},
            {HAND, QStringLiteral("Hand")},       {SMUDGE, QStringLiteral("Smudge")},
            {PEN, QStringLiteral("Pen")},         {POLYLINE, QStringLiteral("Polyline")},
            {BUCKET, QStringLiteral("Bucket")},   {EYEDROPPER, QStringLiteral("Eyedropper")},
            {BRUSH, QStringLiteral("Brush")},
        };
    }
    // The table is built on the first call and kept; a type without an entry gives an empty
    // string.
    return map->value(type);
}

QCursor BaseTool::cursor()
{
    return QCursor(Qt::ArrowCursor);
}

qreal BaseTool::sizeSetting(const QString& key, qreal fallback, bool nonPositiveIsMissing)
{
    QSettings settings(QStringLiteral("Tarvik"), QStringLiteral("Tarvik"));
    const qreal value = settings.value(key).toReal();
    // A missing key reads as 0, so a stored 0 counts as missing too, and the fallback is written
    // back. With a fallback of 10, a stored -1 is returned unchanged unless nonPositiveIsMissing
    // is set, when 10 replaces it.
    if (value == 0 || (nonPositiveIsMissing && value < 0)) {
        settings.setValue(key, fallback);
        return fallback;
    }
    return value;
}

bool BaseTool::toolCursorsEnabled()
{
    return tarvikSettings()->value(QStringLiteral("toolCursors")).toBool();
}

QCursor BaseTool::pixmapCursor(const QString& resource, int hotX, int hotY)
{
    return QCursor(QPixmap(resource), hotX, hotY);
}

void BaseTool::initialize(Editor* editor, ScribbleArea* scribbleArea)
{
    if (!editor)
        qCritical("ERROR: editor is null!");
    this->editor = editor;
    this->scribbleArea = scribbleArea;
    strokeManager = scribbleArea ? scribbleArea->getStrokeManager() : nullptr;
    // Comes last so that an override can already use the editor, canvas and stroke manager.
    loadSettings();
}

void BaseTool::mousePressEvent(QMouseEvent*)
{
}

void BaseTool::mouseMoveEvent(QMouseEvent*)
{
}

void BaseTool::mouseReleaseEvent(QMouseEvent*)
{
}

void BaseTool::mouseDoubleClickEvent(QMouseEvent* event)
{
    // By default the second press of a double click acts as an ordinary press, so quick clicks are
    // not lost.
    mousePressEvent(event);
}

bool BaseTool::keyPressEvent(QKeyEvent*)
{
    return false;
}

void BaseTool::adjustPressureSensitiveProperties(qreal, bool)
{
}

void BaseTool::clear()
{
}

QPointF BaseTool::getCurrentPixel() const
{
    return strokeManager->getCurrentPixel();
}

QPointF BaseTool::getCurrentPoint() const
{
    return scribbleArea->pixelToPoint(getCurrentPixel());
}

QPointF BaseTool::getLastPixel() const
{
    return strokeManager->getLastPixel();
}

QPointF BaseTool::getLastPoint() const
{
    return scribbleArea->pixelToPoint(getLastPixel());
}

QPointF BaseTool::getLastPressPixel() const
{
    return strokeManager->getLastPressPixel();
}
