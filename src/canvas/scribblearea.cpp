#include "scribblearea.h"

#include <QPainter>
#include <QPixmapCache>
#include <QResizeEvent>
#include <QSettings>

#include "basetool.h"
#include "bitmapimage.h"
#include "brushtool.h"
#include "buckettool.h"
#include "editor.h"
#include "erasertool.h"
#include "eyedroppertool.h"
#include "handtool.h"
#include "layer.h"
#include "layerbitmap.h"
#include "layercamera.h"
#include "layervector.h"
#include "movetool.h"
#include "object.h"
#include "penciltool.h"
#include "pentool.h"
#include "plaindebug.h"
#include "polylinetool.h"
#include "qt4rect.h"
#include "selecttool.h"
#include "smudgetool.h"
#include "strokemanager.h"
#include "tarviksettings.h"
#include "vectorimage.h"
#include "viewscale.h"

namespace {

QString onOff(bool on)
{
    return on ? QStringLiteral("true") : QStringLiteral("false");
}

// The rest position of the selection rectangles after a deselection.
const QRectF restSelection(10, 10, 20, 20);

}

// --- Construction --------------------------------------------------------

ScribbleArea::ScribbleArea(QWidget* parent, Editor* editor)
    : QWidget(parent), editor(editor)
{
    strokeManager = new StrokeManager();

    const QList<BaseTool*> tools = {new PenTool(),      new PencilTool(),     new BrushTool(),
                                    new EraserTool(),   new BucketTool(),     new EyedropperTool(),
                                    new HandTool(),     new MoveTool(),       new PolylineTool(),
                                    new SelectTool(),   new SmudgeTool()};
    for (BaseTool* tool : tools)
        toolHash.insert(tool->type(), tool);
    for (BaseTool* tool : getTools())
        tool->initialize(editor, this);

    readDisplaySettings();

    tabletEraserPrevTool = -1;
    setAttribute(Qt::WA_StaticContents);
    setBackgroundBrush(QStringLiteral("white"));
    bufferImage = new BitmapImage(nullptr);

    const QRectF empty(QRect(QPoint(0, 0), QSize(0, 0)));
    selectionRect = empty;
    transformedSelectionRect = empty;
    tempTransformedSelectionRect = empty;
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::MinimumExpanding);
    QPixmapCache::setCacheLimit(61440);
    updateAllPending = false;
}

ScribbleArea::~ScribbleArea()
{
    qDeleteAll(toolHash);
    delete strokeManager;
    delete bufferImage;
}

void ScribbleArea::readDisplaySettings()
{
    QSettings settings(QStringLiteral("Tarvik"), QStringLiteral("Tarvik"));
    followContourEnabled = false;
    curveOpacity = (100 - settings.value(QStringLiteral("curveOpacity")).toInt()) / 100.0;
    int smoothing = settings.value(QStringLiteral("curveSmoothing")).toInt();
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

int ScribbleArea::readGradientsSetting() const
{
    QSettings settings(QStringLiteral("Tarvik"), QStringLiteral("Tarvik"));
    const QString stored = settings.value(QStringLiteral("gradients")).toString();
    return stored.isEmpty() ? 2 : stored.toInt();
}

// --- Tools ---------------------------------------------------------------

void ScribbleArea::setCurrentTool(ToolType type)
{
    if (activeTool && activeTool->type() != type) {
        plainDebug() << "Set Current Tool" << BaseTool::TypeName(type);
        if (activeTool->type() == MOVE) {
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

void ScribbleArea::setPreserveAlpha(bool preserveAlpha)
{
    if (!activeTool)
        return;
    const ToolType owner = propertyOwner(activeTool->type());
    if (owner == PENCIL || owner == PEN || owner == BRUSH)
        getTool(owner)->properties.preserveAlpha = preserveAlpha ? 1 : 0;
}

void ScribbleArea::setFollowContour(bool followContour)
{
    followContourEnabled = followContour;
}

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

QTransform ScribbleArea::getView() const
{
    Layer* layer = editor->getCurrentLayer();
    if (!layer)
        return QTransform();
    if (layer->type == Layer::CAMERA)
        return static_cast<LayerCamera*>(layer)->getViewAtFrame(editor->currentFrame);
    return myView;
}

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
    tempView = view * centralView;
    if (!editor->object)
        return;
    for (Layer* layer : qAsConst(editor->object->layers)) {
        if (layer->type == Layer::VECTOR)
            static_cast<LayerVector*>(layer)->setView(tempView);
    }
}

void ScribbleArea::recentre()
{
    centralView = QTransform::fromTranslate(width() * 0.5, height() * 0.5);
    updateAllFrames();
}

void ScribbleArea::zoom()
{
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
    myView.reset();
    recentre();
}

void ScribbleArea::toggleMirror()
{
    myView = myView * QTransform(-1, 0, 0, 1, 0, 0);
    updateAllFrames();
}

void ScribbleArea::toggleMirrorV()
{
    myView = myView * QTransform(1, 0, 0, -1, 0, 0);
    updateAllFrames();
}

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
    const int type = editor->getCurrentLayer()->type;
    return type == Layer::BITMAP || type == Layer::VECTOR;
}

QRectF ScribbleArea::visibleArea() const
{
    return tempView.inverted().mapRect(QRectF(QRect(-2, -2, width() + 3, height() + 3)));
}

// --- Refresh and modification ---------------------------------------------

void ScribbleArea::updateFrame()
{
    updateFrame(editor->currentFrame);
}

void ScribbleArea::updateFrame(int frame)
{
    setView();
    // A frame before every key has no cached picture to drop.
    const int keyFrame = editor->getLastFrameAtFrame(frame);
    if (keyFrame != -1)
        QPixmapCache::remove(QStringLiteral("frame") + QString::number(keyFrame));
    useFrameCache = true;
    update();
}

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

void ScribbleArea::updateAllVectorLayersAt(int frame)
{
    if (editor->object) {
        for (Layer* layer : qAsConst(editor->object->layers)) {
            if (layer->type != Layer::VECTOR)
                continue;
            if (VectorImage* image = static_cast<LayerVector*>(layer)->getLastVectorImageAtFrame(frame, 0))
                image->setModified(true);
        }
    }
    updateFrame(editor->currentFrame);
}

void ScribbleArea::updateAllVectorLayers()
{
    if (editor->object) {
        for (Layer* layer : qAsConst(editor->object->layers)) {
            if (layer->type == Layer::VECTOR)
                static_cast<LayerVector*>(layer)->setModified(true);
        }
    }
    updateAllFrames();
}

void ScribbleArea::setModified(int layerNumber, int frameNumber)
{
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
    editor->backup(tr("DeleteSel"));
    Layer* layer = editor->getCurrentLayer();
    if (!layer)
        return;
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
    editor->backup(tr("ClearImg"));
    Layer* layer = editor->getCurrentLayer();
    if (!layer)
        return;
    if (layer->type == Layer::VECTOR) {
        if (VectorImage* image = static_cast<LayerVector*>(layer)->getLastVectorImageAtFrame(editor->currentFrame, 0))
            image->clear();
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
    selectionRect = rect;
    transformedSelectionRect = rect;
    tempTransformedSelectionRect = rect;
    selectionActive = active;
    displaySelectionProperties();
}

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

void ScribbleArea::calculateSelectionRect()
{
    selectionTransformation.reset();
    Layer* layer = editor->getCurrentLayer();
    if (!layer || layer->type != Layer::VECTOR)
        return;
    if (VectorImage* image = static_cast<LayerVector*>(layer)->getLastVectorImageAtFrame(editor->currentFrame, 0)) {
        image->calculateSelectionRect();
        setSelection(image->getSelectionRect(), true);
    }
}

void ScribbleArea::calculateSelectionTransformation()
{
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

void ScribbleArea::paintTransformedSelection()
{
    Layer* layer = editor->getCurrentLayer();
    if (!layer || !selectionActive)
        return;
    if (layer->type == Layer::BITMAP && transformedSelectionRect != selectionRect) {
        BitmapImage* image = static_cast<LayerBitmap*>(layer)->getLastBitmapImageAtFrame(editor->currentFrame, 0);
        if (!image) {
            plainDebug() << "NULL image pointer!" << editor->currentLayer << editor->currentFrame;
            return;
        }
        const bool smooth = selectionRect.width() != transformedSelectionRect.width()
                            || selectionRect.height() != transformedSelectionRect.height();
        const QRect source = qt4Rect(selectionRect);
        BitmapImage moved = image->copy(source);
        moved.transform(transformedSelectionRect, smooth);
        image->clear(source);
        image->paste(&moved);
    } else if (layer->type == Layer::VECTOR) {
        if (VectorImage* image = static_cast<LayerVector*>(layer)->getLastVectorImageAtFrame(editor->currentFrame, 0))
            image->applySelectionTransformation();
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

// --- Events ----------------------------------------------------------------

// Only the background so far; the layers, onion skins and overlays are
// composed by the renderer.
void ScribbleArea::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setWorldMatrixEnabled(true);
    painter.setWorldTransform(tempView);
    painter.setPen(Qt::NoPen);
    painter.setBrush(backgroundBrush);
    painter.drawRect(visibleArea());
}

// recentre() also refreshes every frame.
void ScribbleArea::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    canvas = QPixmap(size());
    recentre();
}
