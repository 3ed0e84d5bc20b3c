/*
 * Implements the drawing canvas: it routes mouse, tablet and key input to the active tool and
 * composes the layers of the current frame into one pixmap, over which paintEvent lays markers,
 * the stroke buffer and frames. Bitmap strokes gather in bufferImage until paintBitmapBuffer
 * pastes them into a key. What is drawn goes through tempView, the layer's view followed by
 * centralView, so setView must run after either changes. A composition is planned on the GUI
 * thread and painted in bands by worker threads; whole pictures are cached by key frame until one
 * of the update calls drops them.
 */
#include "scribblearea.h"

#include <QKeyEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>
#include <QRadialGradient>
#include <QRegion>
#include <QResizeEvent>
#include <QSettings>
#include <QTabletEvent>
#include <QTimer>
#include <QWheelEvent>
#include <QtMath>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <future>
#include <memory>
#include <utility>
#include <vector>

#include "basetool.h"
#include "bitmapimage.h"
#include "blitrect.h"
#include "brushtool.h"
#include "buckettool.h"
#include "editor.h"
#include "erasertool.h"
#include "eyedroppertool.h"
#include "gaussiangradient.h"
#include "handtool.h"
#include "layer.h"
#include "layerbitmap.h"
#include "layercamera.h"
#include "layervector.h"
#include "movetool.h"
#include "object.h"
#include "parallel.h"
#include "penciltool.h"
#include "pentool.h"
#include "plaindebug.h"
#include "polylinetool.h"
#include "qt4rect.h"
#include "selecttool.h"
#include "smudgetool.h"
#include "strokemanager.h"
#include "stroketool.h"
#include "tarviksettings.h"
#include "vectorareafill.h"
#include "beziercurve.h"
#include "vectorimage.h"
#include "viewscale.h"

namespace {

// Switches are stored as these texts, which readDisplaySettings compares with literally.
QString onOff(bool on)
{
    return on ? QStringLiteral("true") : QStringLiteral("false");
}

// The rest position of the selection rectangles after a deselection.
const QRectF restSelection(10, 10, 20, 20);

}

// The pictures a drag of a vector selection is shown with (defined here, before
// the canvas that owns them is built and destroyed).
struct ScribbleArea::SelectionDrag
{
    // The key is compared by address, together with view, size and settings below, to decide
    // whether the pictures still serve. A change inside the same key is not noticed that way;
    // endSelectionDrag() drops the pictures then.
    VectorImage* key = nullptr;
    QTransform view;
    QSize size;
    RenderSettings settings;
    // The selection alone, and the rest of the key.
    VectorImage selection;
    // Everything but the selection, painted first and unchanged through the drag.
    QImage staying;
    // The selection as it was before the drag; through `drawnWith` (a step
    // that scales).
    QImage moving;
    // Redrawn only when a step scales the selection; a plain shift uses `moving` instead.
    QImage transformed;
    // The transformation `transformed` was last drawn with. It starts as the identity, which never
    // asks for that picture, so the first scaling step finds a difference and draws it.
    QTransform drawnWith;
};

// The stroke buffer's copy of a key's pixels, made while a stroke is drawn
// (beginStrokeBuffer()).
struct ScribbleArea::KeyCopy
{
    // Holds the pixels copied, so that they stay while the copy is made.
    QImage source;
    // Comes from std::async, so destroying it waits until the copy is finished. Dropping a KeyCopy
    // early can therefore hold up the GUI thread for the rest of the copy.
    std::future<QImage> copy;
};

// --- Construction --------------------------------------------------------

ScribbleArea::ScribbleArea(QWidget* parent, Editor* editor)
    : QWidget(parent), editor(editor)
{
    // Must exist before readDisplaySettings() runs, which may switch it to high resolution
    // positions.
    strokeManager = new StrokeManager();

    const QList<BaseTool*> tools = {new PenTool(),      new PencilTool(),     new BrushTool(),
                                    new EraserTool(),   new BucketTool(),     new EyedropperTool(),
                                    new HandTool(),     new MoveTool(),       new PolylineTool(),
                                    new SelectTool(),   new SmudgeTool()};
    // All tools are registered by type before the first one is initialised, so that the table is
    // complete whatever a tool asks of the canvas in initialize(). The table owns them; the
    // destructor deletes them through it.
    for (BaseTool* tool : tools)
        toolHash.insert(tool->type(), tool);
    for (BaseTool* tool : getTools())
        tool->initialize(editor, this);

    readDisplaySettings();

    // -1 means that the eraser end of the pen is not in use. tabletEvent() puts the type of the
    // interrupted tool here.
    tabletEraserPrevTool = -1;
    setAttribute(Qt::WA_StaticContents);
    setBackgroundBrush(QStringLiteral("white"));
    bufferImage = new BitmapImage(nullptr);

    const QRectF empty(QRect(QPoint(0, 0), QSize(0, 0)));
    selectionRect = empty;
    transformedSelectionRect = empty;
    tempTransformedSelectionRect = empty;
    // Without tracking, Qt sends move events only while a button is held, and the tools would see
    // no hovering.
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::MinimumExpanding);
    // The limit is in kilobytes. A composed picture of 1920 x 1080 takes 8100 of them at four
    // bytes a pixel, so about seven such frames fit; an evicted one is composed again by
    // showFramePicture().
    QPixmapCache::setCacheLimit(61440);
    updateAllPending = false;
}

// Deletes what the canvas holds by plain pointer. The members held by smart pointers go after this
// body, and a key copy still being made is waited for there.
ScribbleArea::~ScribbleArea()
{
    qDeleteAll(toolHash);
    delete strokeManager;
    delete bufferImage;
}

// Loads the stored display switches into the members. A value that was never stored reads as 0 or
// as an empty text, and the comparisons are arranged around that: curves come out fully opaque,
// antialiasing on and shadows off.
void ScribbleArea::readDisplaySettings()
{
    QSettings settings(QStringLiteral("Tarvik"), QStringLiteral("Tarvik"));
    followContourEnabled = false;
    // The setting holds transparency, not opacity: a stored 30 gives 0.7. setCurveOpacity() writes
    // it the same way round.
    curveOpacity = (100 - settings.value(QStringLiteral("curveOpacity")).toInt()) / 100.0;
    int smoothing = settings.value(QStringLiteral("curveSmoothing")).toInt();
    // 0 is what a missing value reads as, so it is replaced by 20, the factor 1.0, and written
    // back for other readers of the setting.
    if (smoothing == 0) {
        smoothing = 20;
        settings.setValue(QStringLiteral("curveSmoothing"), smoothing);
    }
    curveSmoothing = smoothing / 20.0;
    if (settings.value(QStringLiteral("highResPosition")).toString() == QLatin1String("true"))
        strokeManager->useHighResPosition(true);
    antialiasingEnabled = settings.value(QStringLiteral("antialiasing")).toString() != QLatin1String("false");
    shadowsEnabled = settings.value(QStringLiteral("shadows")).toString() == QLatin1String("true");
    gradientsMode = readGradientsSetting();
}

// Gives 2 when nothing is stored. The modes F1 to F3 set are never written, so this is also the
// mode to return to when such a key is released.
int ScribbleArea::readGradientsSetting() const
{
    QSettings settings(QStringLiteral("Tarvik"), QStringLiteral("Tarvik"));
    const QString stored = settings.value(QStringLiteral("gradients")).toString();
    return stored.isEmpty() ? 2 : stored.toInt();
}

// --- Tools ---------------------------------------------------------------

void ScribbleArea::setCurrentTool(ToolType type)
{
    // Leaving a tool finishes what it had open: a stroke is ended, a moved selection is committed,
    // a polyline in the making goes through escape(), which clears the tools. Choosing the tool
    // that is already active skips all of this and only sets the cursor again.
    if (activeTool && activeTool->type() != type) {
        plainDebug() << "Set Current Tool" << BaseTool::TypeName(type);
        // A stroke in progress ends as its release would end it.
        if (auto* stroke = qobject_cast<StrokeTool*>(activeTool))
            stroke->interruptStroke();
        if (activeTool->type() == MOVE) {
            // The commit has to come before deselectAll(), which resets the rectangles and the
            // transformation the commit reads.
            paintTransformedSelection();
            deselectAll();
        } else if (activeTool->type() == POLYLINE) {
            escape();
        }
    }
    activeTool = getTool(type);
    if (activeTool)
        setCursor(activeTool->cursor());
}

// Only announces a tool by its signal and leaves activeTool alone; setPrevTool() therefore calls
// setCurrentTool() as well.
void ScribbleArea::switchTool(ToolType type)
{
    switch (type) {
    case PENCIL: emit pencilOn(); break;
    case ERASER: emit eraserOn(); break;
    case SELECT: emit selectOn(); break;
    case MOVE: emit moveOn(); break;
    case HAND: emit handOn(); break;
    case SMUDGE: emit smudgeOn(); break;
    case PEN: emit penOn(); break;
    case POLYLINE: emit polylineOn(); break;
    case BUCKET: emit bucketOn(); break;
    case EYEDROPPER: emit eyedropperOn(); break;
    case BRUSH: emit brushOn(); break;
    }
}

void ScribbleArea::setPrevTool()
{
    // Back to the hand from the hand: asking for it again would reset the view.
    if (prevToolType == HAND && activeTool && activeTool->type() == HAND)
        return;
    // The tool is set before it is announced, so a receiver that sets the same type again finds it
    // active and does not run the leaving steps a second time.
    setCurrentTool(prevToolType);
    switchTool(prevToolType);
}

// --- Tool properties -----------------------------------------------------

namespace {

// The tool a property change of the current tool lands in: the polyline
// draws with the pen's properties.
ToolType propertyOwner(ToolType current)
{
    return current == POLYLINE ? PEN : current;
}

}

// Pencil, eraser, pen and brush have a stored width. For another tool `key` stays empty and
// neither a tool nor the settings change, though the view and the cursor are still refreshed. With
// the polyline active it is the pen that changes.
void ScribbleArea::setWidth(qreal width)
{
    if (!activeTool)
        return;
    const ToolType owner = propertyOwner(activeTool->type());
    QString key;
    switch (owner) {
    case PENCIL: key = QStringLiteral("pencilWidth"); break;
    case ERASER: key = QStringLiteral("eraserWidth"); break;
    case PEN: key = QStringLiteral("penWidth"); break;
    case BRUSH: key = QStringLiteral("brushWidth"); break;
    default: break;
    }
    if (!key.isEmpty()) {
        getTool(owner)->properties.width = width;
        QSettings settings(QStringLiteral("Tarvik"), QStringLiteral("Tarvik"));
        settings.setValue(key, width);
    }
    updateAllFrames();
    setCursor(activeTool->cursor());
}

// Pencil, pen and brush take a feather. For the rest, the eraser among them, only the refresh and
// the cursor are done.
void ScribbleArea::setFeather(qreal feather)
{
    if (!activeTool)
        return;
    const ToolType owner = propertyOwner(activeTool->type());
    if (owner == PENCIL || owner == PEN || owner == BRUSH) {
        getTool(owner)->properties.feather = feather;
        // Nothing reads a pen feather back, so only the pencil's and brush's are kept.
        if (owner != PEN) {
            QSettings settings(QStringLiteral("Tarvik"), QStringLiteral("Tarvik"));
            settings.setValue(owner == PENCIL ? QStringLiteral("pencilFeather")
                                              : QStringLiteral("brushFeather"),
                              feather);
        }
    }
    updateAllFrames();
    setCursor(activeTool->cursor());
}

// The flag lives in two places: as a property of the pencil or pen, and in invisibleEnabled, which
// the polyline's preview and its final curve read. Both have to be set here or a polyline would
// disagree with the pen.
void ScribbleArea::setInvisibility(bool invisible)
{
    if (!activeTool)
        return;
    const ToolType owner = propertyOwner(activeTool->type());
    if (owner == PENCIL || owner == PEN)
        getTool(owner)->properties.invisibility = invisible ? 1 : 0;
    invisibleEnabled = invisible;
    updateAllFrames();
}

// pressureEnabled follows the last call even when the active tool has no pressure property of its
// own.
void ScribbleArea::setPressure(bool pressure)
{
    if (!activeTool)
        return;
    const ToolType owner = propertyOwner(activeTool->type());
    if (owner == PENCIL || owner == PEN || owner == BRUSH)
        getTool(owner)->properties.pressure = pressure ? 1 : 0;
    pressureEnabled = pressure;
    updateAllFrames();
}

// Nothing needs a repaint: the property is read when a stroke is committed, where
// paintBitmapBuffer() picks a composition mode that keeps the key's alpha.
void ScribbleArea::setPreserveAlpha(bool preserveAlpha)
{
    if (!activeTool)
        return;
    const ToolType owner = propertyOwner(activeTool->type());
    if (owner == PENCIL || owner == PEN || owner == BRUSH)
        getTool(owner)->properties.preserveAlpha = preserveAlpha ? 1 : 0;
}

// Read for every dab by drawBrush(), and by strokeTargetLayer(), where it can send a brush stroke
// to the layer below. It should therefore not change between the start of a stroke and its commit.
void ScribbleArea::setFollowContour(bool followContour)
{
    followContourEnabled = followContour;
}

// Gives a palette number to the tools it concerns: with the eyedropper to pencil, pen and brush
// together, with the polyline to the pen, with the bucket to the bucket itself. Tools such as move
// or select leave the list empty, and only the editor's current colour follows the palette.
void ScribbleArea::setColour(int colourNumber)
{
    if (!activeTool)
        return;
    const ToolType current = activeTool->type();
    QList<ToolType> owners;
    if (current == EYEDROPPER)
        owners = {PENCIL, PEN, BRUSH};
    else if (current == PENCIL || current == PEN || current == POLYLINE || current == BRUSH
             || current == BUCKET)
        owners = {propertyOwner(current)};
    for (ToolType owner : owners)
        getTool(owner)->properties.colourNumber = colourNumber;
    if (editor->object)
        editor->currentColour = editor->object->getColour(colourNumber).colour;
    updateFrame();
}

// Changes the drawing colour alone; the tools keep the palette numbers they have.
void ScribbleArea::setColour(QColor colour)
{
    editor->currentColour = colour;
}

void ScribbleArea::resetColours()
{
    getTool(PEN)->properties.colourNumber = 0;
    getTool(PENCIL)->properties.colourNumber = 0;
    getTool(BRUSH)->properties.colourNumber = 1;
}

// Sets the properties directly. Unlike setWidth() and setFeather() it neither writes the settings
// nor refreshes the view.
void ScribbleArea::resetTools()
{
    getTool(PEN)->properties.width = 2;
    getTool(PENCIL)->properties.width = 1;
    getTool(ERASER)->properties.width = 10;
    getTool(BRUSH)->properties.width = 15;
    getTool(BRUSH)->properties.feather = 200;
}

// --- Display switches ----------------------------------------------------

void ScribbleArea::setCurveOpacity(int percent)
{
    // The setting takes the inverse: 70 percent makes 0.7 here and is stored as 30, which
    // readDisplaySettings() turns back into 0.7.
    curveOpacity = percent / 100.0;
    QSettings settings(QStringLiteral("Tarvik"), QStringLiteral("Tarvik"));
    settings.setValue(QStringLiteral("curveOpacity"), 100 - percent);
    updateAllVectorLayers();
}

void ScribbleArea::setCurveSmoothing(int value)
{
    curveSmoothing = value / 20.0;
    QSettings settings(QStringLiteral("Tarvik"), QStringLiteral("Tarvik"));
    settings.setValue(QStringLiteral("curveSmoothing"), value);
}

void ScribbleArea::setHighResPosition(int on)
{
    strokeManager->useHighResPosition(on != 0);
    QSettings settings(QStringLiteral("Tarvik"), QStringLiteral("Tarvik"));
    settings.setValue(QStringLiteral("highResPosition"), onOff(on != 0));
}

void ScribbleArea::setAntialiasing(int on)
{
    antialiasingEnabled = on != 0;
    QSettings settings(QStringLiteral("Tarvik"), QStringLiteral("Tarvik"));
    settings.setValue(QStringLiteral("antialiasing"), onOff(antialiasingEnabled));
    updateAllVectorLayers();
}

// A mode of 1 or more is applied and stored. A lower one rereads the stored mode, which is how
// keyReleaseEvent() undoes the temporary modes, by passing -1.
void ScribbleArea::setGradients(int mode)
{
    if (mode >= 1) {
        gradientsMode = mode;
        QSettings settings(QStringLiteral("Tarvik"), QStringLiteral("Tarvik"));
        settings.setValue(QStringLiteral("gradients"), mode);
    } else {
        gradientsMode = readGradientsSetting();
    }
    updateAllVectorLayers();
}

void ScribbleArea::setShadows(int on)
{
    shadowsEnabled = on != 0;
    QSettings settings(QStringLiteral("Tarvik"), QStringLiteral("Tarvik"));
    settings.setValue(QStringLiteral("shadows"), onOff(shadowsEnabled));
    update();
}

void ScribbleArea::setToolCursors(int on)
{
    tarvikSettings()->setValue(QStringLiteral("toolCursors"), on != 0);
}

void ScribbleArea::setStyle(int style)
{
    QSettings settings(QStringLiteral("Tarvik"), QStringLiteral("Tarvik"));
    settings.setValue(QStringLiteral("style"), style != 0 ? QStringLiteral("aqua") : QStringLiteral("default"));
    update();
}

void ScribbleArea::setBackground(int number)
{
    // Numbers count from 1, so 3 picks the third name, grey. A number outside 1 to 5 keeps the
    // brush and only refreshes.
    static const char* const names[] = {"checkerboard", "white", "grey", "dots", "weave"};
    if (number >= 1 && number <= 5)
        setBackgroundBrush(QLatin1String(names[number - 1]));
    updateAllFrames();
}

void ScribbleArea::setBackgroundBrush(QString name)
{
    backgroundBrush = getBackgroundBrush(name);
    QSettings settings(QStringLiteral("Tarvik"), QStringLiteral("Tarvik"));
    settings.setValue(QStringLiteral("background"), name);
}

// Turns a name into a brush; a name that matches nothing gives plain white. Textures repeat by
// themselves, so one tile is enough.
QBrush ScribbleArea::getBackgroundBrush(QString name)
{
    QBrush brush(Qt::white);
    if (name == QLatin1String("white")) {
        brush = QBrush(Qt::white);
    } else if (name == QLatin1String("grey")) {
        brush = QBrush(Qt::lightGray);
    } else if (name == QLatin1String("checkerboard")) {
        QPixmap pattern(16, 16);
        pattern.fill(QColor(255, 255, 255));
        QPainter painter(&pattern);
        // Two grey squares on the diagonal of the white tile: repeated every 16 pixels they make a
        // checkerboard of 8-pixel squares.
        painter.fillRect(QRect(0, 0, 8, 8), QColor(220, 220, 220));
        painter.fillRect(QRect(8, 8, 8, 8), QColor(220, 220, 220));
        painter.end();
        brush.setTexture(pattern);
    } else if (name == QLatin1String("dots")) {
        brush.setTexture(QPixmap(QStringLiteral(":background/dots.png")));
    } else if (name == QLatin1String("weave")) {
        brush.setTexture(QPixmap(QStringLiteral(":background/weave.jpg")));
    } else if (name == QLatin1String("grid")) {
        brush.setTextureImage(QImage(QStringLiteral(":background/grid.jpg")));
    }
    return brush;
}

// --- View ----------------------------------------------------------------

qreal ScribbleArea::getViewScale() const
{
    return viewScale(myView);
}

qreal ScribbleArea::getTempViewScale() const
{
    return viewScale(tempView);
}

// On a camera layer the view belongs to the camera at the current frame, elsewhere it is the
// user's own myView. Centring, zoom and rotation are not in it; setView() appends them as
// centralView.
QTransform ScribbleArea::getView() const
{
    Layer* layer = editor->getCurrentLayer();
    if (!layer)
        return QTransform();
    if (layer->type == Layer::CAMERA)
        return static_cast<LayerCamera*>(layer)->getViewAtFrame(editor->currentFrame);
    return myView;
}

// Centred on the origin, as views are before centralView is applied: a widget of 800 x 600 gives
// (-400, -300, 800, 600). A camera layer answers with its own rectangle instead.
QRectF ScribbleArea::getViewRect() const
{
    Layer* layer = editor->getCurrentLayer();
    if (layer && layer->type == Layer::CAMERA)
        return QRectF(static_cast<LayerCamera*>(layer)->getViewRect());
    return QRectF(-(width() / 2), -(height() / 2), width(), height());
}

QPointF ScribbleArea::getCentralPoint() const
{
    return QPointF(tempView.inverted().map(QPoint(width() / 2, height() / 2)));
}

// Inverts tempView, so the answer fits the screen only if setView() has run since the view last
// changed.
QPointF ScribbleArea::pixelToPoint(QPointF pixel) const
{
    return tempView.inverted().map(pixel);
}

void ScribbleArea::setView()
{
    setView(getView());
}

void ScribbleArea::setView(QTransform view)
{
    // Qt applies the left factor first: the document goes through the view, then through
    // centralView. With an identity view on a freshly centred 800 x 600 widget, the document's
    // origin lands at pixel (400, 300).
    tempView = view * centralView;
    if (!editor->object)
        return;
    // Handing a layer the view it has would mark all its rasters for drawing.
    for (LayerVector* layer : vectorLayers()) {
        if (layer->view != tempView)
            layer->setView(tempView);
    }
}

void ScribbleArea::recentre()
{
    // Replaces centralView outright, so zoom and rotation made with the calls below are gone
    // afterwards. Each resize comes through here too.
    centralView = QTransform::fromTranslate(width() * 0.5, height() * 0.5);
    updateAllFrames();
}

void ScribbleArea::zoom()
{
    // scale() acts before the shift already in the matrix, so the point at the widget's centre
    // stays where it is. The steps of zoom() and zoom1() are not inverses: 1.2 x 0.8 leaves 0.96.
    centralView.scale(1.2, 1.2);
    updateAllFrames();
}

void ScribbleArea::zoom1()
{
    centralView.scale(0.8, 0.8);
    updateAllFrames();
}

void ScribbleArea::rotatecw()
{
    centralView.rotate(20);
    updateAllFrames();
}

void ScribbleArea::rotateacw()
{
    centralView.rotate(-20);
    updateAllFrames();
}

void ScribbleArea::resetView()
{
    editor->resetMirror();
    // The user's view is cleared first, because recentre() hands the resulting view on to the
    // layers and refreshes.
    myView.reset();
    recentre();
}

void ScribbleArea::toggleMirror()
{
    // The flip is multiplied on after myView, so it mirrors the picture as it is seen, about the
    // view's centre rather than the document's origin. Doing it twice restores the view.
    myView = myView * QTransform(-1, 0, 0, 1, 0, 0);
    updateAllFrames();
}

void ScribbleArea::toggleMirrorV()
{
    myView = myView * QTransform(1, 0, 0, -1, 0, 0);
    updateAllFrames();
}

// Tells whether the current layer can be worked on at the current frame: a bitmap or vector layer
// needs a key image there, other layers only have to exist. Handlers return early on false, and
// code behind such a check, as in endPolyline(), uses the key without testing it again.
bool ScribbleArea::areLayersSane() const
{
    Layer* layer = editor->getCurrentLayer();
    if (!layer)
        return false;
    if (layer->type == Layer::VECTOR)
        return static_cast<LayerVector*>(layer)->getLastVectorImageAtFrame(editor->currentFrame, 0);
    if (layer->type == Layer::BITMAP)
        return static_cast<LayerBitmap*>(layer)->getLastBitmapImageAtFrame(editor->currentFrame, 0);
    return true;
}

bool ScribbleArea::isLayerPaintable() const
{
    if (!areLayersSane())
        return false;
    // The call above has already made sure that there is a current layer.
    const int type = editor->getCurrentLayer()->type;
    return type == Layer::BITMAP || type == Layer::VECTOR;
}

// Gives an empty list when the editor has no document, so that callers can loop over it without a
// check of their own.
QList<LayerVector*> ScribbleArea::vectorLayers() const
{
    QList<LayerVector*> layers;
    if (editor->object) {
        for (Layer* layer : qAsConst(editor->object->layers)) {
            if (layer->type == Layer::VECTOR)
                layers << static_cast<LayerVector*>(layer);
        }
    }
    return layers;
}

QRectF ScribbleArea::visibleArea() const
{
    // Takes in two pixels beyond the left and top edges and one beyond the right and bottom, so
    // that no rim stays unpainted. mapRect() returns a bounding box, which under a rotated view is
    // larger than what the widget shows.
    return tempView.inverted().mapRect(QRectF(QRect(-2, -2, width() + 3, height() + 3)));
}

// --- Refresh and modification ---------------------------------------------

void ScribbleArea::updateFrame()
{
    updateFrame(editor->currentFrame);
}

// Drops one cached picture. Frames between two keys share the picture of the key before them: with
// keys at 5 and 10, an update of frame 7 removes the entry of key 5.
void ScribbleArea::updateFrame(int frame)
{
    setView();
    // A frame before every key has no cached picture to drop.
    const int keyFrame = editor->getLastFrameAtFrame(frame);
    if (keyFrame != -1)
        QPixmapCache::remove(frameCacheKey(keyFrame));
    // Lets paintEvent() go through the frame cache again after a committed stroke switched that
    // off.
    useFrameCache = true;
    update();
}

// For changes that make all pictures stale, such as a new view or display switch. QPixmapCache
// belongs to the whole application, so the clearing reaches beyond this widget's entries.
void ScribbleArea::updateAllFrames()
{
    setView();
    QPixmapCache::clear();
    useFrameCache = true;
    update();
    updateAllPending = false;
}

void ScribbleArea::updateAllVectorLayersAtCurrentFrame()
{
    updateAllVectorLayersAt(editor->currentFrame);
}

// Marks just the vector keys shown at `frame`, which costs far less redrawing than
// updateAllVectorLayers() when only the visible picture has to follow a switch.
void ScribbleArea::updateAllVectorLayersAt(int frame)
{
    for (LayerVector* layer : vectorLayers()) {
        if (VectorImage* image = layer->getLastVectorImageAtFrame(frame, 0))
            image->setModified(true);
    }
    updateFrame(editor->currentFrame);
}

// Marks whole layers, for switches that change how curves look on all frames.
void ScribbleArea::updateAllVectorLayers()
{
    for (LayerVector* layer : vectorLayers())
        layer->setModified(true);
    updateAllFrames();
}

void ScribbleArea::setModified(int layerNumber, int frameNumber)
{
    // Only bitmap and vector layers are cast to LayerImage to flag the key. The signal and the
    // refresh follow for other layers as well, so a caller that changed nothing must not come
    // here.
    Layer* layer = editor->object ? editor->object->getLayer(layerNumber) : nullptr;
    if (layer && (layer->type == Layer::VECTOR || layer->type == Layer::BITMAP))
        static_cast<LayerImage*>(layer)->setModified(frameNumber, true);
    emit modification(layerNumber);
    updateAllFrames();
}

// --- Commands --------------------------------------------------------------

void ScribbleArea::escape()
{
    deselectAll();
}

void ScribbleArea::deleteSelection()
{
    if (!selectionActive)
        return;
    // The undo record is taken before the change; afterwards it would hold the frame with the
    // selection already gone.
    editor->backup(tr("DeleteSel"));
    Layer* layer = editor->getCurrentLayer();
    if (!layer)
        return;
    // Hovered curves are remembered by number, and the numbers no longer fit once curves are
    // removed.
    closestCurves.clear();
    if (layer->type == Layer::VECTOR) {
        if (VectorImage* image = static_cast<LayerVector*>(layer)->getLastVectorImageAtFrame(editor->currentFrame, 0))
            image->deleteSelection();
    } else if (layer->type == Layer::BITMAP) {
        if (BitmapImage* image = static_cast<LayerBitmap*>(layer)->getLastBitmapImageAtFrame(editor->currentFrame, 0))
            image->clear(selectionRect);
    }
    updateAllFrames();
}

void ScribbleArea::clearImage()
{
    // Recorded before the clearing, so that undo brings the picture back.
    editor->backup(tr("ClearImg"));
    Layer* layer = editor->getCurrentLayer();
    if (!layer)
        return;
    if (layer->type == Layer::VECTOR) {
        if (VectorImage* image = static_cast<LayerVector*>(layer)->getLastVectorImageAtFrame(editor->currentFrame, 0))
            image->clear();
        // Both lists refer to curves by number, and the frame has just lost its curves.
        closestCurves.clear();
        closestVertices.clear();
    } else if (layer->type == Layer::BITMAP) {
        if (BitmapImage* image = static_cast<LayerBitmap*>(layer)->getLastBitmapImageAtFrame(editor->currentFrame, 0))
            image->clear();
    }
    setModified(editor->currentLayer, editor->currentFrame);
}

void ScribbleArea::toggleThinLines()
{
    thinLinesEnabled = !thinLinesEnabled;
    emit thinLinesChanged(thinLinesEnabled);
    updateAllFrames();
}

void ScribbleArea::toggleOutlines()
{
    outlinesEnabled = !outlinesEnabled;
    emit outlinesChanged(outlinesEnabled);
    updateAllFrames();
}

void ScribbleArea::toggleShowAllLayers()
{
    // Goes round 0, 1, 2: the current layer alone, the others at 40 percent, all at full strength.
    // planComposition() reads it.
    showAllLayersMode = (showAllLayersMode + 1) % 3;
    updateAllFrames();
}

void ScribbleArea::toggleOnionPrev(bool enabled)
{
    onionPrevEnabled = enabled;
    updateAllFrames();
    emit onionPrevChanged(enabled);
}

void ScribbleArea::toggleOnionNext(bool enabled)
{
    onionNextEnabled = enabled;
    updateAllFrames();
    emit onionNextChanged(enabled);
}

// --- Selection -------------------------------------------------------------

void ScribbleArea::setSelection(QRectF rect, bool active)
{
    // The three rectangles start out equal, which means that nothing is pending. selectionRect
    // stays where the content was taken from, tempTransformedSelectionRect follows the pointer and
    // is what gets shown, and transformedSelectionRect is what a bitmap commit uses. Changing one
    // alone turns the selection into a pending move.
    selectionRect = rect;
    transformedSelectionRect = rect;
    tempTransformedSelectionRect = rect;
    selectionActive = active;
    displaySelectionProperties();
}

// Shows the properties of the picked stroke in the editor, for the move tool on a vector layer
// only. With both a curve and an area selected, the area's colour number is set last and stays.
void ScribbleArea::displaySelectionProperties()
{
    Layer* layer = editor->getCurrentLayer();
    if (!layer || layer->type != Layer::VECTOR || !activeTool || activeTool->type() != MOVE)
        return;
    VectorImage* image = static_cast<LayerVector*>(layer)->getLastVectorImageAtFrame(editor->currentFrame, 0);
    if (!image)
        return;
    const int curveNumber = image->getFirstSelectedCurve();
    if (curveNumber != -1) {
        const BezierCurve& curve = image->curves.at(curveNumber);
        editor->setWidth(curve.getWidth());
        editor->setFeather(curve.getFeather());
        editor->setInvisibility(curve.isInvisible() ? 1 : 0);
        editor->setPressure(curve.getVariableWidth() ? 1 : 0);
        editor->selectVectorColourNumber(curve.getColourNumber());
    }
    const int areaNumber = image->getFirstSelectedArea();
    if (areaNumber != -1)
        editor->selectVectorColourNumber(image->areas.at(areaNumber).colourNumber);
}

// Rebuilds the rectangle of a vector selection from the frame itself. On a bitmap layer the
// rectangle exists only in this class, so it is left as it is and just the transformation is
// reset.
void ScribbleArea::calculateSelectionRect()
{
    selectionTransformation.reset();
    Layer* layer = editor->getCurrentLayer();
    if (!layer || layer->type != Layer::VECTOR)
        return;
    if (VectorImage* image = static_cast<LayerVector*>(layer)->getLastVectorImageAtFrame(editor->currentFrame, 0)) {
        image->calculateSelectionRect();
        setSelection(image->getSelectionRect(), true);
        // Every undo comes here: a frame with nothing selected must not leave
        // a selection behind that takes the arrow keys and Return.
        if (!selectionHoldsAnything())
            selectionActive = false;
    }
}

// Decides what a drag of the selection moves: the whole of it, or a corner that lies less than 6
// units from `point`. For a selection from (0, 0) to (100, 50), the point (100, 47) is 3 units
// from the bottom right corner and takes that one.
void ScribbleArea::grabSelectionCorner(QPointF point)
{
    moveMode = WHOLE;
    const QRectF& rect = transformedSelectionRect;
    const std::pair<QPointF, MoveMode> corners[] = {{rect.topLeft(), TOP_LEFT},
                                                    {rect.topRight(), TOP_RIGHT},
                                                    {rect.bottomLeft(), BOTTOM_LEFT},
                                                    {rect.bottomRight(), BOTTOM_RIGHT}};
    // A later corner wins: on a selection smaller than the reach every
    // corner matches and the bottom-right one is taken.
    for (const auto& corner : corners) {
        if (BezierCurve::mLength(point - corner.first) < 6.0)
            moveMode = corner.second;
    }
}

// On a bitmap layer a rectangle with both sides different from 0 counts, also one drawn backwards
// with negative sides. On a vector layer a selected area or a curve with at least one selected
// part is needed, whatever the rectangle says.
bool ScribbleArea::selectionHoldsAnything() const
{
    Layer* layer = editor->getCurrentLayer();
    if (!layer)
        return false;
    if (layer->type == Layer::BITMAP)
        return selectionRect.width() != 0 && selectionRect.height() != 0;
    if (layer->type != Layer::VECTOR)
        return false;
    const VectorImage* image = static_cast<LayerVector*>(layer)->getLastVectorImageAtFrame(editor->currentFrame, 0);
    if (!image)
        return false;
    if (image->getFirstSelectedArea() != -1)
        return true;
    for (const BezierCurve& curve : image->curves) {
        if (curve.isPartlySelected())
            return true;
    }
    return false;
}

// Builds the matrix that maps selectionRect onto tempTransformedSelectionRect. Qt applies the last
// call first: the old centre goes to the origin, is scaled there, then moves to the new centre.
// From (0, 0, 10, 10) to (20, 0, 20, 10) the factors are 2 and 1, and x = 10 becomes (10 - 5) x 2
// + 30 = 40, the new right edge.
void ScribbleArea::calculateSelectionTransformation()
{
    // A straight vertical stroke has a selection of width 0; the factor 1 avoids the division and
    // leaves it unscaled. A corner dragged past the opposite one gives a negative factor, which
    // mirrors the content. The same holds for the height below.
    const qreal scaleX = selectionRect.width() == 0
                             ? 1.0
                             : tempTransformedSelectionRect.width() / selectionRect.width();
    const qreal scaleY = selectionRect.height() == 0
                             ? 1.0
                             : tempTransformedSelectionRect.height() / selectionRect.height();
    selectionTransformation.reset();
    selectionTransformation.translate(
        (tempTransformedSelectionRect.left() + tempTransformedSelectionRect.right()) * 0.5,
        (tempTransformedSelectionRect.top() + tempTransformedSelectionRect.bottom()) * 0.5);
    selectionTransformation.scale(scaleX, scaleY);
    selectionTransformation.translate(-(selectionRect.left() + selectionRect.right()) * 0.5,
                                      -(selectionRect.top() + selectionRect.bottom()) * 0.5);
}

// Makes a pending move or scaling permanent: pixels are moved within a bitmap key, curves are
// transformed in a vector frame. It does not end the selection, so callers follow it with
// deselectAll().
void ScribbleArea::paintTransformedSelection()
{
    Layer* layer = editor->getCurrentLayer();
    // A selection left from another layer changes nothing on a camera or
    // sound layer, and marks nothing modified there.
    if (!layer || !selectionActive || (layer->type != Layer::BITMAP && layer->type != Layer::VECTOR))
        return;
    if (layer->type == Layer::BITMAP && transformedSelectionRect != selectionRect) {
        BitmapImage* image = static_cast<LayerBitmap*>(layer)->getLastBitmapImageAtFrame(editor->currentFrame, 0);
        if (!image) {
            plainDebug() << "NULL image pointer!" << editor->currentLayer << editor->currentFrame;
            return;
        }
        // Only a change of size needs resampling. A shift between whole-pixel rectangles can keep
        // the pixels sharp.
        const bool smooth = selectionRect.width() != transformedSelectionRect.width()
                            || selectionRect.height() != transformedSelectionRect.height();
        image->moveArea(qt4Rect(selectionRect), qt4Rect(transformedSelectionRect), smooth);
    } else if (layer->type == Layer::VECTOR) {
        // The frame gets the pending transformation at the next paint; a
        // commit before that paint (Return right after a drag) needs it now.
        if (VectorImage* image = static_cast<LayerVector*>(layer)->getLastVectorImageAtFrame(editor->currentFrame, 0)) {
            image->setSelectionTransformation(selectionTransformation);
            image->applySelectionTransformation();
        }
        // The frame now contains the result. Left in place, the transformation would be handed to
        // the frame again by the next composition and shift the curves twice.
        selectionTransformation.reset();
    }
    setModified(editor->currentLayer, editor->currentFrame);
}

void ScribbleArea::selectAll()
{
    dragOffset = QPointF(0, 0);
    Layer* layer = editor->getCurrentLayer();
    if (!layer)
        return;
    if (layer->type == Layer::BITMAP) {
        // On a bitmap layer everything means what the widget shows, with a small margin, mapped
        // back into document units; pixels of the key outside the view are not selected.
        const QRect widgetArea(-2, -2, width() + 3, height() + 3);
        setSelection(QRectF(tempView.inverted().mapRect(widgetArea)), true);
    } else if (layer->type == Layer::VECTOR) {
        if (VectorImage* image = static_cast<LayerVector*>(layer)->getLastVectorImageAtFrame(editor->currentFrame, 0)) {
            image->selectAll();
            setSelection(image->getSelectionRect(), true);
        }
    }
    updateFrame();
}

void ScribbleArea::deselectAll()
{
    // Puts all selection state back to rest together: rectangles, transformation, buffer and the
    // tools' own data. A move that was not committed is dropped, so paintTransformedSelection()
    // must run first where it is to be kept.
    dragOffset = QPointF(0, 0);
    selectionTransformation.reset();
    selectionRect = restSelection;
    transformedSelectionRect = restSelection;
    tempTransformedSelectionRect = restSelection;
    Layer* layer = editor->getCurrentLayer();
    if (!layer)
        return;
    if (layer->type == Layer::VECTOR) {
        if (VectorImage* image = static_cast<LayerVector*>(layer)->getLastVectorImageAtFrame(editor->currentFrame, 0))
            image->deselectAll();
        if (activeTool && activeTool->type() == MOVE) {
            editor->setWidth(-1);
            // Shown with a picked stroke's feather: the move tool has none.
            editor->setFeather(-1);
            editor->setInvisibility(-1);
            editor->setPressure(-1);
        }
    }
    selectionActive = false;
    bufferImage->clear();
    vectorSelection.clear();
    for (BaseTool* tool : getTools())
        tool->clear();
    updateFrame();
}

// --- Polyline --------------------------------------------------------------

namespace {

// The clicked points joined smoothly, then straight on to the pointer.
QPainterPath polylinePath(const QList<QPointF>& points, QPointF pointer)
{
    QPainterPath path = BezierCurve(points).getSimplePath();
    path.lineTo(pointer);
    return path;
}

}

void ScribbleArea::drawPolyline(QList<QPointF> points, QPointF pointer)
{
    if (!areLayersSane() || points.isEmpty())
        return;
    // The preview uses the pen's width, since the polyline has no properties of its own. The
    // scaled width further down is needed for the buffer of a vector layer and for the repaint
    // margin.
    const qreal penWidth = getTool(PEN)->properties.width;
    QPen pen(QBrush(editor->currentColour), penWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    QPainterPath path = polylinePath(points, pointer);
    qreal widthOnScreen = penWidth * getTempViewScale();
    // The buffer holds widget pixels on vector layers, document units elsewhere.
    if (editor->getCurrentLayer()->type == Layer::VECTOR) {
        path = tempView.map(path);
        if (invisibleEnabled) {
            // Width 0 is Qt's cosmetic pen, one pixel at any scale. The dots show a line that will
            // itself be invisible.
            pen.setWidth(0);
            pen.setStyle(Qt::DotLine);
            widthOnScreen = 1;
        } else {
            pen.setWidth(int(widthOnScreen));
        }
    }
    // The margin covers the pen, however wide; the area of the preview shown
    // before is repainted too, or a shorter line would leave it on screen.
    const int margin = 10 + qCeil(widthOnScreen / 2);
    const QRect area = tempView.mapRect(qt4Rect(polylinePath(points, pointer).boundingRect()))
                           .adjusted(-margin, -margin, margin, margin);
    // The preview is drawn anew for each pointer position, so the last one must go from the buffer
    // first.
    clearBitmapBuffer();
    drawPath(path, pen, Qt::NoBrush, QPainter::CompositionMode_SourceOver);
    update(area | polylineArea);
    polylineArea = area;
}

void ScribbleArea::endPolyline(QList<QPointF> points)
{
    if (!areLayersSane() || points.isEmpty())
        return;
    Layer* layer = editor->getCurrentLayer();
    const Properties pen = getTool(PEN)->properties;
    if (layer->type == Layer::VECTOR) {
        // On a vector layer the clicked points become one curve with the pen's colour number. An
        // invisible curve is stored with width 0, matching the dotted preview.
        BezierCurve curve(points);
        curve.setWidth(invisibleEnabled ? 0 : pen.width);
        curve.setColourNumber(pen.colourNumber);
        curve.setVariableWidth(false);
        curve.setInvisibility(invisibleEnabled);
        editor->currentVectorImage()->addCurve(curve, getTempViewScale());
    } else if (layer->type == Layer::BITMAP) {
        // Drawn once more with the last clicked point as the pointer, so that the loose line to
        // the real pointer is not in the buffer when it is pasted into the key.
        drawPolyline(points, points.last());
        editor->currentBitmapImage()->paste(bufferImage);
    }
    clearBitmapBuffer();
    // polylineArea is the only record of where the preview stood, so the repaint is asked for
    // before it is emptied.
    update(polylineArea);
    polylineArea = QRect();
    // A line ended on a camera or sound layer changes nothing.
    if (layer->type == Layer::VECTOR || layer->type == Layer::BITMAP)
        setModified(editor->currentLayer, editor->currentFrame);
}

// --- Selection drag ----------------------------------------------------------

namespace {

// The wholly selected strokes with the areas on them, and the rest. False
// when the selection cannot move as a whole: a stroke partly selected, or an
// area on strokes of both parts (it would stretch).
bool splitSelection(const VectorImage& frame, VectorImage& selection, VectorImage& rest)
{
    // place[i] is the position curve i gets within its own part. Areas refer to curves by number,
    // so their copies are renumbered through it. With three curves and only the middle one
    // selected, place is 0, 0, 1.
    QVector<int> place(frame.curves.size());
    QVector<bool> selected(frame.curves.size());
    for (int i = 0; i < frame.curves.size(); ++i) {
        const BezierCurve& curve = frame.curves.at(i);
        if (curve.isPartlySelected() && !curve.isSelected())
            return false;
        selected[i] = curve.isSelected();
        VectorImage& part = selected[i] ? selection : rest;
        place[i] = part.curves.size();
        part.curves.append(curve);
    }
    for (const BezierArea& area : frame.areas) {
        bool onSelection = false;
        bool onRest = false;
        BezierArea copy = area;
        for (VertexRef& ref : copy.vertex) {
            // A reference to a curve that does not exist cannot be renumbered. The split is given
            // up, and the key is then shown by its ordinary raster.
            if (ref.curveNumber < 0 || ref.curveNumber >= frame.curves.size())
                return false;
            (selected.at(ref.curveNumber) ? onSelection : onRest) = true;
            ref.curveNumber = place.at(ref.curveNumber);
        }
        if (onSelection && onRest)
            return false;
        (onSelection ? selection : rest).areas.append(copy);
    }
    return true;
}

}

// Frees the pictures of the drag. The next composition during a drag builds new ones, which is
// needed once the key's content has changed under the same address.
void ScribbleArea::endSelectionDrag()
{
    selectionDrag.reset();
}

// Returns the pictures a drag is shown with, splitting and drawing the key just once while key,
// view, size and settings stay the same. A step that shifts then costs no drawing of curves at
// all. Null means that the selection cannot be separated, and the caller falls back on the key's
// raster.
ScribbleArea::SelectionDrag* ScribbleArea::selectionDragPictures(VectorImage* key)
{
    SelectionDrag* drag = selectionDrag.get();
    if (!drag || drag->key != key || drag->view != tempView || drag->size != size()
        || drag->settings != renderSettings()) {
        selectionDrag.reset();
        auto fresh = std::make_unique<SelectionDrag>();
        VectorImage rest(key->object);
        fresh->selection = VectorImage(key->object);
        if (!splitSelection(*key, fresh->selection, rest))
            return nullptr;
        fresh->key = key;
        fresh->view = tempView;
        fresh->size = size();
        fresh->settings = renderSettings();
        drawInBands(rest, fresh->staying);
        drawInBands(fresh->selection, fresh->moving);
        selectionDrag = std::move(fresh);
        drag = selectionDrag.get();
    }
    // Shifts are left to the caller, who moves `moving` on screen. Scaling has to draw the
    // selection's curves again, but only when the transformation differs from the one last drawn.
    if (selectionTransformation.type() > QTransform::TxTranslate && drag->drawnWith != selectionTransformation) {
        drag->selection.setSelectionTransformation(selectionTransformation);
        drawInBands(drag->selection, drag->transformed);
        drag->drawnWith = selectionTransformation;
    }
    return drag;
}

// --- Rendering -------------------------------------------------------------

// One composition: what each band of the picture paints, planned on the GUI
// thread so that the bands can be painted on worker threads.
struct ScribbleArea::Composition
{
    struct Item
    {
        // A bitmap key in canvas units (through the view), or a vector raster
        // in widget pixels.
        const BitmapImage* bitmap = nullptr;
        // Not owned: it points into a layer or into the drag's pictures. For a layer's raster it
        // is filled in at the end of the planning, once the raster is current.
        const QImage* raster = nullptr;
        // With the index below, names a layer's raster that may still have to be drawn. Null for
        // items that bring their picture with them.
        LayerVector* vectorLayer = nullptr;
        int rasterIndex = -1;
        qreal opacity = 1.0;
        // Clipped to the background area minus the selection (a pending move).
        bool outsideSelection = false;
        // The selected pixels of a pending move: `source` (document units,
        // within the key) drawn through `placement` to where the commit puts
        // them, without copying them out of the key. For a raster, a shift
        // in widget pixels.
        bool moved = false;
        // Asks for smooth sampling even where the view needs none.
        bool scaled = false;
        QRect source;
        QTransform placement;
    };

    QTransform view;
    QBrush background;
    QRectF backgroundArea;
    bool smooth = false;
    // One region is enough for the plan, since only the current layer can have a pending move.
    QRegion outsideSelection;
    std::vector<Item> items;
};

namespace {

using Composition = ScribbleArea::Composition;

// Paints the planned composition within `clip` (the painter's logical
// coordinates are widget pixels).
void paintComposition(QPainter& painter, const Composition& plan, const QRect& clip)
{
    // Set while the painter still counts in widget pixels. After the world transform the same
    // rectangle would be read in document units and would cut elsewhere.
    painter.setClipRect(clip);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, plan.smooth);
    painter.setWorldTransform(plan.view);
    painter.setWorldMatrixEnabled(true);
    painter.setPen(Qt::NoPen);
    painter.setBrush(plan.background);
    // The picture still holds its previous composition, so the background has to cover the band
    // before layers are blended over it.
    painter.drawRect(plan.backgroundArea);
    for (const Composition::Item& item : plan.items) {
        painter.setOpacity(item.opacity);
        if (item.raster && !item.placement.isIdentity()) {
            // The moving part of a dragged vector selection, shifted on screen.
            painter.save();
            painter.setWorldTransform(item.placement);
            painter.setWorldMatrixEnabled(true);
            // A shift by whole pixels can copy them as they are, while one of 3.5 pixels has to
            // interpolate. Smoothing a whole shift would gain nothing.
            const bool wholePixels = item.placement.dx() == std::round(item.placement.dx())
                                     && item.placement.dy() == std::round(item.placement.dy());
            painter.setRenderHint(QPainter::SmoothPixmapTransform, !wholePixels);
            painter.drawImage(QPoint(0, 0), *item.raster);
            painter.restore();
        } else if (item.raster) {
            // A raster was drawn through the view already, so the world transform is switched off
            // for it; applying it would move and scale the picture twice.
            painter.setWorldMatrixEnabled(false);
            painter.drawImage(QPoint(0, 0), *item.raster);
        } else if (item.moved) {
            painter.save();
            // The placement acts first, within the document, and the view after it.
            painter.setWorldTransform(item.placement * plan.view);
            painter.setWorldMatrixEnabled(true);
            painter.setRenderHint(QPainter::SmoothPixmapTransform, plan.smooth || item.scaled);
            // The source rectangle is in document units, while the key's image begins at the key's
            // top left corner. For a key at (10, 10) a source at (30, 40) is read from image pixel
            // (20, 30).
            painter.drawImage(QRectF(item.source), *item.bitmap->image,
                              QRectF(item.source.translated(-item.bitmap->topLeft())));
            painter.restore();
        } else if (item.outsideSelection) {
            painter.save();
            painter.setWorldMatrixEnabled(true);
            // Intersected with the band, not replacing it: the rest of the
            // picture is already composed.
            painter.setClipRegion(plan.outsideSelection, Qt::IntersectClip);
            item.bitmap->paintImage(painter);
            painter.restore();
        } else {
            painter.setWorldMatrixEnabled(true);
            item.bitmap->paintImage(painter);
        }
    }
}

// Paints `area` of the picture in horizontal bands, each on its own thread.
void composeInto(QImage& picture, const Composition& plan, const QRect& area)
{
    // Bands small enough to share the work, large enough to pay for waking a
    // thread: a small area is painted here alone.
    const int bands = area.height() * area.width() < 256 * 256 ? 1 : qBound(1, area.height() / 32, parallelThreads());
    // Fetched once before the threads start: bits() may give the image its own copy of the pixels,
    // which must not happen while the bands write.
    uchar* bits = picture.bits();
    const int bytesPerLine = picture.bytesPerLine();
    const int width = picture.width();
    const int height = picture.height();
    const QImage::Format format = picture.format();
    runParallel(bands, [&](int band) {
        // Neighbouring bands compute their common edge with the same formula, so they meet without
        // gap or overlap: 100 rows in 3 bands split into 0 to 33, 33 to 66 and 66 to 100, each end
        // excluded.
        const int top = area.top() + area.height() * band / bands;
        const int bottom = area.top() + area.height() * (band + 1) / bands;
        if (bottom <= top)
            return;
        // Wraps the band's rows without copying them, so each painter writes straight into the
        // shared picture and touches no row of another band.
        QImage rows(bits + top * bytesPerLine, width, bottom - top, bytesPerLine, format);
        QPainter painter(&rows);
        // Widget pixels in, the band's rows out.
        painter.setWindow(0, 0, width, height);
        // Shifts by the band's top: widget row 40 becomes row 0 in a band that begins at 40. The
        // plan can stay in widget coordinates for all bands.
        painter.setViewport(0, -top, width, height);
        paintComposition(painter, plan, QRect(area.left(), top, area.width(), bottom - top));
    });
}

// The number of onion skins on each side. planComposition() lists its offsets and opacities one by
// one, so they have to change together with this.
const int onionRange = 3;

}

QString ScribbleArea::frameCacheKey(int keyFrame)
{
    return QStringLiteral("frame") + QString::number(keyFrame);
}

// A snapshot of the switches that affect how curves are drawn. Comparing it with composedSettings
// tells whether rasters and cached pictures are out of date, so a new switch of that kind belongs
// in here or its change would go unseen.
ScribbleArea::RenderSettings ScribbleArea::renderSettings() const
{
    RenderSettings settings;
    settings.outlines = outlinesEnabled;
    settings.thinLines = thinLinesEnabled;
    settings.curveOpacity = curveOpacity;
    settings.antialiasing = antialiasingEnabled;
    settings.gradients = gradientsMode;
    return settings;
}

// Lists what the picture at `frame` consists of, in painting order from layer 0 up, then draws the
// vector rasters that are out of date. The plan keeps pointers into keys, rasters and drag
// pictures, so it has to be painted before they change.
void ScribbleArea::planComposition(int frame, Composition& plan)
{
    plan.view = tempView;
    plan.backgroundArea = visibleArea();
    // A plain shift has the determinant 1 and stays sharp; a zoom of 1.2 gives 1.44 and is
    // smoothed.
    plan.smooth = tempView.determinant() != 1.0 && antialiasingEnabled;
    plan.background = backgroundBrush;
    // Worker threads must not touch the texture's pixmap: paint its image.
    if (plan.background.style() == Qt::TexturePattern) {
        QBrush imageBrush(plan.background.textureImage());
        imageBrush.setTransform(plan.background.transform());
        plan.background = imageBrush;
    }
    Object* object = editor->object;
    if (!object)
        return;

    // The rasters were drawn with other switches: draw them again.
    const RenderSettings settings = renderSettings();
    if (settings != composedSettings) {
        for (LayerVector* layer : vectorLayers())
            layer->setModified(true);
        // Remembered so that the next plan does not mark the rasters again. showFramePicture() and
        // drawRastersAhead() compare with it too.
        composedSettings = settings;
    }

    Layer* current = editor->getCurrentLayer();
    const bool cameraCurrent = current && current->type == Layer::CAMERA;
    // Percentages indexed by the distance in keys, so that offsets -2 and 2 both read the second
    // skin's value.
    const int onionPercent[onionRange + 1] = {100, editor->getOnionLayer1Opacity(),
                                              editor->getOnionLayer2Opacity(),
                                              editor->getOnionLayer3Opacity()};
    QVector<int> offsets;
    if (onionPrevEnabled)
        offsets << -1 << -2 << -3;
    if (onionNextEnabled)
        offsets << 1 << 2 << 3;

    for (int i = 0; i < object->getLayerCount(); ++i) {
        Layer* layer = object->getLayer(i);
        qreal opacity = 1.0;
        if (i != editor->currentLayer && showAllLayersMode == 1)
            opacity = 0.4;
        // With a camera layer current, the other layers are shown at full strength instead of
        // dimmed.
        if (cameraCurrent)
            opacity = 1.0;
        if (!layer->visible || (showAllLayersMode == 0 && i != editor->currentLayer))
            continue;

        if (layer->type == Layer::BITMAP) {
            auto* bitmapLayer = static_cast<LayerBitmap*>(layer);
            BitmapImage* key = bitmapLayer->getLastBitmapImageAtFrame(frame, 0);
            if (!key)
                continue;
            // The skins go into the list before the key and are therefore painted under it.
            for (int offset : qAsConst(offsets)) {
                // A skin of 50 percent on a layer dimmed to 0.4 is painted at 0.2.
                const qreal skinOpacity = onionPercent[qAbs(offset)] * opacity / 100.0;
                BitmapImage* skin = bitmapLayer->getLastBitmapImageAtFrame(frame, offset);
                if (skin && skinOpacity > 0) {
                    Composition::Item item;
                    item.bitmap = skin;
                    item.opacity = skinOpacity;
                    plan.items.push_back(item);
                }
            }
            Composition::Item item;
            item.bitmap = key;
            item.opacity = opacity;
            // A pending move puts the key in twice: first with a hole where the selection was,
            // then just the selected pixels at their new place. The key itself stays unchanged
            // until the commit.
            if (i == editor->currentLayer && selectionActive
                && tempTransformedSelectionRect != selectionRect) {
                const QRect hole = qt4Rect(selectionRect);
                plan.outsideSelection = QRegion(plan.backgroundArea.toAlignedRect()) - QRegion(hole);
                item.outsideSelection = true;
                plan.items.push_back(item);
                // The same item is reused for the moved pixels, so the mark of the first use has
                // to go.
                item.outsideSelection = false;
                item.scaled = tempTransformedSelectionRect.width() != selectionRect.width()
                              || tempTransformedSelectionRect.height() != selectionRect.height();
                // Cut to the key's own area, because pixels outside it do not exist. An empty
                // result means that the selection lies beside the drawing.
                item.source = hole.normalized() & key->boundaries;
                item.placement = BitmapImage::areaPlacement(hole, qt4Rect(tempTransformedSelectionRect));
                item.moved = !item.source.isEmpty() && key->image;
                // There is nothing to show at the new place, and the key with its hole is already
                // in the list. Going on would add the whole key a second time.
                if (!item.moved)
                    continue;
            }
            plan.items.push_back(item);
        } else if (layer->type == Layer::VECTOR) {
            auto* vectorLayer = static_cast<LayerVector*>(layer);
            VectorImage* key = vectorLayer->getLastVectorImageAtFrame(frame, 0);
            // Only a change of the transformation redraws the raster.
            if (key && selectionActive && key->selectionTransformation != selectionTransformation)
                key->setSelectionTransformation(selectionTransformation);
            const int index = vectorLayer->getLastIndexAtFrame(frame);
            if (index == -1)
                continue;
            auto addRaster = [&](int keyIndex, qreal rasterOpacity) {
                // Skins before the first or after the last key have no raster, and one of opacity
                // 0 would be drawn for nothing.
                if (keyIndex < 0 || keyIndex >= vectorLayer->rasterImages.size() || rasterOpacity <= 0)
                    return;
                Composition::Item item;
                item.vectorLayer = vectorLayer;
                item.rasterIndex = keyIndex;
                item.opacity = rasterOpacity;
                plan.items.push_back(item);
            };
            for (int offset : qAsConst(offsets))
                addRaster(index + offset, onionPercent[qAbs(offset)] * opacity / 100.0);
            SelectionDrag* drag = nullptr;
            // The separate pictures serve only while the move tool drags on the current layer. At
            // other times the key's raster is used, drawn with the transformation the key was
            // handed above.
            if (i == editor->currentLayer && key && selectionActive && mouseInUse && activeTool
                && activeTool->type() == MOVE)
                drag = selectionDragPictures(key);
            if (!drag) {
                addRaster(index, opacity);
                continue;
            }
            Composition::Item staying;
            staying.raster = &drag->staying;
            staying.opacity = opacity;
            plan.items.push_back(staying);
            Composition::Item moving;
            moving.opacity = opacity;
            if (selectionTransformation.type() <= QTransform::TxTranslate) {
                moving.raster = &drag->moving;
                // The transformation is in document units, but the picture is in widget pixels.
                // Going back through the view, shifting and going forth again converts it: 10
                // units at zoom 2 become 20 pixels.
                moving.placement = tempView.inverted() * selectionTransformation * tempView;
            } else {
                moving.raster = &drag->transformed;
            }
            plan.items.push_back(moving);
        }
    }

    // Rasters are collected over all layers before any is drawn, so that drawRasters() can spread
    // the whole work over the threads.
    QVector<QPair<LayerVector*, int>> stale;
    for (const Composition::Item& item : plan.items) {
        if (item.vectorLayer && !item.vectorLayer->rasterIsCurrent(item.rasterIndex, size()))
            stale.append(qMakePair(item.vectorLayer, item.rasterIndex));
    }
    drawRasters(stale);
    // The pointers are taken only now, after the rasters have been drawn.
    for (Composition::Item& item : plan.items) {
        if (item.vectorLayer)
            item.raster = item.vectorLayer->rasterImages.at(item.rasterIndex);
    }
}

// Draws the listed rasters in parallel. beginRaster() and endRaster() run on the calling thread,
// before the first and after the last band, and only the rows between them are drawn by workers.
void ScribbleArea::drawRasters(const QVector<QPair<LayerVector*, int>>& stale)
{
    if (stale.isEmpty())
        return;
    // Read once, so that all bands of a raster are drawn with the same switches.
    const RenderSettings settings = renderSettings();
    const QSize canvasSize = size();
    // All at once, each in bands enough to keep every thread busy.
    const int count = stale.size();
    const int bands = rasterBands(count);
    for (const auto& raster : stale)
        raster.first->beginRaster(raster.second, canvasSize);
    // Job numbers run through the rasters and, within each, through its bands: with 4 bands, job 6
    // is band 2 of raster 1.
    runParallel(count * bands, [&](int job) {
        const auto& raster = stale.at(job / bands);
        const int band = job % bands;
        raster.first->drawRasterRows(raster.second, canvasSize.height() * band / bands,
                                     canvasSize.height() * (band + 1) / bands, settings.outlines,
                                     settings.thinLines, settings.curveOpacity, settings.antialiasing,
                                     settings.gradients);
    });
    for (const auto& raster : stale)
        raster.first->endRaster(raster.second);
}

int ScribbleArea::rasterBands(int count) const
{
    // Outlines and thin lines are hairlines, which Qt antialiases a little
    // differently in a band: those rasters are drawn whole.
    if (outlinesEnabled || thinLinesEnabled)
        return 1;
    // Threads per raster rounded up, but no band lower than about 64 rows: 8 threads and 3 rasters
    // ask for 3 bands each, and a height of 300 would allow 4. `count` must not be 0;
    // drawRasters() returns before this on an empty list.
    return qBound(1, (parallelThreads() + count - 1) / count, qMax(1, height() / 64));
}

// Draws a frame that belongs to no layer, as the two parts of a dragged selection, with the same
// view and switches as the layers' rasters, so that the picture does not change its look when a
// drag begins.
void ScribbleArea::drawInBands(const VectorImage& frame, QImage& raster)
{
    if (raster.size() != size())
        raster = QImage(size(), QImage::Format_ARGB32_Premultiplied);
    // The raster's own pixels, which the bands write through.
    raster.bits();
    const RenderSettings settings = renderSettings();
    const int bands = rasterBands(1);
    const int rows = raster.height();
    runParallel(bands, [&](int band) {
        LayerVector::paintRows(frame, &raster, rows * band / bands, rows * (band + 1) / bands, tempView,
                               settings.outlines, settings.thinLines, settings.curveOpacity,
                               settings.antialiasing, settings.gradients);
    });
}

// Gives the range of keys whose rasters are worth keeping. For key 5 with only the previous skins
// on, that is 5 - 3 - 1 = 1 to 6. The range may reach past the existing keys, so users have to
// clamp it. On false, `first` and `last` are left untouched.
bool ScribbleArea::keptRasters(LayerVector* layer, int frame, int& first, int& last) const
{
    const int index = layer->getLastIndexAtFrame(frame);
    if (index == -1)
        return false;
    // The keys shown at the frame, and one more on each side, so that stepping
    // back and forth between two keys draws nothing again.
    first = index - (onionPrevEnabled ? onionRange : 0) - 1;
    last = index + (onionNextEnabled ? onionRange : 0) + 1;
    return true;
}

void ScribbleArea::releaseFarRasters(int frame)
{
    for (LayerVector* layer : vectorLayers()) {
        // Preset to an empty range, which stays when the layer has no key at this frame; none of
        // its rasters is kept then.
        int first = 0;
        int last = -1;
        keptRasters(layer, frame, first, last);
        layer->releaseRastersOutside(first, last);
    }
}

void ScribbleArea::drawRastersAhead()
{
    // Cleared before the checks, so that keepRastersNear() can queue another call even when this
    // one returns early.
    rastersAheadPending = false;
    // Not while a button is held, and not for a view or switches that the
    // next composition would change anyway.
    if (mouseInUse || !editor->object || renderSettings() != composedSettings
        || getView() * centralView != tempView)
        return;
    QVector<QPair<LayerVector*, int>> stale;
    for (LayerVector* layer : vectorLayers()) {
        int first = 0;
        int last = -1;
        if (!keptRasters(layer, editor->currentFrame, first, last))
            continue;
        // The range is clamped to the rasters that exist. Those still current are skipped, so a
        // repeated call finds little or nothing to do.
        for (int index = qMax(0, first); index <= qMin(last, layer->rasterImages.size() - 1); ++index) {
            if (!layer->rasterIsCurrent(index, size()))
                stale.append(qMakePair(layer, index));
        }
    }
    drawRasters(stale);
}

// Composes `rect` of the picture at `frame` into the canvas pixmap; the rest keeps what it showed.
// When the canvas does not have the widget's size, the whole picture is painted, whatever `rect`
// asks for.
void ScribbleArea::updateCanvas(int frame, QRect rect)
{
    setView();
    const QSize canvasSize = size();
    if (canvasSize.isEmpty())
        return;
    // Planned before the canvas is taken apart, since the planning may draw rasters but never
    // touches the picture.
    Composition plan;
    planComposition(frame, plan);

    // The picture is painted as an image: taken out of the pixmap (which
    // shares it), painted, and put back, without copying the pixels.
    QImage picture;
    if (canvas.size() == canvasSize)
        picture = canvas.toImage();
    canvas = QPixmap();
    QRect area = rect & QRect(QPoint(0, 0), canvasSize);
    if (picture.size() != canvasSize) {
        // A new image holds undefined pixels, so the area is widened to all of it.
        picture = QImage(canvasSize, QImage::Format_RGB32);
        area = picture.rect();
    }
    if (!area.isEmpty())
        composeInto(picture, plan, area);
    canvas = QPixmap::fromImage(std::move(picture));
    // A whole picture is the time to prepare the neighbouring keys. Partial repaints, which come
    // in numbers during a drag, only release what is no longer near.
    if (area == QRect(QPoint(0, 0), canvasSize))
        keepRastersNear(frame);
    else
        releaseFarRasters(frame);
}

void ScribbleArea::keepRastersNear(int frame)
{
    releaseFarRasters(frame);
    // The rasters a step to either side needs are drawn while the program
    // waits for input, so that the step only composes.
    if (!rastersAheadPending) {
        // Keeps a single timer waiting, however many pictures are composed before the event loop
        // gets to it.
        rastersAheadPending = true;
        QTimer::singleShot(0, this, &ScribbleArea::drawRastersAhead);
    }
}

// Brings the canvas to the current frame, from the cache where possible. It is the path for
// repaints with no button held; switches and view are compared first, because a cached picture
// carries neither.
void ScribbleArea::showFramePicture()
{
    // Pictures composed with other switches are stale, and so is the view
    // when a camera moved it since (scrubbing changes no view by itself).
    if (renderSettings() != composedSettings)
        QPixmapCache::clear();
    if (getView() * centralView != tempView)
        setView();

    const int keyFrame = editor->getLastFrameAtFrame(editor->currentFrame);
    const QRect whole = rect();
    // Before every key frame there is no key to cache the picture under.
    if (keyFrame == -1) {
        updateCanvas(editor->currentFrame, whole);
        return;
    }
    const QString key = frameCacheKey(keyFrame);
    QPixmap cached;
    // The cache is keyed by the key frame alone. The size is read off the picture, and cachedViews
    // tells which view it was composed with; unless both match, the picture is composed anew and
    // replaces the entry.
    if (QPixmapCache::find(key, &cached) && cached.size() == size()
        && cachedViews.value(keyFrame) == tempView) {
        canvas = cached;
        keepRastersNear(editor->currentFrame);
        return;
    }
    // The whole picture, so that the cached one has nothing left out.
    updateCanvas(editor->currentFrame, whole);
    // The cache and the canvas share their pixels. A later composition that writes into the canvas
    // gets its own copy first, so the cached picture stays as it is.
    QPixmapCache::insert(key, canvas);
    cachedViews.insert(keyFrame, tempView);
}

// The leading :: picks the free function from gaussiangradient.h; without it this member would
// call itself.
void ScribbleArea::setGaussianGradient(QGradient& gradient, QColor colour, double opacity, double offset)
{
    ::setGaussianGradient(gradient, colour, opacity, offset);
}

// Ends the buffer's state together with its pixels: no damage is left to commit, and growing ahead
// is off until beginStrokeBuffer() asks for it again.
void ScribbleArea::clearBitmapBuffer()
{
    bufferImage->clear();
    bufferDamage = QRect();
    bufferGrowsAhead = false;
}

void ScribbleArea::grid()
{
    // Good for one repaint: paintEvent() clears the flag as it draws the grid, and the next
    // repaint shows the picture without it.
    gridPending = true;
    update();
}

// Updates the canvas pixmap if needed, shows it, and lays the rest on top: markers or hovered
// curves, the stroke buffer, the selection, the camera frame and the border. The overlays are not
// painted into the canvas, so they get into no cached picture.
void ScribbleArea::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const int type = activeTool ? int(activeTool->type()) : -1;

    // Behind a hand drag (or a right-button one) the moved picture uncovers
    // the background.
    if (mouseInUse && (type == HAND || !transformationMatrix.isIdentity())) {
        painter.setWorldMatrixEnabled(true);
        painter.setWorldTransform(tempView);
        painter.setPen(Qt::NoPen);
        painter.setBrush(backgroundBrush);
        painter.drawRect(visibleArea());
    }

    // With no button held, the cached or freshly composed picture of the key frame serves. During
    // a drag the canvas stays as it is unless its size is wrong, and the branches below update it
    // for tools that change the picture as they go.
    if (!mouseInUse && useFrameCache)
        showFramePicture();
    else if (canvas.size() != size())
        updateCanvas(editor->currentFrame, rect());

    Layer* layer = editor->getCurrentLayer();
    if (type == MOVE) {
        if (!layer)
            return;
        // A selection may be moved: the picture shows it where it is now.
        // (The composition hands a changed pending transformation to the
        // vector frame, which draws its raster again; a hover changes none.)
        if (selectionActive)
            updateCanvas(editor->currentFrame, event->rect());
    }
    // A smudge drag shows its strokes bent as they go, not only the markers.
    if (type == SMUDGE && mouseInUse && layer && layer->type == Layer::VECTOR)
        updateCanvas(editor->currentFrame, event->rect());

    // The pending hand drag is meant relative to the view's centre, but the canvas is in widget
    // pixels: back through centralView, the drag, and forth again. At zoom 2 a drag of 10 becomes
    // a shift of 20 pixels. Without a drag this is the identity.
    const QTransform aboutCentre = centralView.inverted() * transformationMatrix * centralView;
    painter.setWorldMatrixEnabled(true);
    painter.setWorldTransform(aboutCentre);
    painter.setOpacity(1.0);
    painter.drawPixmap(0, 0, canvas);
    if (gridPending) {
        gridPending = false;
        painter.drawImage(QPoint(100, 100), QImage(QStringLiteral(":background/grid.jpg")));
    }

    if (!layer)
        return;

    // While playing, only the picture, the camera frame and the border are shown.
    if (!editor->playing) {
        painter.setWorldTransform(tempView);
        if (layer->type == Layer::VECTOR) {
            if (VectorImage* image = static_cast<LayerVector*>(layer)->getLastVectorImageAtFrame(editor->currentFrame, 0)) {
                if (type == SMUDGE || type == HAND)
                    paintVertexMarkers(painter, image);
                else if (type == MOVE)
                    paintHoveredCurves(image);
            }
        }
        painter.setOpacity(1.0);
        // The buffer holds widget pixels on vector layers, canvas units elsewhere.
        painter.setWorldMatrixEnabled(layer->type != Layer::VECTOR);
        bufferImage->paintImage(painter);
        paintSelectionFrame(painter, layer);
    }
    paintCameraFrame(painter, layer);
    paintBorderAndShadows(painter);
    event->accept();
}

// Draws squares of 7 pixels on the vertices: grey for those of the chosen curves, blue for
// selected ones and red for closestVertices, which comes last so that it lies on top. Positions
// are mapped first and the squares drawn in widget pixels, so they keep their size at any zoom.
void ScribbleArea::paintVertexMarkers(QPainter& painter, VectorImage* image)
{
    painter.save();
    painter.setWorldMatrixEnabled(false);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(Qt::black, 0.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // Like tempView, but with the pending hand drag between the two parts, so that the markers
    // travel with the picture while it is dragged.
    const QTransform toWidget = myView * transformationMatrix * centralView;
    auto marker = [&](QPointF vertex, const QColor& fill) {
        painter.setBrush(fill);
        painter.drawRect(QRect((toWidget.map(vertex) - QPointF(3, 3)).toPoint(), QSize(7, 7)));
    };
    const QRect widgetArea = rect();
    for (int curve : qAsConst(vectorSelection.curve)) {
        // The numbers are kept outside the frame, so they are checked against the curves it has
        // now.
        if (curve < 0 || curve >= image->curves.size())
            continue;
        // Vertex -1 is the starting point of the curve.
        for (int vertex = -1; vertex < image->getCurveSize(curve); ++vertex) {
            const QPointF point = image->getVertex(curve, vertex);
            if (widgetArea.contains(toWidget.map(point).toPoint()))
                marker(point, QColor(200, 200, 200));
        }
    }
    for (const VertexRef& vertex : qAsConst(vectorSelection.vertex))
        marker(image->getVertex(vertex), QColor(100, 100, 255));
    if (!vectorSelection.curve.isEmpty()) {
        for (const VertexRef& vertex : qAsConst(closestVertices))
            marker(image->getVertex(vertex), QColor(255, 0, 0));
    }
    painter.restore();
}

void ScribbleArea::paintHoveredCurves(VectorImage* image)
{
    // The buffer is rebuilt at each paint, in widget pixels as vector layers expect, and
    // paintEvent() shows it right after this call. What it held before is lost, so nothing else
    // may be kept in it while the move tool is active.
    bufferImage->clear();
    const QTransform toWidget = myView * transformationMatrix * centralView;
    const QPen pen(Qt::black, 0.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    const QBrush brush(QColor(100, 100, 255));
    for (int number : qAsConst(closestCurves)) {
        if (number < 0 || number >= image->curves.size())
            continue;
        // A copy, because the pending transformation must only be shown here and not get into the
        // frame.
        BezierCurve curve = image->curves.at(number);
        if (curve.isPartlySelected())
            curve.transform(selectionTransformation);
        // 1.2 pixels wide on screen, whatever the zoom or mirror.
        const QPainterPath outline = toWidget.map(curve.getStrokedPath(1.2 / getTempViewScale(), false));
        bufferImage->drawPath(outline, pen, brush, QPainter::CompositionMode_SourceOver, antialiasingEnabled);
    }
}

void ScribbleArea::paintSelectionFrame(QPainter& painter, const Layer* layer)
{
    // A band drawn up or left, or a corner dragged past the opposite one,
    // has a negative size and is shown all the same.
    if (!selectionActive || !tempTransformedSelectionRect.normalized().isValid())
        return;
    painter.setWorldMatrixEnabled(false);
    painter.setOpacity(1.0);
    const QTransform toWidget = myView * transformationMatrix * centralView;
    // Mapped as a polygon rather than a rectangle, so that the frame turns with a rotated view.
    // Pen width and handles stay in widget pixels.
    const QPolygon corners = toWidget.mapToPolygon(qt4Rect(tempTransformedSelectionRect.normalized()));
    const bool vector = layer->type == Layer::VECTOR;
    if (vector) {
        painter.setBrush(QColor(0, 0, 0, 20));
        painter.setPen(QPen(Qt::gray, 1));
    } else {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(Qt::black, 1, Qt::DashLine));
    }
    painter.drawPolygon(corners, Qt::OddEvenFill);
    // The select tool gets no corner handles on a vector layer.
    if (vector && activeTool && activeTool->type() == SELECT)
        return;
    painter.setPen(QPen(Qt::black, 1, Qt::SolidLine));
    painter.setBrush(Qt::gray);
    for (int i = 0; i < 4 && i < corners.size(); ++i)
        painter.drawRect(QRect(corners.at(i).x() - 3, corners.at(i).y() - 3, 6, 6));
}

void ScribbleArea::paintCameraFrame(QPainter& painter, const Layer* layer)
{
    if (layer->type != Layer::CAMERA)
        return;
    const int w = width();
    const int h = height();
    // The camera's rectangle is centred on the origin; the shift by half the widget puts it into
    // widget pixels.
    const QRect view = static_cast<const LayerCamera*>(layer)->getViewRect().translated(w / 2, h / 2);
    const int vw = view.width();
    const int vh = view.height();
    painter.setWorldMatrixEnabled(false);
    painter.setOpacity(1.0);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 160));
    // Dark bands around the view: on an 800 x 600 widget a centred 640 x 480 view leaves 60 rows
    // above and below and 80 columns at each side. The side bands are one row shorter than the
    // view, because bottom() is its last row and the lower band starts there; overlapping
    // half-transparent black would show darker.
    const QRect bands[] = {QRect(0, 0, w, (h - vh) / 2), QRect(0, view.bottom(), w, (h - vh) / 2),
                           QRect(0, view.top(), (w - vw) / 2, vh - 1),
                           QRect((w + vw) / 2, view.top(), (w - vw) / 2, vh - 1)};
    // A view larger than the widget leaves no band on that side.
    for (const QRect& band : bands) {
        if (band.width() > 0 && band.height() > 0)
            painter.drawRect(band);
    }
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(view);
}

void ScribbleArea::paintBorderAndShadows(QPainter& painter)
{
    const int w = width();
    const int h = height();
    painter.setWorldMatrixEnabled(false);
    painter.setOpacity(1.0);
    painter.setPen(QPen(Qt::gray, 2.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRect(0, 0, w, h));

    const bool handInUse = activeTool && activeTool->type() == HAND;
    // The hand tool is the exception among drags: its shadows stay while the picture is moved.
    if (!shadowsEnabled || editor->playing || (mouseInUse && !handInUse))
        return;
    painter.setPen(Qt::NoPen);
    // Each shadow starts at an edge and fades inwards. At opacity 0.15 its strongest alpha is 38
    // of 255. The depth is 12 pixels at the top and left and 8 at the other two edges.
    auto shadow = [&](QPointF from, QPointF to, QRect band) {
        QLinearGradient gradient(from, to);
        setGaussianGradient(gradient, Qt::black, 0.15, 0.0);
        painter.setBrush(gradient);
        painter.drawRect(band);
    };
    shadow(QPointF(0, 0), QPointF(0, 12), QRect(0, 0, w, 12));
    shadow(QPointF(0, 0), QPointF(12, 0), QRect(0, 0, 12, h));
    shadow(QPointF(0, h), QPointF(0, h - 8), QRect(0, h - 8, w, h));
    shadow(QPointF(w, 0), QPointF(w - 8, 0), QRect(w - 8, 0, w, h));
}

// recentre() also refreshes every frame.
void ScribbleArea::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The new pixmap has undefined content. recentre() drops the cached pictures and turns the
    // frame cache on, so the next paint with no button held fills it.
    canvas = QPixmap(size());
    recentre();
}

// --- Stroke buffer -----------------------------------------------------------

namespace {

// Four bytes a pixel, which zeroedImage() and the row copies in prepareBuffer() count on.
const QImage::Format bufferFormat = QImage::Format_ARGB32_Premultiplied;

// A transparent picture whose pages cost nothing until they are drawn on:
// calloc hands out large blocks as untouched zero pages.
QImage zeroedImage(QSize size)
{
    // Counted in qsizetype, so that a large picture does not overflow an int. Four bytes a pixel
    // also keep the rows aligned to 32 bits, as QImage requires.
    const qsizetype bytesPerLine = qsizetype(size.width()) * 4;
    void* data = std::calloc(size_t(bytesPerLine) * size_t(size.height()), 1);
    // The null image tells the caller that there was no memory; prepareBuffer() then lets the
    // buffer grow in the ordinary way.
    if (!data)
        return QImage();
    // The image does not own foreign memory by itself: the cleanup function frees the block when
    // the last QImage that shares it is gone.
    return QImage(static_cast<uchar*>(data), size.width(), size.height(), bytesPerLine, bufferFormat,
                  [](void* block) { std::free(block); }, data);
}

// Gives `picture` its own pixels when it shares them (with the undo record
// made at the press), copying in bands on every thread: the commit's first
// write would otherwise copy a whole large key on this thread alone.
void detachInBands(QImage& picture)
{
    // Left to Qt's own copy on the first write are pictures of another depth and those under 1
    // MiB, where threads gain little. 512 x 512 pixels of four bytes are exactly 1 MiB and are
    // copied here.
    if (picture.isNull() || picture.isDetached() || picture.depth() != 32
        || picture.sizeInBytes() < (1 << 20))
        return;
    QImage copy(picture.size(), picture.format());
    // The bands copy whole rows at equal offsets, which is only right when both pictures have the
    // same row length.
    if (copy.isNull() || copy.bytesPerLine() != picture.bytesPerLine())
        return;
    const uchar* from = picture.constBits();
    uchar* to = copy.bits();
    const qsizetype rowBytes = picture.bytesPerLine();
    const int height = picture.height();
    const int bands = qBound(1, height / 64, parallelThreads());
    runParallel(bands, [&](int band) {
        const qsizetype top = qsizetype(height) * band / bands;
        const qsizetype bottom = qsizetype(height) * (band + 1) / bands;
        std::memcpy(to + top * rowBytes, from + top * rowBytes, size_t((bottom - top) * rowBytes));
    });
    // A new QImage has default resolution and offset, so these are carried over by hand.
    copy.setDotsPerMeterX(picture.dotsPerMeterX());
    copy.setDotsPerMeterY(picture.dotsPerMeterY());
    copy.setOffset(picture.offset());
    picture = copy;
}

// The key's pixels under `area`, transparent where the key does not reach:
// what a follow-contour dab scans. The fill would otherwise grow the key
// itself to every dab's square.
BitmapImage keyPixelsUnder(const BitmapImage& key, const QRect& area)
{
    const QImage* picture = key.image;
    if (!picture || picture->isNull())
        return BitmapImage(nullptr, area, QColor(0, 0, 0, 0));
    const QImage::Format format = picture->format();
    if (format == QImage::Format_ARGB32 || format == QImage::Format_ARGB32_Premultiplied) {
        // The same raw values the fill would read in the key (0 beyond it).
        return BitmapImage(nullptr, area, picture->copy(area.translated(-key.topLeft())));
    }
    // Other formats become the frame format where a key grows.
    QImage part(area.size(), bufferFormat);
    // A new QImage is undefined; the zeros make the parts the key does not reach transparent.
    part.fill(0);
    QPainter painter(&part);
    painter.drawImage(key.topLeft() - area.topLeft(), *picture);
    painter.end();
    return BitmapImage(nullptr, area, part);
}

}

// Prepares the buffer for a freehand stroke and, if the commit will have to write into a large key
// that shares its pixels, starts copying them in the background. takeOwnPixels() collects the copy
// at the commit, which then need not wait for it unless the stroke was very short.
void ScribbleArea::beginStrokeBuffer()
{
    clearBitmapBuffer();
    // Set after clearBitmapBuffer(), which turns it off.
    bufferGrowsAhead = true;
    keyCopy.reset();
    Layer* layer = editor->object ? editor->object->getLayer(strokeTargetLayer()) : nullptr;
    BitmapImage* key = layer && layer->type == Layer::BITMAP
                           ? static_cast<LayerBitmap*>(layer)->getLastBitmapImageAtFrame(editor->currentFrame, 0)
                           : nullptr;
    // No copy is needed when the pixels are the key's own already, and none is worth a thread
    // below 1 MiB.
    if (!key || !key->image || key->image->isDetached() || key->image->sizeInBytes() < (1 << 20))
        return;
    keyCopy = std::make_unique<KeyCopy>();
    keyCopy->source = *key->image;
    // launch::async makes the copy start at once; by default the library may put it off until
    // get(). The lambda holds its own handle on the pixels, so it does not depend on the KeyCopy.
    keyCopy->copy = std::async(std::launch::async, [source = keyCopy->source] { return source.copy(); });
}

// Gives the key pixels of its own before the commit writes into them. The caller must have checked
// that the key has an image.
void ScribbleArea::takeOwnPixels(BitmapImage* key)
{
    std::unique_ptr<KeyCopy> prepared = std::move(keyCopy);
    QImage& picture = *key->image;
    // The copy serves while the key still holds the pixels it was made of.
    if (prepared && picture.constBits() == prepared->source.constBits()) {
        // Waits if the copy is not finished yet.
        const QImage copy = prepared->copy.get();
        if (copy.size() == picture.size() && copy.format() == picture.format()) {
            picture = copy;
            return;
        }
    }
    // Reached when no copy was prepared or the key has changed since; the pixels are then copied
    // now, on several threads.
    detachInBands(picture);
}

QRect ScribbleArea::getBufferDamage() const
{
    // Damage is noted before the drawing and may reach further than the buffer does, so it is cut
    // to the pixels that exist.
    return bufferDamage & bufferImage->boundaries;
}

// Gives the view in the buffer's own units: widget pixels on a vector layer, document units
// elsewhere, rounded outwards to whole ones.
QRect ScribbleArea::visibleBufferArea() const
{
    Layer* layer = editor->getCurrentLayer();
    if (layer && layer->type == Layer::VECTOR)
        return rect();
    return tempView.inverted().mapRect(QRectF(rect())).toAlignedRect();
}

// Notes `area` as drawn and, for a freehand stroke, enlarges the buffer to the whole view in one
// go, so that it need not grow again with each dab. It must run before the drawing it is meant
// for.
void ScribbleArea::prepareBuffer(const QRect& area)
{
    // Emptied by someone else (a deselection): what was drawn went with it.
    if (bufferImage->boundaries.isEmpty())
        bufferDamage = QRect();
    // The damage grows by what is drawn, not by what the buffer covers. The commit relies on this
    // to paste only the stroke.
    bufferDamage |= area;
    // Only the freehand stroke that asked for it grows the buffer ahead:
    // others paste the whole buffer.
    const auto* stroke = qobject_cast<const StrokeTool*>(activeTool);
    if (!bufferGrowsAhead || !stroke || !stroke->isStroking() || area.isEmpty()
        || bufferImage->boundaries.contains(area))
        return;
    const QRect old = bufferImage->boundaries;
    const QRect view = visibleBufferArea();
    // Covers the new area, the view and what the buffer held before, so nothing drawn is cut off.
    QRect grown = area | view;
    if (!old.isEmpty())
        grown |= old;
    // A stroke that leaves the view takes half a view more at a time.
    if (!view.contains(area))
        grown.adjust(-view.width() / 2, -view.height() / 2, view.width() / 2, view.height() / 2);
    // Far zoomed out the view is huge: the buffer then grows as it is drawn.
    if (qint64(grown.width()) * grown.height() > qint64(8192) * 8192)
        return;
    // Without memory for the large picture the function gives up with the buffer unchanged, and
    // the drawing enlarges it as far as it needs.
    QImage picture = zeroedImage(grown.size());
    if (picture.isNull())
        return;
    const QImage* previous = bufferImage->image;
    if (!old.isEmpty() && previous && !previous->isNull()) {
        // Where the old pixels begin in the new picture: an old corner at (10, 10) in a buffer
        // that now starts at (-100, -50) goes to (110, 60).
        const QPoint offset = old.topLeft() - grown.topLeft();
        // Rows can be copied as raw bytes only between equal formats; otherwise the painter
        // converts.
        if (previous->format() == bufferFormat) {
            const qsizetype bytes = qsizetype(previous->width()) * 4;
            for (int y = 0; y < previous->height(); ++y)
                std::memcpy(picture.scanLine(y + offset.y()) + offset.x() * 4, previous->constScanLine(y),
                            size_t(bytes));
        } else {
            QPainter painter(&picture);
            painter.drawImage(offset, *previous);
        }
    }
    *bufferImage->image = picture;
    // Has to change together with the image, because pixel (0, 0) of the image is taken to lie at
    // the top left of these boundaries.
    bufferImage->boundaries = grown;
}

void ScribbleArea::drawPath(QPainterPath path, QPen pen, QBrush brush, QPainter::CompositionMode mode)
{
    // The pen's reach and the antialiased rim beyond it.
    const int reach = (pen.style() == Qt::NoPen ? 0 : int(std::ceil(qMax<qreal>(pen.widthF(), 1.0)))) + 1;
    // The rectangle of the control points contains the whole curve and is cheaper to get than the
    // exact bounds. A pen of width 3 widens it by 4 on each side.
    prepareBuffer(qt4Rect(path.controlPointRect().adjusted(-reach, -reach, reach, reach)));
    bufferImage->drawPath(path, pen, brush, mode, antialiasingEnabled);
}

// Builds one dab as a picture of its own and pastes it into the buffer. When following contours,
// the dab is first limited to the region around its centre that a flood fill finds in the current
// layer's key, so the paint does not run across its lines.
void ScribbleArea::drawBrush(QPointF centre, double width, double offset, QColor colour, double opacity)
{
    QRadialGradient gradient(centre, width / 2);
    setGaussianGradient(gradient, colour, opacity, offset);
    const QRectF square(centre.x() - width / 2, centre.y() - width / 2, width, width);
    BitmapImage dab(nullptr);
    if (!followContourEnabled) {
        // The square's corners lie beyond the gradient's radius and take its last stop, alpha 0,
        // which makes the dab round.
        dab.drawRect(square, Qt::NoPen, QBrush(gradient), QPainter::CompositionMode_Source, antialiasingEnabled);
    } else {
        const QRect area = qt4Rect(square);
        dab = BitmapImage(nullptr, area, QColor(0, 0, 0, 0));
        Layer* layer = editor->getCurrentLayer();
        if (!layer || static_cast<LayerImage*>(layer)->getLastIndexAtFrame(editor->currentFrame) == -1)
            return;
        BitmapImage* key = layer->type == Layer::BITMAP
                               ? static_cast<LayerBitmap*>(layer)->getLastBitmapImageAtFrame(editor->currentFrame, 0)
                               : nullptr;
        if (!key) {
            plainDebug() << "NULL image pointer!" << editor->currentLayer << editor->currentFrame;
            return;
        }
        // Where the key is like the pixel under the centre: the dab stops at the lines.
        BitmapImage scanned = keyPixelsUnder(*key, area);
        BitmapImage::floodFill(&scanned, &dab, centre.toPoint(), qRgba(255, 255, 255, 0), colour.rgb(), 400, false);
        // SourceIn keeps the gradient only where the fill has left alpha in the dab, which cuts
        // the soft brush to the filled region.
        dab.drawRect(QRectF(area), Qt::NoPen, QBrush(gradient), QPainter::CompositionMode_SourceIn,
                     antialiasingEnabled);
    }
    // The buffer is made ready for the dab's final boundaries before the paste.
    prepareBuffer(dab.boundaries);
    bufferImage->paste(&dab);
}

// `rect` and `margin` are in document units here and go through tempView. refreshVector() below
// takes widget pixels, as the buffer of a vector layer does.
void ScribbleArea::refreshBitmap(QRect rect, int margin)
{
    update(tempView.mapRect(rect.normalized().adjusted(-margin, -margin, margin, margin)));
}

void ScribbleArea::refreshVector(QRect rect, int margin)
{
    update(rect.normalized().adjusted(-margin, -margin, margin, margin));
}

// Names the layer a stroke is committed to. A brush that follows contours paints on the bitmap
// layer directly below, while drawBrush() reads the lines from the current one.
// beginStrokeBuffer() and paintBitmapBuffer() both ask here, so that the copy is prepared for the
// key that is written.
int ScribbleArea::strokeTargetLayer() const
{
    const int current = editor->currentLayer;
    if (!activeTool || activeTool->type() != BRUSH || !followContourEnabled || current <= 0)
        return current;
    Layer* below = editor->getCurrentLayer(-1);
    if (!below || below->type != Layer::BITMAP)
        return current;
    // Without a key there to paint into, the stroke stays on this layer.
    if (!static_cast<LayerBitmap*>(below)->getLastBitmapImageAtFrame(editor->currentFrame, 0))
        return current;
    return current - 1;
}

// Commits the buffer: the drawn part is pasted into the target key, the key is marked and
// announced, its cached picture dropped, and only the changed part of the canvas composed again.
void ScribbleArea::paintBitmapBuffer()
{
    Layer* layer = editor->getCurrentLayer();
    if (!layer)
        return;
    const int targetNumber = strokeTargetLayer();
    Layer* targetLayer = editor->object->getLayer(targetNumber);
    BitmapImage* target = nullptr;
    if (targetLayer && targetLayer->type == Layer::BITMAP)
        target = static_cast<LayerBitmap*>(targetLayer)->getLastBitmapImageAtFrame(editor->currentFrame, 0);

    // Only what was drawn: during a stroke the buffer reaches further.
    const QRect drawn = getBufferDamage();
    if (target && !drawn.isEmpty() && bufferImage->image) {
        // The eraser uses the stroke's alpha to take pixels out of the key. With the alpha
        // preserved, SourceAtop colours only where the key already has paint and leaves its
        // transparency as it was.
        QPainter::CompositionMode mode = QPainter::CompositionMode_SourceOver;
        const ToolType type = activeTool ? activeTool->type() : PENCIL;
        if (type == ERASER)
            mode = QPainter::CompositionMode_DestinationOut;
        else if ((type == PENCIL || type == PEN || type == BRUSH) && getTool(type)->properties.preserveAlpha > 0)
            mode = QPainter::CompositionMode_SourceAtop;
        const QImage& buffer = *bufferImage->image;
        const QPoint at = drawn.topLeft() - bufferImage->topLeft();
        // A key with pixels is painted on: a view of the buffer serves. An
        // empty key takes the picture itself, which must then be its own.
        const bool empty = !target->image || target->image->isNull() || target->boundaries.isEmpty();
        const QImage part = empty ? buffer.copy(QRect(at, drawn.size()))
                                  : QImage(buffer.constScanLine(at.y()) + at.x() * 4, drawn.width(),
                                           drawn.height(), buffer.bytesPerLine(), buffer.format());
        // In the usual case this only wraps the buffer's rows, so the buffer must stay untouched
        // until the paste is done; it is cleared further down.
        BitmapImage stroke(nullptr, drawn, part);
        // The prepared pixels serve a key that already covers the stroke and is written in place.
        if (target->image && target->boundaries.contains(drawn))
            takeOwnPixels(target);
        target->paste(&stroke, mode);
    }

    const QRect changed = tempView.mapRect(drawn);
    keyCopy.reset();
    clearBitmapBuffer();
    // The key that changed is marked, also the one below for the brush.
    if (targetLayer && (targetLayer->type == Layer::BITMAP || targetLayer->type == Layer::VECTOR))
        static_cast<LayerImage*>(targetLayer)->setModified(editor->currentFrame, true);
    if (targetNumber == editor->currentLayer)
        emit modification();
    else
        emit modification(targetNumber);
    // The cached picture of this key no longer shows what the key holds. Before the first key
    // there is no entry to remove.
    const int keyFrame = editor->getLastFrameAtFrame(editor->currentFrame);
    if (keyFrame != -1)
        QPixmapCache::remove(frameCacheKey(keyFrame));
    // The canvas is brought up to date right here, so the next paint need not compose the whole
    // picture through the frame cache. The next update call turns the cache on again.
    useFrameCache = false;
    if (drawn.isEmpty())
        return;
    // One pixel wider on each side than the mapped area, for edges that smoothing spreads a
    // little.
    updateCanvas(editor->currentFrame, changed.adjusted(-1, -1, 1, 1));
    update(changed);
}

// --- Input -------------------------------------------------------------------

void ScribbleArea::installTool(BaseTool* tool)
{
    // Takes ownership of `tool` and deletes the one of the same type. activeTool is moved over
    // before the deletion, or it would be left pointing at a deleted tool.
    BaseTool* replaced = toolHash.value(tool->type(), nullptr);
    toolHash.insert(tool->type(), tool);
    tool->initialize(editor, this);
    if (replaced && activeTool == replaced)
        activeTool = tool;
    delete replaced;
}

// The right button works the hand whatever tool is active.
BaseTool* ScribbleArea::pointerTool(bool rightButton) const
{
    return rightButton ? getTool(HAND) : activeTool;
}

bool ScribbleArea::refuseHiddenLayer(Qt::MouseButton button, bool warn)
{
    Layer* layer = editor->getCurrentLayer();
    // The hand and the right button only move the view, so they are let through on a hidden layer.
    // activeTool is used unchecked; both callers have tested it.
    if (!layer || layer->visible || activeTool->type() == HAND || button == Qt::RightButton)
        return false;
    if (warn)
        QMessageBox::warning(this, tr("Warning"),
                             tr("You are drawing on a hidden layer! Please select another layer "
                                "(or make the current layer visible)."),
                             QMessageBox::Ok);
    return true;
}

// Holds a view change that is still being dragged. Until applyTransformationMatrix() makes it
// permanent, paintEvent() just shifts the finished picture by it, and nothing is composed anew.
void ScribbleArea::setTransformationMatrix(QTransform matrix)
{
    transformationMatrix = matrix;
    update();
    setAllDirty();
}

void ScribbleArea::applyTransformationMatrix()
{
    Layer* layer = editor->getCurrentLayer();
    if (!layer)
        return;
    clearBitmapBuffer();
    if (layer->type == Layer::CAMERA) {
        auto* camera = static_cast<LayerCamera*>(layer);
        const int frame = editor->currentFrame;
        // On a camera layer the moved view goes to the camera at the current frame; elsewhere it
        // joins the user's own view.
        camera->loadImageAtFrame(frame, camera->getViewAtFrame(frame) * transformationMatrix);
    } else {
        myView = myView * transformationMatrix;
    }
    // It is part of the view now. Left set, the next paint would shift the picture by it once
    // more.
    transformationMatrix.reset();
    updateAllVectorLayers();
    setAllDirty();
}

void ScribbleArea::mousePressEvent(QMouseEvent* event)
{
    if (!activeTool)
        return;
    mouseInUse = true;
    pressRefused = false;
    // Comes first, because the press position and the tablet state read below are kept by the
    // stroke manager.
    strokeManager->mousePressEvent(event);

    if (!strokeManager->isTabletInUse()) {
        // A mouse reports no pressure, so it counts as full. With a tablet, tabletEvent() has
        // already set the real value.
        strokeManager->setPressure(1.0f);
        activeTool->adjustPressureSensitiveProperties(1.0, true);
        if (event->buttons() & Qt::MiddleButton) {
            // The middle button borrows the hand; the tool remembered here is what setPrevTool()
            // goes back to.
            prevToolType = activeTool->type();
            // Asking for the hand while it is current would reset the view.
            if (prevToolType != HAND)
                emit handOn();
        }
    }
    if (event->button() != Qt::NoButton) {
        lastPressPixel = strokeManager->getLastPressPixel();
        lastPressPoint = pixelToPoint(lastPressPixel);
    }

    const Qt::KeyboardModifiers modifiers = event->modifiers();
    // Shift alone starts a drag that changes the width, and Control alone one for the feather;
    // both together match neither test. A property of -1 marks a tool without it, and its press
    // goes on as an ordinary one.
    if (modifiers == Qt::ShiftModifier && activeTool->properties.width > -1) {
        plainDebug() << QStringLiteral("adjusting tool width from ") + QString::number(activeTool->properties.width);
        propertyDragActive = true;
        propertyDragKind = 0;
        // The value at the press is kept, and each move computes from it, so rounding does not add
        // up over the drag.
        propertyDragStart = activeTool->properties.width;
        return;
    }
    if (modifiers == Qt::ControlModifier && activeTool->properties.feather > -1) {
        plainDebug() << QStringLiteral("adjusting tool feather from ") + QString::number(activeTool->properties.feather);
        propertyDragActive = true;
        propertyDragKind = 1;
        propertyDragStart = activeTool->properties.feather;
        return;
    }
    propertyDragActive = false;
    if (!areLayersSane())
        return;
    if (refuseHiddenLayer(event->button(), true)) {
        // No drag begins, so the flag set above is taken back. pressRefused keeps the moves and
        // the release of this press from the tools.
        mouseInUse = false;
        pressRefused = true;
        return;
    }

    currentPoint = pixelToPoint(currentPixel);
    if (event->buttons() & (Qt::LeftButton | Qt::RightButton))
        dragOffset = currentPoint - lastPressPoint;
    pointerTool(event->button() == Qt::RightButton)->mousePressEvent(event);
}

void ScribbleArea::mouseMoveEvent(QMouseEvent* event)
{
    if (!activeTool || !areLayersSane())
        return;
    // The drag of a refused press reaches nothing; hovering afterwards does.
    if (pressRefused && event->buttons() != Qt::NoButton)
        return;
    strokeManager->mouseMoveEvent(event);
    currentPixel = strokeManager->getCurrentPixel();
    currentPoint = pixelToPoint(currentPixel);

    if (event->buttons() & (Qt::LeftButton | Qt::RightButton)) {
        dragOffset = currentPoint - lastPressPoint;
        if (propertyDragActive) {
            // (sqrt(start) + dx / 10)^2, held to 0.2 .. 200.
            const qreal v = qMax(0.0, std::sqrt(100.0 * propertyDragStart) + dragOffset.x());
            // Working on the square root makes small sizes change finely and large ones fast. From
            // 4, a drag of 30 units to the right gives (20 + 30) squared / 100 = 25. Holding the
            // root at 0 keeps a long drag to the left from making the value grow again.
            const qreal value = qBound(0.2, v * v / 100.0, 200.0);
            if (propertyDragKind == 0)
                editor->applyWidth(value);
            else
                editor->applyFeather(value);
            return;
        }
    }
    pointerTool(event->buttons() == Qt::RightButton)->mouseMoveEvent(event);
}

void ScribbleArea::mouseReleaseEvent(QMouseEvent* event)
{
    // Cleared ahead of the early returns, so that the canvas leaves its drag state however the
    // press was handled.
    mouseInUse = false;
    if (pressRefused) {
        pressRefused = false;
        return;
    }
    // After a drag of width or feather the tool gets no release, just as it got no press.
    if (!activeTool || propertyDragActive || !areLayersSane())
        return;
    strokeManager->mouseReleaseEvent(event);
    pointerTool(event->button() == Qt::RightButton)->mouseReleaseEvent(event);
}

void ScribbleArea::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (!activeTool)
        return;
    // A double click is a second press: it must not draw where the press
    // was refused, and neither must the release after it.
    if (refuseHiddenLayer(event->button(), false)) {
        pressRefused = true;
        return;
    }
    activeTool->mouseDoubleClickEvent(event);
}

void ScribbleArea::wheelEvent(QWheelEvent* event)
{
    if (!(event->modifiers() & Qt::ControlModifier)) {
        // Without Control the event is passed on, so that a parent widget can use the wheel.
        event->ignore();
        return;
    }
    if (event->angleDelta().y() > 0)
        zoom();
    else
        zoom1();
    event->accept();
}

void ScribbleArea::tabletEvent(QTabletEvent* event)
{
    strokeManager->tabletEvent(event);
    if (activeTool)
        activeTool->adjustPressureSensitiveProperties(strokeManager->getPressure(),
                                                      event->pointerType() == QTabletEvent::Cursor);
    if (event->pointerType() == QTabletEvent::Eraser) {
        // The tool is remembered only once: further events from the eraser end find the value set,
        // and would otherwise record the eraser itself.
        if (tabletEraserPrevTool == -1 && activeTool) {
            tabletEraserPrevTool = activeTool->type();
            emit eraserOn();
        }
    } else if (tabletEraserPrevTool != -1) {
        // Turning the pen back gives the pen tool if that was in use, and the pencil in other
        // cases.
        if (tabletEraserPrevTool == PEN)
            emit penOn();
        else
            emit pencilOn();
        tabletEraserPrevTool = -1;
    }
    // Qt then delivers the matching mouse event, which the handlers route.
    event->ignore();
}

bool ScribbleArea::event(QEvent* event)
{
    // A selection or a line in the making needs Return and Escape to end:
    // no shortcut takes them from the canvas meanwhile.
    if (event->type() == QEvent::ShortcutOverride) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        const bool pending = selectionActive || (activeTool && activeTool->expectsKeys());
        if (pending && (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape)) {
            // Accepting the override makes Qt deliver the key as an ordinary key press, which
            // keyPressEvent() or the active tool then handles.
            event->accept();
            return true;
        }
    }
    return QWidget::event(event);
}

void ScribbleArea::keyPressEvent(QKeyEvent* event)
{
    // The active tool sees the key first and can consume it; what follows is for keys it leaves.
    if (activeTool && activeTool->keyPressEvent(event))
        return;
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    if ((modifiers & Qt::ShiftModifier) && (modifiers & Qt::ControlModifier)) {
        // Entered once; the keys pressed while it lasts change nothing more.
        if (!quickEraserActive && activeTool) {
            // Read before the switch, because they belong to the tool being left. The eraser's own
            // width is saved too, since setWidth() below overwrites it in the tool and in the
            // settings.
            const qreal width = activeTool->properties.width;
            const qreal feather = activeTool->properties.feather;
            quickEraserActive = true;
            quickEraserPrevTool = activeTool->type();
            quickEraserPrevWidth = getTool(ERASER)->properties.width;
            setCurrentTool(ERASER);
            // Wider than the tool left by a 52nd of what it lacks to 200: a width of 96 becomes
            // 98, and 200 stays 200. It applies to the eraser, because that has just been made
            // current.
            setWidth(width + (200 - width) / 52);
            setFeather(feather);
            plainDebug() << "ctrl-shift";
        }
        return;
    }

    // Moves the selection by one document unit. Both moving rectangles are kept equal, so a Return
    // straight after the key commits exactly what is shown.
    auto nudge = [this](qreal dx, qreal dy) {
        tempTransformedSelectionRect.translate(dx, dy);
        transformedSelectionRect = tempTransformedSelectionRect;
        calculateSelectionTransformation();
        update();
    };
    switch (event->key()) {
    case Qt::Key_Right:
        if (selectionActive) {
            nudge(1, 0);
        } else {
            // With no selection the arrow keys step through frames and layers instead.
            editor->scrubForward();
            event->ignore();
        }
        break;
    case Qt::Key_Left:
        if (selectionActive) {
            nudge(-1, 0);
        } else {
            editor->scrubBackward();
            event->ignore();
        }
        break;
    case Qt::Key_Up:
        if (selectionActive) {
            nudge(0, -1);
        } else {
            editor->previousLayer();
            event->ignore();
        }
        break;
    case Qt::Key_Down:
        if (selectionActive) {
            nudge(0, 1);
        } else {
            editor->nextLayer();
            event->ignore();
        }
        break;
    case Qt::Key_Return:
        if (selectionActive) {
            // Committed before deselectAll() discards the pending move.
            paintTransformedSelection();
            deselectAll();
        } else {
            event->ignore();
        }
        break;
    case Qt::Key_Escape:
        if (selectionActive)
            escape();
        break;
    case Qt::Key_Backspace:
        if (selectionActive)
            deleteSelection();
        break;
    case Qt::Key_F1:
        // F1 to F3 set the members directly and store nothing, so the change lasts only while the
        // key is held; keyReleaseEvent() goes back to the stored gradient mode.
        outlinesEnabled = true;
        emit outlinesChanged(true);
        gradientsMode = 0;
        updateAllVectorLayersAtCurrentFrame();
        break;
    case Qt::Key_F2:
        gradientsMode = 1;
        updateAllVectorLayersAtCurrentFrame();
        break;
    case Qt::Key_F3:
        gradientsMode = 2;
        updateAllVectorLayersAtCurrentFrame();
        break;
    default:
        event->ignore();
    }
}

void ScribbleArea::endQuickEraser()
{
    // The eraser gets its own width back, kept as it was before.
    getTool(ERASER)->properties.width = quickEraserPrevWidth;
    // setWidth() stored the widened value when the quick eraser began, so the setting has to be
    // put right as well.
    QSettings settings(QStringLiteral("Tarvik"), QStringLiteral("Tarvik"));
    settings.setValue(QStringLiteral("eraserWidth"), quickEraserPrevWidth);
    quickEraserActive = false;
    setCurrentTool(quickEraserPrevTool);
}

void ScribbleArea::keyReleaseEvent(QKeyEvent* event)
{
    // A held key repeats its release too; only the real one ends it.
    if (quickEraserActive && !event->isAutoRepeat())
        endQuickEraser();
    // For F1 to F3 the setting is read back by passing -1; the outlines shown by F1 are switched
    // off with it.
    switch (event->key()) {
    case Qt::Key_F1:
        outlinesEnabled = false;
        emit outlinesChanged(false);
        setGradients(-1);
        updateAllVectorLayersAtCurrentFrame();
        break;
    case Qt::Key_F2:
    case Qt::Key_F3:
        setGradients(-1);
        updateAllVectorLayersAtCurrentFrame();
        break;
    default:
        event->ignore();
    }
}

// --- Vector area fill ------------------------------------------------------------

bool ScribbleArea::floodFill(VectorImage* vectorImage, QPoint point, unsigned int targetColour,
                             unsigned int replacementColour, int tolerance)
{
    // Returns true only when the area was filled. A click on a stroke fails without a word, and
    // the other failures are explained in a message box.
    if (!vectorImage)
        return false;
    // The strokes alone, opaque, as the view shows them; outputImage paints
    // at the size of the picture it is given.
    QImage strokes(size(), QImage::Format_ARGB32_Premultiplied);
    if (!strokes.isNull())
        vectorImage->outputImage(&strokes, size(), tempView, true, thinLinesEnabled, 1.0, true, 0);
    const int colourNumber = getTool(BRUSH)->properties.colourNumber;
    switch (VectorAreaFill::fill(vectorImage, strokes, tempView, getTempViewScale(), point, targetColour,
                                 replacementColour, tolerance, colourNumber)) {
    case VectorAreaFill::Filled:
        // Clears the buffer and the tools too, so no trace of the search stays on the canvas.
        deselectAll();
        return true;
    case VectorAreaFill::OnStroke:
        return false;
    case VectorAreaFill::OutOfBound:
        floodFillError(1);
        return false;
    case VectorAreaFill::NoClosedPath:
        // The box shows the boundary points the search found.
        update();
        floodFillError(2);
        return false;
    case VectorAreaFill::NoRootIndex:
        update();
        floodFillError(3);
        return false;
    }
    return false;
}

void ScribbleArea::floodFillError(int errorType)
{
    const QString message = errorType == 1
                                ? QStringLiteral("There is a gap in your drawing (or maybe you have zoomed too much).")
                                : QStringLiteral("Sorry! This doesn't always work.Please try again (zoom a bit, click at "
                                                 "another location... )<br>if it doesn't work, zoom a bit and check "
                                                 "that your paths are connected by pressing F1.).");
    QString reason;
    switch (errorType) {
    case 1: reason = QStringLiteral("Out of bound."); break;
    case 2: reason = QStringLiteral("Could not find a closed path."); break;
    case 3: reason = QStringLiteral("Could not find the root index."); break;
    default: break;
    }
    QMessageBox::warning(this, tr("Flood fill error"), message + QStringLiteral("<br><br>Error: ") + reason,
                         QMessageBox::Ok);
    // Done only once the box is closed, so that the marks in the buffer can be seen while the
    // message is read.
    bufferImage->clear();
    deselectAll();
}
