/*
 * Draws and handles the mouse for both halves of the timeline; the flag tracks decides whether a
 * widget shows the frame grid or the layer names. Rows, header and ruler are drawn into a cached
 * pixmap, and paintEvent copies that and puts the current-frame marker on top. Scrolling and a new
 * length or frame size mark the pixmap outdated through updateContent, while a key drag redraws a
 * single row. A press picks what the drag will do, moves carry it on and the release ends it, with
 * document changes made through the Editor and the layers.
 */
#include "timelinecells.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QPixmap>
#include <QResizeEvent>
#include <QSettings>

#include "editor.h"
#include "layer.h"
#include "layerimage.h"
#include "object.h"
#include "timeline.h"

namespace {

// QSettings can be neither copied nor moved, so it has to be returned as an unnamed temporary,
// which is built directly in the caller.
QSettings store()
{
    return QSettings(QStringLiteral("Tarvik"), QStringLiteral("Tarvik"));
}

// A number setting; missing, 0 or below 1 (which the geometry cannot use)
// gives the default, which is written back.
int numberSetting(QSettings& settings, const char* key, int fallback)
{
    const QString name = QLatin1String(key);
    int value = settings.value(name).toInt();
    if (value < 1) {
        value = fallback;
        settings.setValue(name, value);
    }
    return value;
}

QFont rulerFont()
{
    return QFont(QStringLiteral("helvetica"), 10);
}

const QColor rulerColour(70, 70, 70);

// Presses at or left of this x hit a row's visibility dot (or the header's
// show-all-layers circle).
const int dotEdge = 14;
// The bottom of the marker's grip in short-scrub mode.
const int headerGripBottom = 19;

}

TimeLineCells::TimeLineCells(TimeLine* timeLine, Editor* editor, QString type)
    : QWidget(timeLine), timeLine(timeLine), editor(editor), type(type),
      tracks(type == QLatin1String("tracks"))
{
    QSettings settings = store();
    frameLength = numberSetting(settings, "length", 240);
    shortScrub = settings.value(QStringLiteral("shortScrub")).toBool();
    frameSize = numberSetting(settings, "frameSize", 12);
    // Called just to write the default when the key is missing; the value itself is not kept here.
    numberSetting(settings, "labelFontSize", 12);
    layerHeight = numberSetting(settings, "layerHeight", 20);

    setMinimumSize(500, 4 * layerHeight);
    setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::MinimumExpanding);
    // paintEvent returns without painting while there is no current layer, so Qt must keep
    // clearing the background.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

TimeLineCells::~TimeLineCells()
{
    delete cache;
}

int TimeLineCells::layerCount() const
{
    return editor && editor->object ? editor->object->getLayerCount() : 0;
}

// Returns -1 in the header and the layer count for anything below the last row, so callers have to
// check both ends. With rows of 20, no scrolling and 3 layers, 45 pixels below the header gives 45
// / 20 = 2, and 200 pixels gives 10, held to 3.
int TimeLineCells::getLayerNumber(int y) const
{
    if (y < offsetY)
        return -1;
    return qMin(layerOffset + (y - offsetY) / layerHeight, layerCount());
}

// --- Slots ------------------------------------------------------------------

void TimeLineCells::updateContent()
{
    contentDirty = true;
    update();
}

void TimeLineCells::updateFrame(int frameNumber)
{
    QRegion region(getFrameX(frameNumber) - frameSize, 0, frameSize + 1, height());
    // The number may be wider than its column.
    region += markerNumberRect(frameNumber);
    // A hidden widget gets no paint event for this region, so recording it would make a later,
    // unrelated repaint pass as fresh.
    if (isVisible())
        freshRegion += region;
    update(region);
}

QRect TimeLineCells::markerNumberRect(int frame) const
{
    // The indent of 4 for one-digit numbers has to match paintEvent's drawText position; the extra
    // width leaves 2 pixels before the text and 4 after it.
    const int left = getFrameX(frame - 1) + (frame <= 9 ? 4 : 0);
    const int advance = QFontMetrics(rulerFont()).horizontalAdvance(QString::number(frame));
    return QRect(left - 2, 0, advance + 6, offsetY);
}

void TimeLineCells::lengthChange(QString length)
{
    // Empty text reads as 0 and is stored as 0; numberSetting() turns that into 240 at the next
    // start.
    frameLength = length.toInt();
    if (timeLine)
        timeLine->updateLength(frameLength);
    updateContent();
    store().setValue(QStringLiteral("length"), frameLength);
}

void TimeLineCells::frameSizeChange(int size)
{
    // Every position is divided by it.
    frameSize = qMax(1, size);
    store().setValue(QStringLiteral("frameSize"), frameSize);
    updateContent();
}

void TimeLineCells::fontSizeChange(int size)
{
    store().setValue(QStringLiteral("labelFontSize"), size);
    updateContent();
}

void TimeLineCells::scrubChange(int scrub)
{
    shortScrub = scrub != 0;
    store().setValue(QStringLiteral("shortScrub"), shortScrub ? QStringLiteral("true") : QStringLiteral("false"));
    // Only the marker changes.
    update();
}

void TimeLineCells::labelChange(int label)
{
    store().setValue(QStringLiteral("drawLabel"), label != 0 ? QStringLiteral("true") : QStringLiteral("false"));
    updateContent();
}

void TimeLineCells::hScrollChange(int value)
{
    frameOffset = value;
    updateContent();
}

void TimeLineCells::vScrollChange(int value)
{
    layerOffset = value;
    updateContent();
}

void TimeLineCells::setMouseMoveY(int x)
{
    // Takes the vertical distance from the press, whatever the parameter's name says. No repaint
    // is asked for, because the handlers of a layer drag call updateContent() after emitting.
    mouseMoveY = x;
}

// --- Painting ---------------------------------------------------------------

void TimeLineCells::drawContent(const QRect& clip)
{
    // An empty clip means the whole picture. The early returns leave contentDirty as it is, so an
    // outdated picture is tried again at the next paint.
    if (!cache)
        cache = new QPixmap(size());
    if (cache->isNull())
        return;
    Object* object = editor ? editor->object : nullptr;
    if (!object || !object->getLayer(editor->currentLayer))
        return;

    const int w = cache->width();
    const int h = cache->height();
    const QRect area = clip.isEmpty() ? cache->rect() : clip & cache->rect();
    QPainter painter(cache);
    if (!clip.isEmpty())
        painter.setClipRect(area);

    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::lightGray);
    painter.drawRect(area);

    // A row paints from one pixel above its top to its last line.
    auto rowInArea = [&](int top) { return top - 1 <= area.bottom() && top + layerHeight - 1 >= area.top(); };
    auto paintRow = [&](Layer* layer, int top, bool selected) {
        if (tracks)
            layer->paintTrack(painter, this, offsetX, top, w - offsetX, layerHeight, selected, frameSize);
        else
            layer->paintLabel(painter, this, 0, top, w - 1, layerHeight, selected, editor->allLayers());
    };

    const int count = object->getLayerCount();
    const int current = editor->currentLayer;
    // The current layer is skipped here and painted after the others, so a dragged row lies on top
    // of them.
    for (int i = 0; i < count; ++i) {
        Layer* layer = object->getLayer(i);
        if (i == current || !layer || !rowInArea(getLayerY(i)))
            continue;
        paintRow(layer, getLayerY(i), false);
    }
    // Movements of up to 5 pixels are not shown: at 5 the row stays at rest, at 6 it is drawn 6
    // pixels lower. The release does not use this limit; it goes by the row reached.
    const bool dragged = qAbs(mouseMoveY) > 5;
    const int currentTop = getLayerY(current) + (dragged ? mouseMoveY : 0);
    if (rowInArea(currentTop))
        paintRow(object->getLayer(current), currentTop, true);
    if (dragged) {
        // The frame grid learns the pointer's row from the layer names, where the drag is.
        const TimeLineCells* names = tracks && timeLine && timeLine->layerPanel ? timeLine->layerPanel : this;
        painter.setPen(Qt::black);
        painter.setBrush(Qt::black);
        // The line marks the top edge of the row under the pointer; past the last row,
        // getLayerNumber() gives the layer count and the line sits below the last layer.
        painter.drawRect(0, getLayerY(getLayerNumber(names->getEndY())) - 1, w, 2);
    }

    if (area.top() < offsetY) {
        drawHeader(painter);
        if (tracks)
            drawRuler(painter);
    }
    if (tracks) {
        painter.setPen(Qt::darkGray);
        painter.drawLine(0, 0, 0, h);
    }
    // Only a full redraw clears the flag; one limited to a clip leaves the rest of the picture
    // outdated.
    contentDirty = contentDirty && !clip.isEmpty();
}

void TimeLineCells::drawHeader(QPainter& painter)
{
    const int w = cache->width();
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(220, 220, 220));
    painter.drawRect(0, 0, w - 1, offsetY - 1);
    painter.setPen(Qt::gray);
    painter.drawLine(0, 0, w - 1, 0);
    painter.drawLine(0, offsetY - 2, w - 1, offsetY - 2);
    painter.setPen(Qt::lightGray);
    painter.drawLine(0, offsetY - 3, w - 1, offsetY - 3);
    painter.drawLine(0, 0, 0, offsetY - 3);

    if (!tracks) {
        // The show-all-layers circle matches the rows' visibility dots.
        painter.setPen(Qt::black);
        switch (editor->allLayers()) {
        case 1:
            painter.setBrush(Qt::darkGray);
            break;
        case 2:
            painter.setBrush(Qt::black);
            break;
        default:
            painter.setBrush(Qt::NoBrush);
            break;
        }
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.drawEllipse(6, 4, 9, 9);
        painter.setRenderHint(QPainter::Antialiasing, false);
    }
}

void TimeLineCells::drawRuler(QPainter& painter)
{
    const int fps = qMax(1, editor->fps);
    painter.setPen(rulerColour);
    painter.setFont(rulerFont());
    const int last = frameOffset + (cache->width() - offsetX) / frameSize;
    for (int j = frameOffset; j < last; ++j) {
        const int x = getFrameX(j);
        // At 12 fps the phases 0 and 6 get long ticks, so those of frames 1, 7 and 13, and phase
        // 11 is numbered, giving 12, 24, 36; frame 1 is numbered as well.
        const int phase = j % fps;
        const bool longTick = phase == 0 || phase == fps / 2;
        painter.drawLine(x, 1, x, longTick ? 5 : 3);
        if (j == 0 || phase == fps - 1)
            painter.drawText(QPoint(j <= 8 ? x + 4 : x, 15), QString::number(j + 1));
    }
}

void TimeLineCells::redrawLayerRow(int layer)
{
    if (contentDirty || !cache || layer < 0) {
        updateContent();
        return;
    }
    const QRect row(0, getLayerY(layer) - 1, width(), layerHeight + 1);
    drawContent(row);
    if (isVisible())
        freshRegion += row;
    update(row);
}

void TimeLineCells::paintEvent(QPaintEvent* event)
{
    Object* object = editor ? editor->object : nullptr;
    if (!object || !object->getLayer(editor->currentLayer))
        return;
    const bool busy = editor->playing || (timeLine && timeLine->scrubbing);
    // Moving the marker repaints its columns, which the picture already holds;
    // any other repaint outside playback and scrubbing draws it afresh.
    const bool fresh = (event->region() - freshRegion).isEmpty();
    // The record holds for one paint only; kept longer, it would hide a repaint that needs a new
    // picture.
    freshRegion = QRegion();
    if (!cache || contentDirty || (!busy && !fresh))
        drawContent();
    if (!cache || cache->isNull())
        return;

    QPainter painter(this);
    painter.drawPixmap(0, 0, *cache);

    const int current = editor->currentFrame;
    // Frame n fills the column from getFrameX(n - 1), so with an offset of 10 the first ten frames
    // lie to the left and frame 11 is the first whose marker is drawn.
    if (!tracks || current <= frameOffset)
        return;
    const int left = getFrameX(current - 1);
    const int bottom = shortScrub ? headerGripBottom : height();
    painter.fillRect(QRect(QPoint(left, 0), QPoint(getFrameX(current), bottom)), QColor(255, 0, 0, 128));
    painter.setPen(rulerColour);
    painter.setFont(rulerFont());
    painter.drawText(QPoint(current <= 9 ? left + 4 : left, 15), QString::number(current));
}

void TimeLineCells::resizeEvent(QResizeEvent* event)
{
    delete cache;
    cache = new QPixmap(size());
    updateContent();
    event->accept();
}

// --- Mouse ------------------------------------------------------------------

void TimeLineCells::scrubTo(int frame)
{
    const int old = editor->currentFrame;
    editor->scrubTo(frame);
    // The Editor repaints these through the dock it knows; this one may be another.
    if (editor->currentFrame != old) {
        updateFrame(old);
        updateFrame(editor->currentFrame);
    }
}

void TimeLineCells::mousePressEvent(QMouseEvent* event)
{
    Object* object = editor ? editor->object : nullptr;
    if (!object)
        return;
    const int x = event->pos().x();
    const int y = event->pos().y();
    const int frame = getFrameNumber(x);
    const int layerNumber = getLayerNumber(y);
    startY = y;
    endY = y;
    startLayerNumber = layerNumber;
    pressedLayer = nullptr;
    draggingLayer = false;
    const bool onRow = layerNumber >= 0 && layerNumber < object->getLayerCount();

    if (!tracks) {
        if (onRow && x <= dotEdge) {
            // Only the visibility: no layer drag starts on the dot.
            editor->switchVisibilityOfLayer(layerNumber);
            timeLine->updateContent();
        } else if (onRow) {
            draggingLayer = true;
            editor->setCurrentLayer(layerNumber);
            timeLine->updateContent();
        } else if (layerNumber == -1 && x <= dotEdge) {
            editor->toggleShowAllLayers();
            timeLine->updateContent();
        }
        return;
    }

    // In short-scrub mode the marker can be grabbed only down to headerGripBottom, so a press
    // lower in the current frame's column reaches the layer's row through the next branch.
    if (frame == editor->currentFrame && (!shortScrub || y <= headerGripBottom)) {
        timeLine->scrubbing = true;
    } else if (onRow) {
        Layer* layer = object->getLayer(layerNumber);
        layer->mousePress(event, frame);
        pressedLayer = layer;
        editor->setCurrentLayer(layerNumber);
        timeLine->updateContent();
    } else if (frame >= 1) {
        // In the header or below the last row, the marker jumps to the frame and the same press
        // goes on as a scrub.
        scrubTo(frame);
        timeLine->scrubbing = true;
    }
}

void TimeLineCells::mouseMoveEvent(QMouseEvent* event)
{
    Object* object = editor ? editor->object : nullptr;
    if (!object)
        return;
    const int x = event->pos().x();

    if (!tracks) {
        if (!draggingLayer)
            return;
        // endY and both panels' offsets are set before updateContent(), since the drop line and
        // the dragged row are drawn from them.
        endY = event->pos().y();
        emit mouseMovedY(endY - startY);
        timeLine->updateContent();
        return;
    }

    if (timeLine->scrubbing) {
        scrubTo(getFrameNumber(x));
        return;
    }
    // The pressed layer takes the drag wherever the pointer goes: another
    // layer's keys must never move by this drag's offset.
    if (Layer* layer = pressedLayer) {
        auto* keys = qobject_cast<LayerImage*>(layer);
        const int before = keys ? keys->frameOffset : 0;
        layer->mouseMove(event, getFrameNumber(x));
        if (!keys || keys->frameOffset != before)
            redrawLayerRow(object->layers.indexOf(layer));
    }
}

void TimeLineCells::mouseReleaseEvent(QMouseEvent* event)
{
    // The drag state is reset before the checks below, so an early return cannot leave a scrub or
    // drag running.
    endY = startY;
    emit mouseMovedY(0);
    if (timeLine)
        timeLine->scrubbing = false;
    Object* object = editor ? editor->object : nullptr;
    Layer* layer = pressedLayer;
    pressedLayer = nullptr;
    const bool wasDraggingLayer = draggingLayer;
    draggingLayer = false;
    if (!object)
        return;
    int frame = getFrameNumber(event->pos().x());
    if (frame < 1)
        frame = -1;
    const int layerNumber = getLayerNumber(event->pos().y());

    if (tracks) {
        if (!layer)
            return;
        auto* keys = qobject_cast<LayerImage*>(layer);
        // The positions are copied before the layer handles the release, so that a real move of
        // keys can be told from a plain click or a drag that came to nothing.
        const QList<int> before = keys ? keys->framePositions : QList<int>();
        const bool offset = keys && keys->frameOffset != 0;
        layer->mouseRelease(event, frame);
        if (keys && keys->framePositions != before)
            emit timeLine->modification();
        if (!keys || offset)
            redrawLayerRow(object->layers.indexOf(layer));
        return;
    }

    if (!wasDraggingLayer)
        return;
    const int count = object->getLayerCount();
    // A drop on the header moves nothing. One below the last row passes the layer count as the
    // target, 3 for three layers, so moveLayer() has to accept one past the end.
    if (startLayerNumber >= 0 && startLayerNumber < count && layerNumber != -1 && layerNumber != startLayerNumber)
        editor->moveLayer(startLayerNumber, layerNumber);
    // The dragged row goes back to rest in both panels.
    timeLine->updateContent();
}

void TimeLineCells::mouseDoubleClickEvent(QMouseEvent* event)
{
    const int x = event->pos().x();
    const int y = event->pos().y();
    // Either header switches the frame grid's short scrub: its flag is the one in use.
    if (y <= headerGripBottom && timeLine)
        timeLine->toggleShortScrub();
    Object* object = editor ? editor->object : nullptr;
    Layer* layer = object ? object->getLayer(getLayerNumber(y)) : nullptr;
    if (!layer)
        return;

    if (tracks) {
        const int frame = getFrameNumber(x);
        if (frame >= 1) {
            layer->mouseDoubleClick(event, frame);
            redrawLayerRow(object->layers.indexOf(layer));
        }
        return;
    }

    const QString oldName = layer->name;
    const bool wasModified = object->modified;
    // The layer may be gone by the time editProperties() returns; the QPointer is null then, and
    // the layer must not be touched again.
    QPointer<Layer> edited = layer;
    layer->editProperties();
    if (!edited)
        return;
    // The modified flag shows nothing new if it was set beforehand, so the name is compared as
    // well.
    if (layer->name != oldName || (!wasModified && object->modified))
        emit timeLine->modification();
    timeLine->updateContent();
}
