/*
 * Keeps the editing position (layer, frame, list of key frames) and carries out the commands that
 * act on the document, passing them between the canvas and the main window's docks. A change to a
 * key is reported through modification(), which notes the key; backup() uses that note to record
 * keys before the next change, and undo() and redo() walk the records. Moves to another frame go
 * through scrubTo(), which playback, imports and undo share. Exports hand the canvas view and a
 * size to the document, while movie imports run ffmpeg and then import its pictures one frame
 * after another.
 */
#include "editor.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QDockWidget>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QProgressDialog>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QSvgGenerator>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QUuid>

#include <algorithm>
#include <iterator>
#include <memory>

#include "backupbitmapelement.h"
#include "backupvectorelement.h"
#include "basetool.h"
#include "displayoptiondockwidget.h"
#include "ffmpegrunner.h"
#include "filechooser.h"
#include "fittransform.h"
#include "framerate.h"
#include "imagereadahead.h"
#include "layer.h"
#include "layerbitmap.h"
#include "layercamera.h"
#include "layerimage.h"
#include "layersound.h"
#include "layervector.h"
#include "mainwindow2.h"
#include "object.h"
#include "palette.h"
#include "plaindebug.h"
#include "qt4rect.h"
#include "rectmap.h"
#include "safefile.h"
#include "scribblearea.h"
#include "timeline.h"
#include "tooloptiondockwidget.h"
#include "toolsetwidget.h"

namespace {

// backupKey() cuts the list to 19 before it appends, so the list holds at most 20 records,
// counting the one that undo() adds for the state it is about to leave.
const int maximumBackups = 20;

// The MIME format that marks the Editor's own copies on the system clipboard;
// its data names the Editor, so another running Tarvik's copy is foreign.
const QString ownCopyFormat = QStringLiteral("application/x-tarvik-own-copy");

// Each preference writes its one key through its own handle.
void storePreference(const char* key, const QVariant& value)
{
    QSettings settings(QStringLiteral("Tarvik"), QStringLiteral("Tarvik"));
    settings.setValue(QLatin1String(key), value);
}

// The stored folder or file a dialog starts at; the home folder when the key
// is missing, `whenEmpty` when it holds an empty value.
QString startPath(const char* key, const QString& whenEmpty)
{
    QSettings settings(QStringLiteral("Tarvik"), QStringLiteral("Tarvik"));
    const QString path = settings.value(QLatin1String(key), QDir::homePath()).toString();
    return path.isEmpty() ? whenEmpty : path;
}

// Picks the layer types whose LayerImage key list addKey() and removeKey() work on after a
// static_cast. A null layer gives false, so the callers need no separate test for it.
bool isKeyedDrawingOrCamera(const Layer* layer)
{
    return layer
           && (layer->type == Layer::BITMAP || layer->type == Layer::VECTOR
               || layer->type == Layer::CAMERA);
}

// Looks a layer up by its id instead of its index, because undo records and the note of the last
// change must still find their layer after layers have been moved or deleted. Gives null when no
// layer carries the id any more.
Layer* layerWithId(const Object* object, int id)
{
    if (!object)
        return nullptr;
    for (Layer* layer : object->layers) {
        if (layer->id == id)
            return layer;
    }
    return nullptr;
}

}

// --- Construction ----------------------------------------------------------

Editor::Editor(MainWindow2* mainWindow) : QWidget(nullptr), mainWindow(mainWindow)
{
    // Comes first because the timer interval below divides by fps, which has to be read and
    // clamped before that.
    readSettings();

    timer = new QTimer(this);
    timer->setTimerType(Qt::PreciseTimer);
    // Integer division: 12 frames a second give 83 ms, slightly less than the exact 83.3.
    // playbackTick() measures with this same rounded interval, so its count of due frames matches
    // the timer.
    timer->setInterval(1000 / fps);
    connect(timer, &QTimer::timeout, this, &Editor::playbackTick);
    // Drawn once and kept for the Editor's life, since clipboardChanged() recognises an earlier
    // copy by comparing its data with this mark.
    clipboardMark = QUuid::createUuid().toByteArray();

    playing = false;
    looping = false;
    sound = true;
    frameList = {1};
    currentFrame = 1;
    currentLayer = 0;

    // Both widgets must exist before makeConnections() connects them, and the canvas also before
    // setTool() below, which hands the tool to it.
    scribbleArea = new ScribbleArea(this, this);
    toolSet = new ToolSetWidget(tr("Tools"), this);

    auto* layout = new QHBoxLayout();
    layout->addWidget(scribbleArea);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    setLayout(layout);
    scribbleArea->setFocusPolicy(Qt::StrongFocus);

    makeConnections();

    plainDebug() << QLibraryInfo::location(QLibraryInfo::PluginsPath);
    plainDebug() << QLibraryInfo::location(QLibraryInfo::BinariesPath);
    plainDebug() << QLibraryInfo::location(QLibraryInfo::LibrariesPath);

    currentColour = Qt::black;
    setTool(PENCIL);
    setAcceptDrops(true);
}

Editor::~Editor()
{
    delete object;
    // Cleared before clearBackup(), because that emits undoRecordsChanged and a receiver asking
    // for the document must not get the deleted one.
    object = nullptr;
    clearBackup();
}

void Editor::readSettings()
{
    QSettings settings(QStringLiteral("Tarvik"), QStringLiteral("Tarvik"));
    autosave = settings.value(QStringLiteral("autosave")).toBool();
    autosaveNumber = settings.value(QStringLiteral("autosaveNumber")).toInt();
    // A missing key reads as 0. It is replaced by 20 and stored at once, so whoever reads the
    // settings later finds the number in use.
    if (autosaveNumber == 0) {
        autosaveNumber = 20;
        settings.setValue(QStringLiteral("autosaveNumber"), autosaveNumber);
    }

    const struct {
        const char* key;
        int fallback;
        int* member;
    } opacities[] = {{"onionLayer1Opacity", 50, &onionLayer1Opacity},
                     {"onionLayer2Opacity", 0, &onionLayer2Opacity},
                     {"onionLayer3Opacity", 0, &onionLayer3Opacity}};
    // A null value marks a key that was never stored. Testing for that, and not for 0, keeps an
    // opacity the user has set to 0; only a missing key gets its fallback.
    for (const auto& opacity : opacities) {
        const QString key = QLatin1String(opacity.key);
        if (settings.value(key).isNull())
            settings.setValue(key, opacity.fallback);
    }
    for (const auto& opacity : opacities)
        *opacity.member = settings.value(QLatin1String(opacity.key)).toInt();

    fps = settings.value(QStringLiteral("fps")).toInt();
    // A missing or non-numeric rate reads as 0 and is replaced in the settings too. A rate that is
    // merely out of range is clamped below for this run, while the stored number stays as it is.
    if (fps == 0) {
        fps = 12;
        settings.setValue(QStringLiteral("fps"), fps);
    }
    fps = clampFps(fps);
}

void Editor::makeConnections()
{
    connect(scribbleArea, &ScribbleArea::pencilOn, toolSet, &ToolSetWidget::pencilOn);
    connect(scribbleArea, &ScribbleArea::eraserOn, toolSet, &ToolSetWidget::eraserOn);
    connect(scribbleArea, &ScribbleArea::selectOn, toolSet, &ToolSetWidget::selectOn);
    connect(scribbleArea, &ScribbleArea::moveOn, toolSet, &ToolSetWidget::moveOn);
    connect(scribbleArea, &ScribbleArea::penOn, toolSet, &ToolSetWidget::penOn);
    connect(scribbleArea, &ScribbleArea::handOn, toolSet, &ToolSetWidget::handOn);
    connect(scribbleArea, &ScribbleArea::polylineOn, toolSet, &ToolSetWidget::polylineOn);
    connect(scribbleArea, &ScribbleArea::bucketOn, toolSet, &ToolSetWidget::bucketOn);
    connect(scribbleArea, &ScribbleArea::eyedropperOn, toolSet, &ToolSetWidget::eyedropperOn);
    connect(scribbleArea, &ScribbleArea::brushOn, toolSet, &ToolSetWidget::brushOn);
    connect(scribbleArea, &ScribbleArea::smudgeOn, toolSet, &ToolSetWidget::smudgeOn);

    // Onion toggles make a round trip: the display dock emits them through the editor to the
    // canvas, and the canvas answers with a changed signal that the editor passes back to the
    // buttons. The canvas thus holds the state, and the buttons show what it reports.
    connect(this, &Editor::toggleOnionPrev, scribbleArea, &ScribbleArea::toggleOnionPrev);
    connect(this, &Editor::toggleOnionNext, scribbleArea, &ScribbleArea::toggleOnionNext);
    connect(scribbleArea, &ScribbleArea::thinLinesChanged, this, &Editor::changeThinLinesButton);
    connect(scribbleArea, &ScribbleArea::outlinesChanged, this, &Editor::changeOutlinesButton);
    connect(scribbleArea, &ScribbleArea::onionPrevChanged, this, &Editor::onionPrevChanged);
    connect(scribbleArea, &ScribbleArea::onionNextChanged, this, &Editor::onionNextChanged);
    connect(this, &Editor::selectAll, scribbleArea, &ScribbleArea::selectAll);
    // Both signal and slot have two overloads, so qOverload has to name the one meant: the plain
    // form marks the current layer as changed, the int form the layer whose number it carries.
    connect(scribbleArea, qOverload<>(&ScribbleArea::modification), this,
            qOverload<>(&Editor::modification));
    connect(scribbleArea, qOverload<int>(&ScribbleArea::modification), this,
            qOverload<int>(&Editor::modification));
    // This arrives for copies made by copy() as well as for those of other programs;
    // clipboardChanged() tells them apart.
    connect(QApplication::clipboard(), &QClipboard::dataChanged, this, &Editor::clipboardChanged);
}

QTransform Editor::map(QRectF source, QRectF target)
{
    return rectMap(source, target);
}

// --- Docks of the main window -----------------------------------------------

TimeLine* Editor::getTimeLine() const
{
    return timeLine();
}

// The docks are read from the main window at each call and not kept, so one made after this Editor
// is still found. Without a main window the result is null, which is why the callers test it each
// time.
TimeLine* Editor::timeLine() const
{
    return mainWindow ? mainWindow->timeLine : nullptr;
}

Palette* Editor::paletteDock() const
{
    return mainWindow ? mainWindow->palette : nullptr;
}

ToolOptionDockWidget* Editor::toolOptions() const
{
    return mainWindow ? mainWindow->toolOptionWidget : nullptr;
}

DisplayOptionDockWidget* Editor::displayOptions() const
{
    return mainWindow ? mainWindow->displayOptionWidget : nullptr;
}

void Editor::restorePalettesSettings(bool floating, bool position, bool size)
{
    const struct {
        QDockWidget* dock;
        const char* name;
    } docks[] = {{paletteDock(), "colourPalette"},
                 {timeLine(), "timelinePalette"},
                 {toolSet, "drawPalette"},
                 {toolOptions(), "optionPalette"},
                 {displayOptions(), "displayPalette"}};
    QSettings settings(QStringLiteral("Tarvik"), QStringLiteral("Tarvik"));
    // The settings keys are put together from the name and a suffix, for example
    // "timelinePalettePosition". Docks that do not exist are passed over.
    for (const auto& entry : docks) {
        if (!entry.dock)
            continue;
        const QString name = QLatin1String(entry.name);
        const QPoint storedPosition =
            settings.value(name + QStringLiteral("Position"), QPoint(100, 100)).toPoint();
        const QSize storedSize = settings.value(name + QStringLiteral("Size"), QSize(400, 300)).toSize();
        const bool storedFloating = settings.value(name + QStringLiteral("Floating"), false).toBool();
        // A docked widget is placed by the main window's layout, so the floating state is settled
        // before the position and the size are applied.
        if (floating)
            entry.dock->setFloating(storedFloating);
        if (position)
            entry.dock->move(storedPosition);
        if (size)
            entry.dock->resize(storedSize);
        // Done whatever the three flags say, so a call with all of them false still brings the
        // docks into view.
        entry.dock->show();
    }
}

// --- Accessors -----------------------------------------------------------------

Layer* Editor::getCurrentLayer(int offset) const
{
    // The sum is handed on without a range check, and there may be no document, so callers test
    // the result for null.
    return object ? object->getLayer(currentLayer + offset) : nullptr;
}

int Editor::allLayers() const
{
    return scribbleArea->showAllLayers();
}

// --- Document binding -----------------------------------------------------------

void Editor::setObject(Object* newObject)
{
    // Setting the bound document again is ignored, so the editing position and frameList, which
    // are reset at the end of this method, are kept.
    if (!newObject || newObject == object)
        return;
    // The replaced document is the main window's to dispose of; its key
    // signals must not reach the key-frame list of the new one meanwhile.
    if (object)
        disconnect(object, nullptr, this, nullptr);
    object = newObject;
    // The two imageAdded overloads report one key or a run of frames; from here on frameList
    // follows the document through these signals and imageRemoved.
    connect(object, qOverload<int>(&Object::imageAdded), this, qOverload<int>(&Editor::addFrame));
    connect(object, qOverload<int, int>(&Object::imageAdded), this,
            qOverload<int, int>(&Editor::addFrame));
    connect(object, &Object::imageRemoved, this, &Editor::removeFrame);
    currentLayer = 0;
    currentFrame = 1;
    frameList = {1};
}

void Editor::updateObject()
{
    if (!object)
        return;
    // The editing position and rate may come from a file: hold them in range.
    currentLayer = qBound(0, currentLayer, qMax(0, object->getLayerCount() - 1));
    currentFrame = qMax(1, currentFrame);
    // Passing fps through its own setter clamps it and brings the timer interval and the timeline
    // into line with it.
    changeFps(fps);

    scribbleArea->resetColours();
    if (Palette* dock = paletteDock())
        dock->selectColorListRow(0);
    if (TimeLine* dock = timeLine())
        dock->updateLayerNumber(object->getLayerCount());
    if (Palette* dock = paletteDock())
        dock->updateList();
    // Undo records find their layer by id, and another document may use the same ids. Dropping
    // them here keeps an undo from writing a picture of the former document into this one.
    clearBackup();
    scribbleArea->resetColours();
    if (Palette* dock = paletteDock())
        dock->selectColorListRow(0);
    scribbleArea->updateAllFrames();
    updateMaxFrame();
}

void Editor::resetUI()
{
    updateObject();
    // Replaces the length that updateObject() has just worked out; the 0 stands until the next
    // updateMaxFrame(), for example from play().
    maxFrame = 0;
    currentFrame = 0;
    // scrubTo() takes 0 as frame 1, so the reset ends on the first frame.
    scrubTo(0);
}

// --- View commands -----------------------------------------------------------------

void Editor::setzoom()
{
    scribbleArea->zoom();
}

void Editor::setzoom1()
{
    scribbleArea->zoom1();
}

void Editor::rotatecw()
{
    scribbleArea->rotatecw();
}

void Editor::rotateacw()
{
    scribbleArea->rotateacw();
}

void Editor::resetView()
{
    scribbleArea->resetView();
}

void Editor::toggleMirror()
{
    if (object)
        object->toggleMirror();
    scribbleArea->toggleMirror();
}

void Editor::toggleMirrorV()
{
    if (object)
        object->toggleMirror();
    scribbleArea->toggleMirrorV();
}

void Editor::gridview()
{
    resetView();
    scribbleArea->grid();
    // The answer is not used yet.
    QMessageBox question;
    question.setText(QStringLiteral("Would you like to add a camera layer?"));
    question.exec();
}

void Editor::resetMirror()
{
    if (object)
        object->resetMirror();
}

void Editor::toggleShowAllLayers()
{
    scribbleArea->toggleShowAllLayers();
    if (TimeLine* dock = timeLine())
        dock->updateContent();
}

void Editor::clearCurrentFrame()
{
    scribbleArea->clearImage();
}

void Editor::updateFrame(int frame)
{
    scribbleArea->updateFrame(frame);
}

// The restored key's cached picture goes as well when another frame is shown.
void Editor::updateFrameAndVector(int frame)
{
    scribbleArea->updateFrame(frame);
    scribbleArea->updateAllVectorLayersAt(frame);
}

void Editor::setTool(ToolType type)
{
    // The canvas is switched first, so that receivers of changeTool find it already on the new
    // tool.
    scribbleArea->setCurrentTool(type);
    emit changeTool(type);
}

// --- Tool properties and colour ---------------------------------------------------

void Editor::setWidth(qreal width)
{
    scribbleArea->setWidth(width);
    emit penWidthValueChange(width);
}

void Editor::setFeather(qreal feather)
{
    scribbleArea->setFeather(feather);
    emit penFeatherValueChange(feather);
}

// The number carries three states: negative leaves the canvas as it is, 0 switches off and a
// positive number switches on. The signal passes the number on unchanged, so listeners also get to
// see a negative one. setPreserveAlpha(), setFollowContour() and setPressure() follow the same
// rule.
void Editor::setInvisibility(int invisibility)
{
    if (invisibility >= 0)
        scribbleArea->setInvisibility(invisibility > 0);
    emit penInvisiblityValueChange(invisibility);
}

void Editor::setPreserveAlpha(int preserveAlpha)
{
    if (preserveAlpha >= 0)
        scribbleArea->setPreserveAlpha(preserveAlpha > 0);
    emit penPreserveAlphaValueChange(preserveAlpha);
}

void Editor::setFollowContour(int followContour)
{
    if (followContour >= 0)
        scribbleArea->setFollowContour(followContour > 0);
    emit penFollowContourValueChange(followContour);
}

void Editor::setPressure(int pressure)
{
    if (pressure >= 0)
        scribbleArea->setPressure(pressure > 0);
    emit penPressureValueChange(pressure);
}

void Editor::setToolProperties(const Properties& properties)
{
    // Goes through the setters instead of writing to the canvas, so that each value also reaches
    // the listeners of its signal.
    setWidth(properties.width);
    setFeather(properties.feather);
    setPressure(properties.pressure);
    setPreserveAlpha(properties.preserveAlpha);
    setInvisibility(properties.invisibility);
}

void Editor::selectVectorColourNumber(int colourNumber)
{
    // A negative number names no palette entry; returning here leaves the canvas, the palette row
    // and the announced colour untouched.
    if (colourNumber < 0)
        return;
    scribbleArea->setColour(colourNumber);
    if (Palette* dock = paletteDock())
        dock->selectColorListRow(colourNumber);
    // Without a document there is no entry to look up, so the editor's own currentColour is shown
    // and announced instead.
    const QColor colour = object ? object->getColour(colourNumber).colour : currentColour;
    if (Palette* dock = paletteDock())
        dock->setColour(colour);
    emit penColorValueChange(colour);
}

void Editor::setBitmapColour(QColor colour)
{
    scribbleArea->setColour(colour);
    if (Palette* dock = paletteDock())
        dock->setColour(colour);
    emit penColorValueChange(colour);
}

// --- Modifications and undo --------------------------------------------------------

void Editor::modification()
{
    modification(currentLayer);
}

void Editor::modification(int layer)
{
    if (object)
        object->modification();
    // These four members are the note that backupLayer() works from. They name the key by its
    // layer's id and its own frame, because the user may have gone to another layer or frame by
    // then. With a key on frame 5 and frame 8 shown, lastModifiedFrame is 8 and
    // lastModifiedKeyFrame is 5.
    lastModifiedFrame = currentFrame;
    lastModifiedLayer = layer;
    Layer* modified = object ? object->getLayer(layer) : nullptr;
    lastModifiedLayerId = modified ? modified->id : -1;
    lastModifiedKeyFrame = shownKeyFrame(modified, currentFrame);
    scribbleArea->update();
    if (TimeLine* dock = timeLine())
        dock->updateContent();
    ++modificationCount;
    // The count is raised first and must exceed the number, so with 20 the 21st change after a
    // reset asks for a save. It also rises while autosave is off, so switching autosave on can
    // bring a request at the very next change.
    if (autosave && modificationCount > autosaveNumber) {
        modificationCount = 0;
        emit needSave();
    }
}

// Turns a frame on view into the own frame of the key shown there, which may lie earlier. The
// result is -1 for a missing layer, for a layer that is neither bitmap nor vector, and where no
// key is in force; backupKey() takes that as nothing to record.
int Editor::shownKeyFrame(Layer* layer, int frameNumber)
{
    if (!layer || (layer->type != Layer::BITMAP && layer->type != Layer::VECTOR))
        return -1;
    const auto* keys = static_cast<LayerImage*>(layer);
    const int index = keys->getLastIndexAtFrame(frameNumber);
    return index < 0 ? -1 : keys->getFramePositionAt(index);
}

// The key changed last is recorded as it is now, then the key about to
// change when it is another one (keys are compared, not the frames shown:
// a key added on the frame last drawn at is a different key).
void Editor::backup(QString undoText)
{
    backupLayer(currentLayer, undoText);
}

void Editor::backupLayer(int layerNumber, QString undoText)
{
    bool sameKey = false;
    // False until a change has been noted, since clearBackup() sets both members to -1. In that
    // case only the key about to change is recorded.
    if (lastModifiedLayer >= 0 && lastModifiedFrame > 0) {
        Layer* last = layerWithId(object, lastModifiedLayerId);
        backupKey(last, lastModifiedKeyFrame, lastModifiedFrame, undoText);
        Layer* changing = object ? object->getLayer(layerNumber) : nullptr;
        // Layer and key must both match for one record to do. After drawing on the key of frame 1
        // while frame 3 is shown, a stroke on frame 4 still changes that key and gives one record;
        // a new key on frame 4 gives two.
        sameKey = last && last == changing
                  && lastModifiedKeyFrame == shownKeyFrame(changing, currentFrame);
    }
    if (!sameKey)
        backupAt(layerNumber, currentFrame, undoText);
    emit undoRecordsChanged();
}

void Editor::backup(int layerNumber, int frameNumber, QString undoText)
{
    // Records just the key named, without the key changed last that backupLayer() puts in front of
    // it.
    backupAt(layerNumber, frameNumber, undoText);
    emit undoRecordsChanged();
}

void Editor::backupAt(int layerNumber, int frameNumber, const QString& undoText)
{
    Layer* layer = object ? object->getLayer(layerNumber) : nullptr;
    backupKey(layer, shownKeyFrame(layer, frameNumber), frameNumber, undoText);
}

void Editor::backupKey(Layer* layer, int keyFrame, int frameNumber, const QString& undoText)
{
    // A new record ends the redo branch, so what lies above backupIndex is deleted. With five
    // records and an index of 2, records 4 and 3 go and the new one becomes number 3. An index of
    // -1 empties the list.
    while (!backupList.isEmpty() && backupIndex < backupList.size() - 1)
        delete backupList.takeLast();
    // Taking out the oldest record moves the others down by one, so the index has to go down with
    // them to stay on the same record.
    while (backupList.size() >= maximumBackups) {
        delete backupList.takeFirst();
        --backupIndex;
    }
    // The list has been trimmed by this point, so even a call that records nothing has dropped the
    // redo branch.
    if (!layer || keyFrame < 0)
        return;

    BackupElement* element = nullptr;
    if (layer->type == Layer::BITMAP) {
        const BitmapImage* key = static_cast<LayerBitmap*>(layer)->getBitmapImageAtFrame(keyFrame);
        if (!key)
            return;
        auto* bitmap = new BackupBitmapElement();
        // Shares the pixels until the key or the record is written.
        bitmap->bitmapImage = *key;
        element = bitmap;
    } else if (layer->type == Layer::VECTOR) {
        const VectorImage* key = static_cast<LayerVector*>(layer)->getVectorImageAtFrame(keyFrame);
        if (!key)
            return;
        auto* vector = new BackupVectorElement();
        vector->vectorImage = *key;
        element = vector;
    } else {
        return;
    }
    // The canvas selection is stored next to the picture, because restoreCanvas() puts it back on
    // an undo. Without it the selection frame would stay where a later action left it.
    element->undoText = undoText;
    element->selectionActive = scribbleArea->selectionActive;
    element->selectionRect = scribbleArea->selectionRect;
    element->transformedSelectionRect = scribbleArea->transformedSelectionRect;
    element->tempTransformedSelectionRect = scribbleArea->tempTransformedSelectionRect;
    element->layer = object->layers.indexOf(layer);
    element->frame = frameNumber;
    // recordedLayer() goes by this id and by keyFrame, so a record still finds its key after the
    // layer has been moved to another index.
    element->layerId = layer->id;
    element->keyFrame = keyFrame;
    backupList.append(element);
    // Keeps the index on the newest record, which is how undo() recognises that the present state
    // has not been recorded yet.
    ++backupIndex;
}

void Editor::clearBackup()
{
    qDeleteAll(backupList);
    backupList.clear();
    backupIndex = -1;
    // The note of the last change goes as well; otherwise the next backup() would look for a key
    // by an id from before the clearing.
    lastModifiedLayer = -1;
    lastModifiedFrame = -1;
    lastModifiedLayerId = -1;
    lastModifiedKeyFrame = -1;
    emit undoRecordsChanged();
}

// Records whose layer or key has gone are passed over: nothing is ever
// restored into another layer or key.
void Editor::undo()
{
    if (backupList.isEmpty() || backupIndex < 0)
        return;
    // On the newest record the present state exists only in the document, so it is appended as one
    // more record for redo() to return to. With records 0 to 2 and index 2, the present state
    // becomes record 3, record 2 is restored and the index ends at 1.
    if (backupIndex == backupList.size() - 1) {
        const BackupElement* newest = backupList.at(backupIndex);
        if (newest->type() == 1 || newest->type() == 2) {
            const int layerId = newest->layerId;
            const int keyFrame = newest->keyFrame;
            const int frame = newest->frame;
            backupKey(layerWithId(object, layerId), keyFrame, frame, QStringLiteral("NoOp"));
        }
        // backupKey() has raised the index to the record it appended; this takes it back to the
        // one to restore. When the key was gone and nothing was appended, it steps past the record
        // that could not be restored anyway.
        --backupIndex;
    }
    bool restored = false;
    // The index goes down after each attempt, so it ends one below the record that was restored,
    // or at -1 when none could be. redo() counts on that position.
    while (backupIndex >= 0 && !restored) {
        restored = backupList.at(backupIndex)->restore(this);
        --backupIndex;
    }
    if (restored) {
        // The document is told directly. Going through modification() would shift the note of the
        // key changed last and count the undo towards autosave. A successful restore() has found
        // its layer in the document, so object is not null here.
        object->modification();
        scribbleArea->calculateSelectionRect();
    }
    emit undoRecordsChanged();
}

void Editor::redo()
{
    // After an undo the index is one below the restored record, so the state to go forward to is
    // two above the index. With records 0 to 3 and index 1, the index becomes 2 and record 3 is
    // restored. A record whose key is gone makes the loop try the next one.
    while (!backupList.isEmpty() && backupIndex < backupList.size() - 2) {
        ++backupIndex;
        if (backupList.at(backupIndex + 1)->restore(this)) {
            object->modification();
            break;
        }
    }
    emit undoRecordsChanged();
}

// --- Navigation, layers and keys ------------------------------------------------------

void Editor::scrubTo(int frameNumber)
{
    if (scribbleArea->shouldUpdateAll())
        scribbleArea->updateAllFrames();
    const int oldFrame = currentFrame;
    // Frames count from 1, and 0 or less is taken as 1. play() and the looping playback rely on
    // this when they rewind with scrubTo(0).
    currentFrame = frameNumber > 0 ? frameNumber : 1;
    // Only the marker moves: the timeline repaints its old and new columns
    // from its picture, which a frame change leaves as it was.
    if (TimeLine* dock = timeLine()) {
        dock->updateFrame(oldFrame);
        dock->updateFrame(currentFrame);
    }
    // Set ahead of update(), so that the coming repaint finds it.
    scribbleArea->useFrameCache = true;
    scribbleArea->update();
}

void Editor::scrubForward()
{
    scrubTo(currentFrame + 1);
}

void Editor::scrubBackward()
{
    if (currentFrame > 1)
        scrubTo(currentFrame - 1);
}

void Editor::setCurrentLayer(int layerNumber)
{
    // Stored as given, without a range check, whereas previousLayer() and nextLayer() stop at the
    // ends.
    currentLayer = layerNumber;
    if (TimeLine* dock = timeLine())
        dock->updateContent();
    scribbleArea->updateAllFrames();
}

void Editor::previousLayer()
{
    currentLayer = qMax(0, currentLayer - 1);
    if (TimeLine* dock = timeLine())
        dock->updateContent();
    scribbleArea->updateAllFrames();
}

void Editor::nextLayer()
{
    const int count = object ? object->getLayerCount() : 0;
    if (currentLayer + 1 < count)
        ++currentLayer;
    if (TimeLine* dock = timeLine())
        dock->updateContent();
    scribbleArea->updateAllFrames();
}

void Editor::switchVisibilityOfLayer(int layerNumber)
{
    if (Layer* layer = object ? object->getLayer(layerNumber) : nullptr)
        layer->switchVisibility();
    scribbleArea->updateAllFrames();
    if (TimeLine* dock = timeLine())
        dock->updateContent();
}

// A row dropped on itself moves nothing, so the current layer stays.
void Editor::moveLayer(int i, int j)
{
    // The target j may equal the layer count, because it names the gap in front of a layer in the
    // old order, or the one after the last.
    if (!object || i < 0 || i >= object->getLayerCount() || j < 0 || j > object->getLayerCount() || i == j)
        return;
    object->moveLayer(i, j);
    // The moved layer becomes the current one. Taking it out of a lower place shifts the gap down
    // by one: a move from 1 to 3 ends on 2, while a move from 3 to 1 ends on 1.
    currentLayer = j < i ? j : j - 1;
    if (TimeLine* dock = timeLine())
        dock->updateContent();
    scribbleArea->updateAllFrames();
}

void Editor::newBitmapLayer()
{
    newLayer(&Object::addNewBitmapLayer);
}

void Editor::newVectorLayer()
{
    newLayer(&Object::addNewVectorLayer);
}

void Editor::newSoundLayer()
{
    newLayer(&Object::addNewSoundLayer);
}

void Editor::newCameraLayer()
{
    newLayer(&Object::addNewCameraLayer);
}

// The four public commands differ just in the Object method that adds the layer, so they pass it
// here as a member pointer and share the steps that follow.
void Editor::newLayer(void (Object::*add)())
{
    if (!object)
        return;
    (object->*add)();
    // The new layer is taken to be the last one in the document, which is why the count less one
    // becomes current.
    const int count = object->getLayerCount();
    if (TimeLine* dock = timeLine())
        dock->updateLayerNumber(count);
    setCurrentLayer(count - 1);
}

void Editor::deleteCurrentLayer()
{
    Layer* layer = getCurrentLayer();
    if (!layer)
        return;
    const int answer = QMessageBox::warning(
        this, tr("Warning"),
        QStringLiteral("Are you sure you want to delete layer: ") + layer->name + QStringLiteral(" ?"),
        QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok);
    if (answer != QMessageBox::Ok)
        return;
    object->deleteLayer(currentLayer);
    // The number has to change only when the last layer went. With three layers, deleting number 2
    // leaves a count of 2 and makes layer 1 current; deleting number 0 leaves the number 0 on the
    // layer that followed.
    if (currentLayer == object->getLayerCount())
        setCurrentLayer(currentLayer - 1);
    if (TimeLine* dock = timeLine())
        dock->updateLayerNumber(object->getLayerCount());
    scribbleArea->updateAllFrames();
}

void Editor::addKey()
{
    // currentFrame is passed by reference: when it already holds a key, the editor moves on to the
    // frame where the new key is put. Callers that want the picture of the new key must therefore
    // fetch it again afterwards.
    addKey(currentLayer, currentFrame);
}

// Walks past the occupied frames in the layer's sorted key list, so a long run
// of keys costs one pass and no recursion.
void Editor::addKey(int layerNumber, int& frameNumber)
{
    Layer* layer = object ? object->getLayer(layerNumber) : nullptr;
    if (!isKeyedDrawingOrCamera(layer))
        return;
    auto* keys = static_cast<LayerImage*>(layer);
    const QList<int>& positions = keys->framePositions;
    // Needs the positions in rising order. With keys on 3, 4, 5 and 9, a request for frame 3
    // starts at the first key, passes the unbroken run 3, 4, 5 and ends on 6; the gap before 9
    // ends the loop.
    auto it = std::lower_bound(positions.cbegin(), positions.cend(), frameNumber);
    int frame = frameNumber;
    for (; it != positions.cend() && *it == frame; ++it)
        ++frame;
    const bool passedOccupied = frame != frameNumber;
    // Written back before the key is added, so the caller's frame has moved even when
    // addImageAtFrame() refuses.
    frameNumber = frame;
    if (!keys->addImageAtFrame(frameNumber))
        return;
    object->modification();
    if (TimeLine* dock = timeLine())
        dock->updateContent();
    if (passedOccupied)
        updateMaxFrame();
}

void Editor::removeKey()
{
    Layer* layer = getCurrentLayer();
    if (!layer)
        return;
    if (isKeyedDrawingOrCamera(layer)) {
        auto* keys = static_cast<LayerImage*>(layer);
        // The number of keys before and after tells whether one was really taken out at this
        // frame; only then does the document count as changed.
        const int before = keys->framePositions.size();
        keys->removeImageAtFrame(currentFrame);
        if (keys->framePositions.size() != before)
            object->modification();
    }
    // The step back happens whether or not a key was removed, and on frame 1 it does nothing.
    scrubBackward();
    if (TimeLine* dock = timeLine())
        dock->updateContent();
    scribbleArea->updateFrame();
}

void Editor::addFrame(int frameNumber)
{
    // frameList stays sorted and may hold a frame more than once, for example when two layers have
    // a key there. upper_bound puts the newcomer behind its equals.
    frameList.insert(std::upper_bound(frameList.begin(), frameList.end(), frameNumber), frameNumber);
    // The whole list would make reading a long document quadratic in output.
    plainDebug() << "addFrame" << frameNumber << "keys" << frameList.size();
    scribbleArea->updateFrame();
    if (TimeLine* dock = timeLine())
        dock->update();
}

void Editor::addFrame(int frameNumber1, int frameNumber2)
{
    // A run whose first frame lies after its last is empty and adds nothing; the repaint below
    // happens all the same.
    if (frameNumber1 <= frameNumber2) {
        QList<int> run;
        run.reserve(frameNumber2 - frameNumber1 + 1);
        for (int frame = frameNumber1; frame <= frameNumber2; ++frame)
            run.append(frame);
        QList<int> merged;
        merged.reserve(frameList.size() + run.size());
        // Merging two sorted lists takes a single pass, where inserting frame by frame would shift
        // the tail each time. The run 2 to 4 merged into 1, 3, 9 gives 1, 2, 3, 3, 4, 9, so
        // duplicates are kept as in the one-frame form.
        std::merge(frameList.cbegin(), frameList.cend(), run.cbegin(), run.cend(),
                   std::back_inserter(merged));
        frameList = merged;
    }
    scribbleArea->updateFrame();
    if (TimeLine* dock = timeLine())
        dock->update();
}

void Editor::removeFrame(int frameNumber)
{
    const int index = getLastIndexAtFrame(frameNumber);
    // Takes out a single entry, so a frame on which several layers have a key stays listed for the
    // others.
    if (index != -1)
        frameList.removeAt(index);
    scribbleArea->updateFrame();
    if (TimeLine* dock = timeLine())
        dock->update();
}

// Finds the greatest listed frame that is not after frameNumber and gives the index of its first
// entry, or -1 when the whole list lies later. For 1, 5, 5, 9 and frame 7, upper_bound stops at
// index 3, the value before it is 5, and lower_bound goes back to index 1.
int Editor::getLastIndexAtFrame(int frameNumber) const
{
    auto last = std::upper_bound(frameList.cbegin(), frameList.cend(), frameNumber);
    if (last == frameList.cbegin())
        return -1;
    const auto first = std::lower_bound(frameList.cbegin(), last, *(last - 1));
    return int(first - frameList.cbegin());
}

int Editor::getLastFrameAtFrame(int frameNumber) const
{
    const int index = getLastIndexAtFrame(frameNumber);
    return index == -1 ? -1 : frameList.at(index);
}

void Editor::updateMaxFrame()
{
    // Works the length out afresh from the layers; without a document it stays -1. Adding or
    // removing a key does not as a rule refresh maxFrame, so playback and the exports call this
    // before they read it.
    maxFrame = -1;
    if (object) {
        for (Layer* layer : qAsConst(object->layers))
            maxFrame = qMax(maxFrame, layer->getMaxFrame());
    }
    if (TimeLine* dock = timeLine())
        dock->forceUpdateLength(QString::number(maxFrame));
}

void Editor::changeFps(int newFps)
{
    // Clamped before the division below, so the interval is worked out from the rate that is
    // really kept.
    fps = clampFps(newFps);
    timer->setInterval(1000 / fps);
    // A new interval starts a new schedule.
    if (playing)
        restartPlaybackClock();
    if (TimeLine* dock = timeLine())
        dock->updateContent();
}

// --- Playback ----------------------------------------------------------------

void Editor::play()
{
    updateMaxFrame();
    // Past the end, the position goes back to the last frame; before it, playback starts or stops.
    // On the last frame itself a stopped or looping animation rewinds to frame 1, while one
    // playing without a loop stops.
    if (currentFrame > maxFrame)
        scrubTo(maxFrame);
    else if (currentFrame < maxFrame)
        startOrStop();
    else if (!playing || looping)
        scrubTo(0);
    else
        startOrStop();
}

void Editor::startOrStop()
{
    if (!playing) {
        playing = true;
        // The clock is started together with the timer, so the time spent stopped does not count
        // as frames due.
        restartPlaybackClock();
        timer->start();
    } else {
        playing = false;
        timer->stop();
        if (object)
            object->stopSoundIfAny();
    }
}

void Editor::restartPlaybackClock()
{
    // The clock and the step count belong together: playbackTick() compares the frames due since
    // the start with the steps taken since then, so one must not be reset without the other.
    playbackClock.start();
    playbackSteps = 0;
}

void Editor::playbackTick()
{
    // At least 1, because the number of frames due is found by dividing by it.
    const int interval = qMax(1, timer->interval());
    // Frame periods gone since the clock started, to the nearest: a tick a
    // little early or late still counts as its own frame.
    const qint64 due = (playbackClock.elapsed() + interval / 2) / interval;
    // At most a second of frames per tick: after a long hold-up playback
    // goes on from where it is (the sound layers seek to the picture).
    int budget = fps;
    // A tick plays one frame in any case and then catches up. At 83 ms a frame with 250 ms gone,
    // due is (250 + 41) / 83 = 3, so with one step already taken two are played here. playing is
    // tested again each time round because playNextFrame() may stop at the end.
    do {
        playNextFrame();
        ++playbackSteps;
    } while (playing && playbackSteps < due && --budget > 0);
    // Steps are still owed here only when the budget ran out; starting the count again drops them.
    if (playing && playbackSteps < due)
        restartPlaybackClock();
}

void Editor::playNextFrame()
{
    // Stepping by hand must know where the animation ends now; keys may
    // have been added since playback last computed it.
    if (!playing)
        updateMaxFrame();
    // The sound is asked for with the frame being left, before the step. On the last frame the
    // outcome depends on the state: a step by hand stays there, a loop goes back to frame 1, and
    // other playback stops.
    if (currentFrame < maxFrame) {
        if (sound && object)
            object->playSoundIfAny(currentFrame, fps);
        scrubForward();
    } else if (!playing) {
        scrubTo(maxFrame);
    } else if (looping) {
        scrubTo(0);
    } else {
        startOrStop();
    }
}

void Editor::playPrevFrame()
{
    if (currentFrame > 0) {
        if (sound && object)
            object->playSoundIfAny(currentFrame, fps);
        scrubBackward();
    }
}

void Editor::setLoop(bool checked)
{
    looping = checked;
}

void Editor::setSound()
{
    sound = !sound;
}

void Editor::startPlay()
{
    // The list is sorted, so its first entry is the earliest frame in it.
    if (!frameList.isEmpty())
        scrubTo(frameList.first());
}

// Every entry would be scrubbed through only to end on the last one; with
// camera runs the list holds an entry per frame, and each scrub redraws the
// timeline.
void Editor::endPlay()
{
    if (!frameList.isEmpty())
        scrubTo(frameList.last());
}

// --- Appliers ----------------------------------------------------------------

BitmapImage* Editor::currentBitmapImage() const
{
    // Gives the picture in force at the current frame, which may belong to an earlier key. Null
    // for another layer type too, so callers can use the result as their test of the layer.
    // currentVectorImage() does the same for vector layers.
    Layer* layer = getCurrentLayer();
    if (!layer || layer->type != Layer::BITMAP)
        return nullptr;
    return static_cast<LayerBitmap*>(layer)->getLastBitmapImageAtFrame(currentFrame, 0);
}

VectorImage* Editor::currentVectorImage() const
{
    Layer* layer = getCurrentLayer();
    if (!layer || layer->type != Layer::VECTOR)
        return nullptr;
    return static_cast<LayerVector*>(layer)->getLastVectorImageAtFrame(currentFrame, 0);
}

// No undo step and no count towards autosave (a Shift drag applies a width
// at every move), but the document is changed and must say so.
template <typename Change>
void Editor::changeSelection(Change change, bool areas)
{
    VectorImage* image = currentVectorImage();
    if (!image)
        return;
    // Without a selected curve nothing is changed or marked. Selected areas count only for callers
    // that pass areas as true, since width, feather and the like are properties of strokes.
    if (image->getFirstSelectedCurve() == -1 && (!areas || image->getFirstSelectedArea() == -1))
        return;
    change(image);
    // currentVectorImage() gave a picture, so the current layer exists and is a vector layer,
    // which the cast relies on.
    static_cast<LayerImage*>(getCurrentLayer())->setModified(currentFrame, true);
    scribbleArea->updateFrame();
}

void Editor::applyWidth(qreal width)
{
    // The tool's own setting changes first and without any condition, so the new width holds for
    // later strokes even when nothing is selected. applyFeather(), applyInvisibility() and
    // applyPressure() work the same way.
    setWidth(width);
    changeSelection([=](VectorImage* image) { image->applyWidthToSelection(width); });
}

void Editor::applyFeather(qreal feather)
{
    setFeather(feather);
    changeSelection([=](VectorImage* image) { image->applyFeatherToSelection(feather); });
}

void Editor::applyInvisibility(bool invisible)
{
    // The setter takes a number in which negative means "leave alone", so the flag is turned into
    // 1 or 0.
    setInvisibility(invisible ? 1 : 0);
    changeSelection([=](VectorImage* image) { image->applyInvisibilityToSelection(invisible); });
}

void Editor::applyPressure(bool pressure)
{
    setPressure(pressure ? 1 : 0);
    changeSelection([=](VectorImage* image) { image->applyVariableWidthToSelection(pressure); });
}

void Editor::applyPreserveAlpha(bool preserveAlpha)
{
    setPreserveAlpha(preserveAlpha ? 1 : 0);
}

void Editor::applyFollowContour(bool followContour)
{
    setFollowContour(followContour ? 1 : 0);
}

void Editor::selectAndApplyColour(int colourNumber)
{
    selectVectorColourNumber(colourNumber);
    if (colourNumber < 0)
        return;
    // The last argument lets a selection made up of areas alone take the colour, as areas have a
    // colour too.
    changeSelection([=](VectorImage* image) { image->applyColourToSelection(colourNumber); }, true);
}

void Editor::setFrontColour(int colourNumber, QColor colour)
{
    // The colour is only tested here, not stored; what is passed on to the canvas is the number of
    // the entry.
    if (!colour.isValid() || colourNumber < 0)
        return;
    Layer* layer = getCurrentLayer();
    // Vector strokes name their colour by palette number, so a changed entry alters how the shown
    // key looks although none of its strokes was touched.
    if (layer && layer->type == Layer::VECTOR)
        scribbleArea->setModified(currentLayer, currentFrame);
    scribbleArea->setColour(colourNumber);
}

// --- Preferences ---------------------------------------------------------------

void Editor::changeAutosave(int state)
{
    autosave = state != 0;
    // Kept as text; readSettings() turns it back into a flag with toBool().
    storePreference("autosave", autosave ? QStringLiteral("true") : QStringLiteral("false"));
}

void Editor::changeAutosaveNumber(int number)
{
    autosaveNumber = number;
    storePreference("autosaveNumber", number);
}

// The kept pictures of frames hold the skins at the opacities they were
// composed with.
void Editor::redrawOnionSkins()
{
    if (scribbleArea)
        scribbleArea->updateAllFrames();
}

void Editor::onionLayer1OpacityChangeSlot(int opacity)
{
    // The member is set before redrawOnionSkins(), so that the pictures composed again find the
    // new opacity. The slots for layers 2 and 3 keep the same order.
    onionLayer1Opacity = opacity;
    storePreference("onionLayer1Opacity", opacity);
    redrawOnionSkins();
}

void Editor::onionLayer2OpacityChangeSlot(int opacity)
{
    onionLayer2Opacity = opacity;
    storePreference("onionLayer2Opacity", opacity);
    redrawOnionSkins();
}

void Editor::onionLayer3OpacityChangeSlot(int opacity)
{
    onionLayer3Opacity = opacity;
    storePreference("onionLayer3Opacity", opacity);
    redrawOnionSkins();
}

// --- Palette entries -------------------------------------------------------------

bool Editor::removeColour(int index)
{
    if (!object || index < 0 || index >= object->getColourCount())
        return false;
    // Undo records and the vector clipboard hold strokes with palette numbers of their own. They
    // are gathered here because they must be checked and renumbered along with the document;
    // otherwise an undo or a paste would bring back strokes in the wrong colours.
    QList<VectorImage*> copies;
    for (BackupElement* element : qAsConst(backupList)) {
        if (element->type() == 2)
            copies << &static_cast<BackupVectorElement*>(element)->vectorImage;
    }
    if (clipboardVectorValid)
        copies << &clipboardVectorImage;
    // The whole list is checked before anything changes, so a refusal leaves the palette and the
    // copies as they were.
    for (const VectorImage* copy : qAsConst(copies)) {
        if (copy->usesColour(index))
            return false;
    }
    // The document has the last word and may refuse as well. The copies are renumbered only after
    // it has agreed, so their numbers stay in step with the palette.
    if (!object->removeColour(index))
        return false;
    for (VectorImage* copy : qAsConst(copies))
        copy->removeColour(index);

    // A tool on the removed entry takes the one now in its place (or the
    // last); the others keep their colour under its new number.
    const int count = object->getColourCount();
    BaseTool* active = scribbleArea->currentTool();
    // For the polyline tool, the pen's properties decide which colour is drawn with, so it is the
    // pen's number that is compared below.
    BaseTool* drawing = active && active->type() == POLYLINE ? scribbleArea->getTool(PEN) : active;
    bool drawingColourGone = false;
    for (BaseTool* tool : scribbleArea->getTools()) {
        int& number = tool->properties.colourNumber;
        // With entry 2 of four removed, number 3 becomes 2 and number 2 stays, now naming the
        // former entry 3. With entry 3 removed, three are left and number 3 becomes min(3, 2) = 2.
        // The outer qMax keeps the number at 0 should the palette be empty.
        if (number > index) {
            --number;
        } else if (number == index) {
            number = qMax(0, qMin(index, count - 1));
            drawingColourGone = drawingColourGone || tool == drawing;
        }
    }
    // The colour is announced only when the tool drawing now lost its entry; a tool that was
    // merely renumbered still draws in the same colour.
    if (drawingColourGone) {
        currentColour = object->getColour(drawing->properties.colourNumber).colour;
        emit penColorValueChange(currentColour);
    }
    scribbleArea->updateFrame();
    return true;
}

// --- Clipboard and key duplication -------------------------------------------------

void Editor::currentKeyChanged()
{
    scribbleArea->setModified(currentLayer, currentFrame);
}

void Editor::copy()
{
    Layer* layer = getCurrentLayer();
    if (!layer)
        return;
    if (layer->type == Layer::BITMAP) {
        BitmapImage* image = currentBitmapImage();
        if (!image)
            return;
        // With a selection only its rectangle is copied, otherwise the whole picture.
        clipboardBitmapImage = scribbleArea->selectionActive ? image->copy(qt4Rect(scribbleArea->getSelection()))
                                                             : image->copy();
        // The clipboard may outlive the document, so it keeps no pointer to it; paste() sets the
        // document that is open then.
        clipboardBitmapImage.object = nullptr;
        // Comes after the copy, which still needs the selection's rectangle.
        scribbleArea->deselectAll();
        if (clipboardBitmapImage.image && !clipboardBitmapImage.image->isNull()) {
            auto* data = new QMimeData();
            data->setImageData(*clipboardBitmapImage.image);
            data->setData(ownCopyFormat, clipboardMark);
            // The notification may come inside this call or later (or never):
            // the mark tells it apart either way.
            ownClipboardCopy = true;
            QApplication::clipboard()->setMimeData(data, QClipboard::Clipboard);
            ownClipboardCopy = false;
        }
    } else if (layer->type == Layer::VECTOR) {
        VectorImage* image = currentVectorImage();
        if (!image)
            return;
        clipboardVectorValid = true;
        // Starts from an empty frame, so that strokes of an earlier copy do not stay in the
        // clipboard.
        clipboardVectorImage = VectorImage();
        clipboardVectorImage.paste(*image);
        scribbleArea->deselectAll();
    }
}

void Editor::cut()
{
    // Read before deleteSelection(), which may change the flag. The key is reported as changed
    // only if there was something selected to delete.
    const bool hadSelection = scribbleArea->selectionActive;
    scribbleArea->deleteSelection();
    if (hadSelection && (currentBitmapImage() || currentVectorImage()))
        currentKeyChanged();
    scribbleArea->deselectAll();
}

void Editor::paste()
{
    Layer* layer = getCurrentLayer();
    if (layer && layer->type == Layer::BITMAP && clipboardBitmapImage.image) {
        // Recorded before the picture is touched, so that an undo takes the paste out again.
        backup(tr("Paste"));
        // A working copy: moving or transforming it to suit the selection leaves the clipboard as
        // it was for the next paste.
        BitmapImage pasted = clipboardBitmapImage;
        pasted.object = object;
        plainDebug() << "to be pasted --->" << pasted.image->size();
        if (scribbleArea->selectionActive) {
            const QRectF selection = scribbleArea->getSelection();
            // A picture that fits is only moved: 60 x 40 goes to the corner of a 100 x 80
            // selection at its own size. One of 120 x 40 is too wide, so it is transformed to the
            // selection's rectangle, although its height would fit.
            if (selection.width() >= pasted.width() && selection.height() >= pasted.height())
                pasted.moveTopLeft(selection.topLeft());
            else
                pasted.transform(selection, true);
        }
        BitmapImage* image = currentBitmapImage();
        if (image && !pasted.image->isNull()) {
            image->paste(&pasted);
            currentKeyChanged();
        }
        setTool(MOVE);
    } else if (layer && layer->type == Layer::VECTOR && clipboardVectorValid) {
        backup(tr("Paste"));
        scribbleArea->deselectAll();
        if (VectorImage* image = currentVectorImage()) {
            const int before = image->curves.size();
            image->paste(clipboardVectorImage);
            // A paste may add no strokes; comparing the number of curves keeps such a paste from
            // marking the key as changed.
            if (image->curves.size() != before)
                currentKeyChanged();
            // The rectangle of what was pasted becomes the canvas selection, so the MOVE tool
            // chosen next has something to take hold of.
            scribbleArea->setSelection(image->getSelectionRect(), true);
        }
        setTool(MOVE);
    }
    scribbleArea->updateFrame();
}

void Editor::deselectAll()
{
    scribbleArea->deselectAll();
}

// Only an image that another program (or another Tarvik) put there replaces
// the bitmap clipboard; a text or anything else leaves it alone.
void Editor::clipboardChanged()
{
    const QMimeData* data = QApplication::clipboard()->mimeData(QClipboard::Clipboard);
    if (ownClipboardCopy || (data && data->data(ownCopyFormat) == clipboardMark)) {
        ownClipboardCopy = false;
        plainDebug() << "The image has been saved in the clipboard";
        return;
    }
    if (!data || !data->hasImage())
        return;
    const QImage picture = qvariant_cast<QImage>(data->imageData());
    // The clipboard may offer an image that cannot be turned into a QImage. The earlier clipboard
    // picture is then kept.
    if (picture.isNull())
        return;
    // The new picture takes over the position of the former one, so without a selection it is
    // pasted at the same top-left corner. It gets no document, like a picture from copy().
    const QPoint topLeft = clipboardBitmapImage.topLeft();
    clipboardBitmapImage = BitmapImage(nullptr, QRect(topLeft, picture.size()),
                                       picture.convertToFormat(QImage::Format_ARGB32_Premultiplied));
    plainDebug() << "New clipboard image" << picture.size();
}

void Editor::crop()
{
}

void Editor::croptoselect()
{
}

// The bitmap branch copies the whole key straight into the new one: neither
// the system clipboard nor the Editor's own clipboard changes.
void Editor::duplicateKey()
{
    Layer* layer = getCurrentLayer();
    if (!layer)
        return;
    if (layer->type == Layer::VECTOR) {
        VectorImage* image = currentVectorImage();
        if (!image)
            return;
        scribbleArea->selectAll();
        // As in copy(), the strokes travel through the vector clipboard, so what it held before is
        // replaced.
        clipboardVectorValid = true;
        clipboardVectorImage = VectorImage();
        clipboardVectorImage.paste(*image);
        // addKey() may move currentFrame past occupied frames. The new key is therefore fetched
        // again afterwards, since image still points to the source key.
        addKey();
        if (VectorImage* key = currentVectorImage())
            key->paste(clipboardVectorImage);
        currentKeyChanged();
        update();
    } else if (layer->type == Layer::BITMAP) {
        BitmapImage* image = currentBitmapImage();
        if (!image)
            return;
        // Taken before addKey(), because from then on currentBitmapImage() gives the new key
        // instead of the source.
        BitmapImage whole = image->copy();
        scribbleArea->deselectAll();
        addKey();
        // Comes after addKey(), so the record holds the new key while it is still empty: an undo
        // removes the copied picture and leaves the key in place.
        backup(tr("Paste"));
        BitmapImage* key = currentBitmapImage();
        if (key && whole.image && !whole.image->isNull()) {
            key->paste(&whole);
            currentKeyChanged();
        }
        setTool(MOVE);
        scribbleArea->updateFrame();
    }
}

// --- Exports -----------------------------------------------------------------------

namespace {

const char* const imageFilter = "PNG (*.png);;JPG(*.jpg *.jpeg);;TIFF(*.tiff);;TIF(*.tif);;BMP(*.bmp);;GIF(*.gif)";

// Where an export's save dialog starts: the last export path, the home folder
// when none is stored, the home folder and `defaultName` when it is empty.
QString exportStartPath(const QString& defaultName)
{
    return startPath("lastExportPath", QDir::homePath() + defaultName);
}

void storeExportPath(const QString& path)
{
    storePreference("lastExportPath", path);
}

QSpinBox* sizeBox(QWidget* parent, int value)
{
    // The value given is just a start, as askOptions() puts in the canvas size before the dialog
    // opens. The range keeps both sides between 1 and 10000 pixels.
    auto* box = new QSpinBox(parent);
    box->setRange(1, 10000);
    box->setValue(value);
    box->setFixedWidth(80);
    return box;
}

// The dialog's grid of one column: resolution, format, then Ok and Cancel.
QDialog* optionsDialog(QWidget* parent, QSpinBox* width, QSpinBox* height, QGridLayout* format)
{
    auto* dialog = new QDialog(parent);
    dialog->setModal(true);
    dialog->setWindowTitle(QStringLiteral("Options"));
    auto* resolution = new QGroupBox(QStringLiteral("Resolution"), dialog);
    auto* resolutionLayout = new QGridLayout(resolution);
    // Putting the boxes into the group's layout makes the group their parent in place of the
    // Editor. They therefore live as long as the dialog, while the Editor's pointers go on reading
    // their values.
    resolutionLayout->addWidget(width, 0, 0);
    resolutionLayout->addWidget(height, 0, 1);
    auto* formatGroup = new QGroupBox(QStringLiteral("Format"), dialog);
    formatGroup->setLayout(format);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    auto* layout = new QGridLayout(dialog);
    layout->addWidget(resolution, 0, 0);
    layout->addWidget(formatGroup, 1, 0);
    layout->addWidget(buttons, 2, 0);
    return dialog;
}

}

QSize Editor::viewSize() const
{
    return qt4Rect(scribbleArea->getViewRect()).size();
}

QTransform Editor::exportView(QSize size) const
{
    // QTransform applies the left factor first: the canvas view, then the map of the visible
    // rectangle onto the picture with its corner at (0, 0). With 800 x 600 in view and a size of
    // 400 x 300, the drawing is halved.
    return scribbleArea->getView()
           * map(scribbleArea->getViewRect(), QRectF(QPointF(0, 0), QSizeF(size)));
}

bool Editor::askOptions(QDialog* dialog, QSpinBox* width, QSpinBox* height, QSize* size)
{
    // The boxes start from the canvas's present size at each call, not from what was typed last
    // time.
    const QSize shown = viewSize();
    width->setValue(shown.width());
    height->setValue(shown.height());
    // On a cancel *size is left unwritten, so callers must not go on with it when the result is
    // false.
    if (dialog->exec() != QDialog::Accepted)
        return false;
    *size = QSize(width->value(), height->value());
    return true;
}

void Editor::exportFailed(const QString& text)
{
    warn(text);
}

void Editor::createExportFramesSizeBox()
{
    exportFramesWidthBox = sizeBox(this, 720);
    exportFramesHeightBox = sizeBox(this, 540);
}

void Editor::createExportMovieSizeBox()
{
    exportMovieWidthBox = sizeBox(this, 720);
    exportMovieHeightBox = sizeBox(this, 540);
    exportMovieFormatBox = new QComboBox(this);
    exportMovieFormatBox->addItems({QStringLiteral("AUTO"), QStringLiteral("MOV"), QStringLiteral("MPEG2/AVI"),
                                    QStringLiteral("MPEG4/AVI"), QStringLiteral("MPEG4/MP4")});
    exportMovieFpsBox = new QSpinBox(this);
    exportMovieFpsBox->setRange(1, 60);
    exportMovieFpsBox->setValue(25);
    exportMovieFpsBox->setFixedWidth(40);
}

void Editor::createExportFramesDialog()
{
    // Boxes that exist already are used again; the dialog needs both of them before its layout can
    // be built.
    if (!exportFramesWidthBox || !exportFramesHeightBox)
        createExportFramesSizeBox();
    exportFramesFormatBox = new QComboBox(this);
    exportFramesFormatBox->addItems({QStringLiteral("PNG"), QStringLiteral("JPG"), QStringLiteral("TIF"),
                                     QStringLiteral("BMP")});
    auto* format = new QGridLayout();
    format->addWidget(exportFramesFormatBox, 0, 0);
    exportFramesDialog = optionsDialog(this, exportFramesWidthBox, exportFramesHeightBox, format);
}

void Editor::createExportMovieDialog()
{
    if (!exportMovieWidthBox || !exportMovieHeightBox)
        createExportMovieSizeBox();
    auto* format = new QGridLayout();
    format->addWidget(new QLabel(QStringLiteral("Save as")), 0, 0);
    format->addWidget(exportMovieFormatBox, 0, 1);
    format->addWidget(new QLabel(QStringLiteral("Fps")), 0, 2);
    format->addWidget(exportMovieFpsBox, 0, 3);
    exportMovieDialog = optionsDialog(this, exportMovieWidthBox, exportMovieHeightBox, format);
}

bool Editor::exportSeqCLI(QString filePath, QString format)
{
    if (!object)
        return false;
    Layer* layer = getCurrentLayer();
    // Without a camera layer the picture covers 640 x 480 around the origin, from -320 to 320
    // across and from -240 to 240 down. The size is taken from the same rectangle, so apart from
    // rounding the map below moves the drawing without scaling it.
    const QRectF rect = layer && layer->type == Layer::CAMERA
                            ? QRectF(static_cast<LayerCamera*>(layer)->getViewRect())
                            : QRectF(-320, -240, 640, 480);
    const QSize size = qt4Rect(rect).size();
    const QTransform view = scribbleArea->getView() * map(rect, QRectF(QPointF(0, 0), QSizeF(size)));
    // Needed before maxFrame is read as the last frame to export.
    updateMaxFrame();
    return object->exportFrames(1, maxFrame, view, layer, size, filePath, format.toLatin1().constData(), -1,
                                false, true, 2, nullptr, 0);
}

bool Editor::exportSeq()
{
    const QString path = QFileDialog::getSaveFileName(this, tr("Save Image Sequence"),
                                                      exportStartPath(QStringLiteral("/untitled")),
                                                      QLatin1String(imageFilter));
    if (path.isEmpty() || !object)
        return false;
    // Stored before the options are asked for, so the next dialog starts here even when this
    // export is cancelled there.
    storeExportPath(path);
    // Made at the first export and kept, so the format chosen last is still set the next time.
    if (!exportFramesDialog)
        createExportFramesDialog();
    QSize size;
    if (!askOptions(exportFramesDialog, exportFramesWidthBox, exportFramesHeightBox, &size))
        return false;
    const QTransform view = exportView(size);
    // Held in a variable because exportFrames() is given a pointer into its data, which has to
    // last for the whole call.
    const QByteArray format = exportFramesFormatBox->currentText().toLatin1();
    updateMaxFrame();
    // A long export keeps the window painting behind its progress.
    std::unique_ptr<QProgressDialog> progress;
    if (isVisible()) {
        progress = std::make_unique<QProgressDialog>(QStringLiteral("Exporting image sequence..."),
                                                     QStringLiteral("Abort"), 0, 100, this);
        progress->setWindowModality(Qt::WindowModal);
        progress->setMinimumDuration(0);
        progress->show();
    }
    // The progress is null when the window is not visible, for there is no dialog to update then.
    const bool ok = object->exportFrames(1, maxFrame, view, getCurrentLayer(), size, path, format.constData(), -1,
                                         false, true, 2, progress.get(), 100);
    // Closed before a failure is reported, so that the message does not compete with a modal
    // progress window.
    progress.reset();
    if (!ok)
        exportFailed(QStringLiteral("Unable to export image sequence."));
    return ok;
}

bool Editor::exportX()
{
    const QString path = QFileDialog::getSaveFileName(this, tr("Save As"),
                                                      exportStartPath(QStringLiteral("/untitled")), QString());
    if (path.isEmpty()) {
        plainDebug() << "empty file";
        return false;
    }
    if (!object)
        return false;
    storeExportPath(path);
    // There is no options dialog on this path: the picture gets the size of the canvas view, so
    // the drawing comes out at the scale on screen.
    const QSize size = viewSize();
    const QTransform view = exportView(size);
    updateMaxFrame();
    if (!object->exportX(1, maxFrame, view, size, path, true, 2)) {
        exportFailed(QStringLiteral("Unable to export image."));
        return false;
    }
    return true;
}

bool Editor::exportImage()
{
    QString path = QFileDialog::getSaveFileName(this, tr("Save Image"),
                                                exportStartPath(QStringLiteral("/untitled.png")),
                                                QLatin1String(imageFilter));
    if (path.isEmpty()) {
        plainDebug() << "empty file";
        return false;
    }
    if (!object)
        return false;
    // A name typed without a suffix gets one, "scene" becoming "scene.png". This comes before the
    // path is stored, so the next dialog starts at the file really written.
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".png");
    storeExportPath(path);
    const QSize size = viewSize();
    const QTransform view = exportView(size);
    updateMaxFrame();
    if (!object->exportIm(currentFrame, maxFrame, view, size, path, true, 2)) {
        exportFailed(QStringLiteral("Unable to export image."));
        return false;
    }
    return true;
}

bool Editor::exportMov()
{
    const QString path = QFileDialog::getSaveFileName(this, tr("Export Movie As..."),
                                                      exportStartPath(QStringLiteral("/untitled.avi")),
                                                      QStringLiteral("AVI (*.avi);;MOV(*.mov);;WMV(*.wmv)"));
    if (path.isEmpty() || !object)
        return false;
    storeExportPath(path);
    if (!exportMovieDialog)
        createExportMovieDialog();
    QSize size;
    if (!askOptions(exportMovieDialog, exportMovieWidthBox, exportMovieHeightBox, &size))
        return false;
    const QTransform view = exportView(size);
    updateMaxFrame();
    // Two rates go in: fps is the animation's own, and the box holds the one chosen for the movie
    // file.
    if (!object->exportMovie(1, maxFrame, view, getCurrentLayer(), size, path, fps, exportMovieFpsBox->value(),
                             exportMovieFormatBox->currentText())) {
        exportFailed(QStringLiteral("Unable to export movie."));
        return false;
    }
    return true;
}

// --- Imports ---------------------------------------------------------------------

namespace {

// Name endings, compared case-sensitively as the drop and sequence rules say.
bool isPictureName(const QString& name)
{
    return name.endsWith(QLatin1String(".png")) || name.endsWith(QLatin1String(".jpg"))
           || name.endsWith(QLatin1String(".jpeg"));
}

bool isSoundName(const QString& name)
{
    return name.endsWith(QLatin1String(".aif")) || name.endsWith(QLatin1String(".mp3"))
           || name.endsWith(QLatin1String(".wav"));
}

// A message box without parent or title, as the sound import shows them.
void showBareMessage(const QString& text, QMessageBox::Icon icon = QMessageBox::NoIcon)
{
    QMessageBox box;
    box.setIcon(icon);
    box.setText(text);
    box.exec();
}

}

FileChooser& Editor::files() const
{
    // The dialogs can be replaced through fileChooser; while it is null this single object, made
    // at the first call, serves instead.
    static FileChooser qtDialogs;
    return fileChooser ? *fileChooser : qtDialogs;
}

void Editor::warn(const QString& text)
{
    QMessageBox::warning(this, QStringLiteral("Warning"), text, QMessageBox::Ok);
}

void Editor::importImage(QString filePath)
{
    importImageFile(filePath, nullptr);
}

void Editor::importImageFile(const QString& path, const QImage* readAhead)
{
    Layer* layer = getCurrentLayer();
    if (!layer)
        return;
    if (layer->type != Layer::BITMAP && layer->type != Layer::VECTOR) {
        warn(tr("Please select a Bitmap or Vector layer to import images."));
        return;
    }
    QString filePath = path;
    // This word asks for a dialog in place of a path. A cancelled dialog leaves the path empty and
    // the import ends below, before a key or an undo record has been made.
    if (filePath == QLatin1String("fromDialog")) {
        filePath = files().openFileName(
            this, tr("Import image..."), startPath("lastImportPath", QDir::homePath()),
            QLatin1String(imageFilter));
        if (!filePath.isEmpty())
            storePreference("lastImportPath", filePath);
    }
    if (filePath.isEmpty())
        return;

    // The key comes first, so that the undo step records it as it was (empty)
    // and an undo takes the import out again.
    auto* keys = static_cast<LayerImage*>(layer);
    // The test matters because addKey() on an occupied frame would move on to the next free one. A
    // picture imported onto an existing key is to be painted into that key.
    if (keys->getIndexAtFrame(currentFrame) == -1)
        addKey();
    backup(tr("ImportImg"));
    bool imported = false;
    if (layer->type == Layer::BITMAP) {
        auto* bitmapLayer = static_cast<LayerBitmap*>(layer);
        BitmapImage* key = bitmapLayer->getBitmapImageAtFrame(currentFrame);
        // A picture decoded in advance takes the place of reading the file. If it could not be
        // decoded it arrives null and gets the same warning as a file that fails here.
        const QImage picture = readAhead ? *readAhead : LayerBitmap::readFrameFile(filePath);
        if (picture.isNull()) {
            warn(tr("Unable to load bitmap image.<br><b>TIP:</b> Use Bitmap layer to import bitmaps."));
        } else if (key) {
            const QPoint centre = scribbleArea->getCentralPoint().toPoint();
            // The picture is centred on the canvas's central point. Halving drops the fraction, so
            // a picture 101 wide starts 50 to the left of the centre.
            BitmapImage frame(nullptr,
                              QRect(centre - QPoint(picture.width() / 2, picture.height() / 2), picture.size()),
                              picture);
            if (scribbleArea->selectionActive) {
                const QRectF selection = scribbleArea->getSelection();
                // The rule of paste(): a picture that fits into the selection keeps its size and
                // moves to the corner, a larger one is transformed to the selection.
                if (selection.width() >= picture.width() && selection.height() >= picture.height())
                    frame.moveTopLeft(selection.topLeft());
                else
                    frame.transform(qt4Rect(selection), true);
            }
            key->paste(&frame);
            imported = true;
        }
    } else {
        auto* vectorLayer = static_cast<LayerVector*>(layer);
        VectorImage* key = vectorLayer->getVectorImageAtFrame(currentFrame);
        // Read into a frame of its own, so that a file that fails leaves the key untouched.
        VectorImage read(nullptr);
        if (!read.read(filePath)) {
            warn(tr("Unable to load vector image.<br><b>TIP:</b> Use Vector layer to import vectors."));
        } else if (key) {
            read.selectAll();
            key->paste(read);
            imported = true;
        }
    }
    // The key is saved with the document, which is now modified; the change
    // counts towards autosave like a stroke.
    if (imported)
        currentKeyChanged();
    scribbleArea->updateFrame();
    if (TimeLine* dock = timeLine())
        dock->updateContent();
}

void Editor::importFiles(const QStringList& names, bool sounds)
{
    // Only a bitmap layer decodes the pictures; a vector layer reads the files
    // as vector frames.
    Layer* layer = getCurrentLayer();
    std::unique_ptr<ImageReadAhead> ahead;
    QStringList pictures;
    if (layer && layer->type == Layer::BITMAP) {
        for (const QString& name : names) {
            if (isPictureName(name))
                pictures << name;
        }
        // A lone picture gains nothing from being read ahead, so it takes the plain path through
        // importImage().
        if (pictures.size() > 1)
            ahead = std::make_unique<ImageReadAhead>(pictures);
    }
    int picture = 0;
    for (int i = 0; i < names.size(); ++i) {
        // The first name goes on the current frame and each later name steps on by one, whatever
        // its kind, so names and frames keep pace.
        if (i > 0)
            scrubForward();
        const QString& name = names.at(i);
        if (isPictureName(name)) {
            if (ahead) {
                // Counts pictures, not names, because the reader was given the pictures only. For
                // a.png, b.wav, c.png the calls ask for 0 and 1. This holds because the same
                // isPictureName() test built the list.
                const QImage read = ahead->take(picture++);
                importImageFile(name, &read);
            } else {
                importImage(name);
            }
        }
        if (sounds && isSoundName(name))
            importSound(name);
    }
}

// Asked once before a batch, so that the user gets one warning and not one per file. It is
// stricter than importImageFile(): a vector layer is turned down too, since that method would read
// the pictures as vector frames.
bool Editor::currentLayerTakesPictures()
{
    Layer* layer = getCurrentLayer();
    if (!layer)
        return false;
    if (layer->type == Layer::BITMAP)
        return true;
    if (layer->type == Layer::VECTOR)
        warn(tr("Unable to load bitmap image.<br><b>TIP:</b> Use Bitmap layer to import bitmaps."));
    else
        warn(tr("Please select a Bitmap or Vector layer to import images."));
    return false;
}

void Editor::importImageSequence()
{
    // Every file would fail on its own, each with its own warning.
    if (!currentLayerTakesPictures())
        return;
    const QStringList names =
        files().openFileNames(this, tr("Select one or more files to open"),
                              startPath("lastImportPath", QDir::homePath()),
                              tr("Images (*.png *.xpm *.jpg *.jpeg)"));
    plainDebug() << names;
    // A cancelled dialog gives an empty list, for which nothing is imported.
    importFiles(names, false);
}

void Editor::importSound(QString filePath)
{
    Layer* layer = getCurrentLayer();
    if (!layer) {
        showBareMessage(tr("You must select an empty sound layer as the destination for your sound "
                           "before importing. Please create a new sound layer."),
                        QMessageBox::Warning);
        return;
    }
    if (layer->type != Layer::SOUND) {
        QMessageBox question;
        question.setText(tr("No sound layer exists as a destination for your import. Create a new sound layer?"));
        const QAbstractButton* create = question.addButton(tr("Create sound layer"), QMessageBox::AcceptRole);
        question.addButton(tr("Don't create layer"), QMessageBox::RejectRole);
        question.exec();
        // Only a click on the create button goes on; closing the box counts as a no.
        if (question.clickedButton() != create)
            return;
        newSoundLayer();
        // newSoundLayer() has made the new layer current, so it is fetched again; the old pointer
        // still names the layer that could not take the sound.
        layer = getCurrentLayer();
        if (!layer || layer->type != Layer::SOUND)
            return;
    }
    auto* soundLayer = static_cast<LayerSound*>(layer);
    // A sound is loaded only into an empty layer, so an existing one is not replaced by an import.
    if (!soundLayer->isEmpty()) {
        showBareMessage(tr("The sound layer you have selected already contains a sound item. Please select another."));
        return;
    }
    // An empty path asks for the dialog here, just as "fromDialog" does, whereas importImageFile()
    // gives up on an empty path.
    if (filePath.isEmpty() || filePath == QLatin1String("fromDialog")) {
        filePath = files().openFileName(this, tr("Import sound..."),
                                        startPath("lastImportPath", QDir::homePath()),
                                        tr("WAV(*.wav);;MP3(*.mp3)"));
        if (filePath.isEmpty())
            return;
        storePreference("lastImportPath", filePath);
    }
    soundLayer->loadSoundAtFrame(filePath, currentFrame);
    if (TimeLine* dock = timeLine())
        dock->updateContent();
    // Counts towards autosave like a stroke. For a sound layer shownKeyFrame() gives -1, so the
    // next backup() finds no picture to record for it.
    modification(currentLayer);
}

bool Editor::importMov()
{
    const QString path = files().openFileName(
        this, tr("Import movie"), exportStartPath(QStringLiteral("/untitled.avi")),
        tr("AVI (*.avi);;MPEG(*.mpg);;MOV(*.mov);;MP4(*.mp4);;SWF(*.swf);;FLV(*.flv);;WMV(*.wmv)"));
    if (path.isEmpty())
        return false;
    storeExportPath(path);
    importMovie(path, fps);
    // True says that a file was chosen; importMovie() shows its own message when the import itself
    // fails.
    return true;
}

bool Editor::importMovie(QString filePath, int rate)
{
    plainDebug() << "-------IMPORT VIDEO------" << filePath;
    // ffmpeg runs only for a layer that can take its pictures.
    if (!currentLayerTakesPictures())
        return false;

    QProgressDialog progress(QStringLiteral("Importing movie..."), QStringLiteral("Abort"), 0, 100);
    progress.setWindowModality(Qt::WindowModal);
    progress.show();
    progress.setValue(10);
    // Takes the progress window away before the warning appears, and returns false so that each
    // failing step can leave with a single return.
    auto fail = [&](const QString& why) {
        progress.reset();
        progress.hide();
        warn(tr("The movie could not be imported: %1").arg(why));
        return false;
    };

    // A private folder: no other import or export shares its files, and it
    // goes with everything in it.
    QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/tarvik-import-XXXXXX"));
    if (!folder.isValid())
        return fail(tr("no temporary folder could be made (%1).").arg(folder.errorString()));
    const QString tmp = folder.path() + QLatin1Char('/');
    // The output pattern is ffmpeg's: a "%" of the folder's own name is doubled.
    const QString pattern = QString(tmp).replace(QLatin1Char('%'), QStringLiteral("%%"))
                            + QStringLiteral("tmp_import%4d.png");
    // An absolute path is never taken for an option or a protocol by ffmpeg.
    // The pictures are read once and thrown away: the fastest zlib level
    // spares a fifth of ffmpeg's time for a tenth more space.
    FfmpegRunner conversion({QStringLiteral("-i"), QFileInfo(filePath).absoluteFilePath(), QStringLiteral("-r"),
                             QString::number(clampFps(rate)), QStringLiteral("-f"), QStringLiteral("image2"),
                             QStringLiteral("-compression_level"), QStringLiteral("1"), pattern});
    // Keeps the windows painting while ffmpeg works. User input is held back, so no command can
    // change the layer or frame in the middle of the import.
    conversion.setTick([] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); });
    conversion.run();
    progress.setValue(20);
    conversion.report(FfmpegRunner::MovieImport);
    progress.setValue(50);

    // Only a conversion that ended well is imported: a killed or failed one
    // may have left a half-written last picture.
    switch (conversion.outcome()) {
    case FfmpegRunner::NotStarted:
        return fail(tr("FFmpeg could not be started. Please install FFMPEG: sudo apt-get install ffmpeg"));
    case FfmpegRunner::NotFinished:
        return fail(tr("FFmpeg stopped responding and was ended."));
    case FfmpegRunner::Failed: {
        const QStringList lines = QString::fromLocal8Bit(conversion.standardError())
                                      .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        return fail(tr("FFmpeg could not convert it (%1).")
                        .arg(lines.isEmpty() ? tr("exit code %1").arg(conversion.exitCode())
                                             : lines.last().trimmed()));
    }
    case FfmpegRunner::Succeeded:
        break;
    }

    QStringList pictures;
    // Counts up from tmp_import0001.png to the first name that is missing. The width of 4 is a
    // minimum, so picture 10000 simply has five digits.
    for (int i = 1;; ++i) {
        const QString name = tmp + QStringLiteral("tmp_import%1.png").arg(i, 4, 10, QLatin1Char('0'));
        if (!QFileInfo::exists(name))
            break;
        pictures << name;
    }
    if (pictures.isEmpty())
        return fail(tr("FFmpeg found no pictures in it."));
    // Every picture is checked before the first is imported, so that an
    // import never stops half way.
    for (const QString& name : qAsConst(pictures)) {
        // canRead() and size() look at the start of the file without decoding the whole picture,
        // which keeps this extra pass short.
        QImageReader reader(name);
        if (!reader.canRead() || !reader.size().isValid())
            return fail(tr("a picture FFmpeg made cannot be read (%1).").arg(QFileInfo(name).fileName()));
    }

    // The listing includes "." and "..", so it is larger than the number of pictures. With ten
    // pictures and nothing else it is 12, and the last one shows 10 * 50 / 12 + 50 = 91; the 100
    // is set when the loop is done.
    const int entries = QDir(tmp).entryList(QDir::AllEntries | QDir::Hidden | QDir::System).size();
    ImageReadAhead ahead(pictures);
    for (int i = 1; i <= pictures.size(); ++i) {
        progress.setValue(i * 50 / entries + 50);
        // The first picture belongs on the current frame, the others on the frames after it.
        if (i > 1)
            scrubForward();
        const QImage read = ahead.take(i - 1);
        importImageFile(pictures.at(i - 1), &read);
    }
    progress.setValue(100);
    return true;
}

void Editor::dragEnterEvent(QDragEnterEvent* event)
{
    // Any drag is accepted at this stage; dropEvent() then decides by its content whether there is
    // something to import.
    event->acceptProposedAction();
}

void Editor::dropEvent(QDropEvent* event)
{
    const QMimeData* data = event->mimeData();
    if (!data || !data->hasUrls())
        return;
    event->acceptProposedAction();
    QStringList names;
    // A URL that is not a local file gives an empty name, which importFiles() passes over as
    // neither picture nor sound.
    for (const QUrl& url : data->urls())
        names << url.toLocalFile();
    importFiles(names, true);
}

// --- Print and SVG -------------------------------------------------------------------

void Editor::writeChosenFile(const QString& path, const QByteArray& data)
{
    QString error;
    if (!SafeFile::writeFile(path, data, SafeFile::FollowLink, &error))
        warn(tr("The file %1 could not be written: %2").arg(path, error));
}

// The preview's own Print button prints, through paintRequested: printing
// again once it has closed would print everything twice.
void Editor::print()
{
    QPrinter printer(QPrinter::HighResolution);
    QPrintPreviewDialog preview(&printer, this);
    // The preview asks for its pages through this signal, when it draws them as well as when it
    // prints, so printAndPreview() has to draw the same on any printer it is handed.
    connect(&preview, &QPrintPreviewDialog::paintRequested, this, &Editor::printAndPreview);
    if (preview.exec() == QDialog::Accepted && !printer.isValid())
        showBareMessage(tr("An invalid printer was selected. The print job will now abort."), QMessageBox::Warning);
}

void Editor::printAndPreview(QPrinter* printer)
{
    const QRect canvasArea = scribbleArea->rect();
    auto renderCanvas = [&](QPainter& painter, const QRect& page) {
        // The canvas keeps its proportions, from the page's top-left corner.
        // A world transform, not a window onto a viewport: the painter that
        // QWidget::render hands to the canvas keeps only the world transform.
        painter.setWorldTransform(fitTransform(canvasArea.size(), page));
        scribbleArea->render(&painter, QPoint(0, 0), QRegion(),
                             QWidget::DrawWindowBackground | QWidget::DrawChildren);
        painter.end();
    };

    // An output file name means printing to a file. That branch does not paint on the given
    // printer but takes its orientation and file name from it.
    if (!printer->outputFileName().isEmpty()) {
        // A PDF at screen resolution, made in memory and then written whole.
        QPrinter screen(QPrinter::ScreenResolution);
        screen.setOutputFormat(QPrinter::PdfFormat);
        screen.setPageOrientation(printer->pageLayout().orientation());
        QBuffer pdf;
        pdf.open(QIODevice::WriteOnly);
        // screen is never painted on; it supplies the resolution and the page layout, and the
        // writer puts the PDF into the buffer.
        QPdfWriter writer(&pdf);
        writer.setResolution(screen.resolution());
        writer.setPageLayout(screen.pageLayout());
        QPainter painter;
        if (!painter.begin(&writer))
            return;
        painter.setRenderHint(QPainter::Antialiasing, true);
        // Only the size of the printable area is used. The painter's origin already lies at its
        // corner, so adding the margins' offset would shift the canvas twice.
        const QRect page(QPoint(0, 0), screen.pageLayout().paintRectPixels(screen.resolution()).size());
        plainDebug() << "page:" << page.width() << "x" << page.height();
        plainDebug() << "image:" << canvasArea.width() << "x" << canvasArea.height();
        // renderCanvas() ends the painter, and that completes the PDF. The buffer must not be read
        // before then.
        renderCanvas(painter, page);
        writeChosenFile(printer->outputFileName(), pdf.data());
        return;
    }

    const QRect page(QPoint(0, 0), printer->pageLayout().paintRectPixels(printer->resolution()).size());
    QPainter painter;
    if (!painter.begin(printer))
        return;
    renderCanvas(painter, page);
}

void Editor::saveSvg()
{
    const QString path = files().saveFileName(this, tr("Save SVG"), lastSvgPath, tr("SVG files (*.svg)"));
    if (path.isEmpty())
        return;
    // Kept in a member, so the next save dialog starts at this file.
    lastSvgPath = path;

    // The drawing is made in memory first, so a painter that cannot start leaves the chosen file
    // as it was.
    QBuffer svg;
    svg.open(QIODevice::WriteOnly);
    QSvgGenerator generator;
    generator.setOutputDevice(&svg);
    generator.setSize(QSize(700, 500));
    generator.setViewBox(QRect(0, 0, 700, 500));
    generator.setTitle(QStringLiteral("SVG Generator Example Drawing"));
    generator.setDescription(QStringLiteral("An SVG drawing created by the SVG Generator Example provided with Qt."));
    QPainter painter;
    if (!painter.begin(&generator))
        return;
    Layer* layer = getCurrentLayer();
    if (layer && layer->type == Layer::VECTOR) {
        scribbleArea->selectAll();
        scribbleArea->render(&painter, QPoint(0, 0), QRegion(),
                             QWidget::DrawWindowBackground | QWidget::DrawChildren);
    }
    // Ending the painter finishes the SVG text, so this has to come before the buffer is read.
    painter.end();
    writeChosenFile(path, svg.data());
}
