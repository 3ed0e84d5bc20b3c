/*
 * Runs the main window: it builds the Editor with docks, menus and shortcuts around it, and
 * carries documents between disk and Editor. Opening reads a file into a separate Object and swaps
 * it in through replaceDocument; saving stages the layers and the palette and commits the XML
 * last. `busy` is set during both, because the progress dialog lets events run, and the open, save
 * and close paths refuse to start while it is set. `object` and the Editor's document must change
 * together. Window state, paths and shortcuts live in QSettings.
 */
#include "mainwindow2.h"

#include <QAction>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeySequence>
#include <QMenu>
#include <QMessageBox>
#include <QProgressDialog>
#include <QScreen>
#include <QSettings>
#include <QUrl>

#include <cmath>
#include <memory>
#include <vector>

#include "backupelement.h"
#include "basetool.h"
#include "defaultshortcuts.h"
#include "displayoptiondockwidget.h"
#include "domxml.h"
#include "editor.h"
#include "framerate.h"
#include "layer.h"
#include "object.h"
#include "palette.h"
#include "plaindebug.h"
#include "preferences.h"
#include "scribblearea.h"
#include "stagedsave.h"
#include "tarviksettings.h"
#include "timeline.h"
#include "tooloptiondockwidget.h"
#include "toolsetwidget.h"
#include "ui_mainwindow2.h"
#include "xmlnesting.h"

namespace {

// In percent. Settings hold the complement, so with 30 here the largest windowOpacity that
// setOpacity stores is 70.
const int minimumOpacity = 30;

// Declares a local QSettings for the organisation and application both called Tarvik. Objects
// opened with the same two names share their values within the process, so one written here is
// seen by the next one opened.
#define TARVIK_SETTINGS(name) QSettings name(QStringLiteral("Tarvik"), QStringLiteral("Tarvik"))

// The fallback is used only when the key is absent. A key stored with empty text gives back the
// empty text, which startPath relies on to tell the two cases apart.
QString storedText(const char* key, const QString& fallback)
{
    TARVIK_SETTINGS(settings);
    return settings.value(QLatin1String(key), fallback).toString();
}

void storeText(const char* key, const QString& text)
{
    TARVIK_SETTINGS(settings);
    settings.setValue(QLatin1String(key), text);
}

// Where a file dialog starts: the stored path, the home folder when none is
// stored, the home folder and `defaultName` when the stored text is empty.
QString startPath(const char* key, const QString& defaultName)
{
    const QString stored = storedText(key, QDir::homePath());
    // QDir::homePath() has no slash at its end, so `defaultName` must bring its own, as
    // "/untitled.tvk" does.
    return stored.isEmpty() ? QDir::homePath() + defaultName : stored;
}

// The key signals a document gives while it is read, to be given again once
// it is the Editor's: the Editor builds its key-frame list from them.
class KeySignalLog
{
public:
    // Must be constructed before the document is loaded, since signals given earlier are not
    // recorded. The lambdas hold `this`, so the log has to stay where it was built; its QObject
    // member already rules out copying.
    explicit KeySignalLog(Object* object)
    {
        QObject::connect(object, qOverload<int>(&Object::imageAdded), &context,
                         [this](int frame) { entries.push_back({Added, frame, 0}); });
        QObject::connect(object, qOverload<int, int>(&Object::imageAdded), &context,
                         [this](int first, int frame) { entries.push_back({AddedRun, first, frame}); });
        QObject::connect(object, &Object::imageRemoved, &context,
                         [this](int frame) { entries.push_back({Removed, frame, 0}); });
    }

    // Gives the entries to the Editor in the order they were recorded, so a key that was added and
    // then removed ends up removed. The Editor must already hold the document that the frames
    // belong to.
    void replay(Editor* editor) const
    {
        for (const Entry& entry : entries) {
            if (entry.kind == Added)
                editor->addFrame(entry.a);
            else if (entry.kind == AddedRun)
                editor->addFrame(entry.a, entry.b);
            else
                editor->removeFrame(entry.a);
        }
    }

private:
    // Added and AddedRun stand for the two overloads of imageAdded; replay picks the matching
    // overload of addFrame from them.
    enum Kind { Added, AddedRun, Removed };
    struct Entry
    {
        Kind kind;
        int a;
        // Used by AddedRun alone, as the second argument of the signal; the other kinds store 0.
        int b;
    };
    std::vector<Entry> entries;
    // The receiver of the connections: when it is destroyed they are cut, so a document that
    // outlives the log no longer calls into it. Being declared after `entries`, it is destroyed
    // first, while the vector still exists.
    QObject context;
};

}

// The order matters. The Editor comes first because the timeline and the docks are built on it;
// arrangePalettes sets `toolSet`, which createMenus connects to; createMenus makes
// `recentFileMenu`, which readSettings fills. The document is handed over once the docks exist.
MainWindow2::MainWindow2(QWidget* parent) : QMainWindow(parent, Qt::WindowFlags())
{
    ui = new Ui_MainWindow2();
    ui->setupUi(this);

    object = new Object();
    object->defaultInitialisation();

    editor = new Editor(this);
    scribbleArea = editor->getScribbleArea();

    timeLine = new TimeLine(this, editor);
    makeTimeLineConnections();
    arrangePalettes();
    createMenus();
    loadAllShortcuts();

    editor->setObject(object);
    editor->resetUI();

    readSettings();

    // Lets the Editor ask for a save by itself. The result of saveDocument is ignored on this
    // path, and a document without a path brings up the Save As dialog.
    connect(editor, &Editor::needSave, this, &MainWindow2::saveDocument);
    connect(editor->toolSet, &ToolSetWidget::clearButtonClicked, editor, &Editor::clearCurrentFrame);
    connect(editor, &Editor::changeTool, editor->toolSet, &ToolSetWidget::setCurrentTool);
}

QString MainWindow2::defaultTitle()
{
    return QStringLiteral("Tarvikon Animation v0.5.4 dev");
}

// The docks hold the Editor and read its document: they go before it.
MainWindow2::~MainWindow2()
{
    // Comes first because the dialogs are connected to the timeline and the canvas, and because
    // their destruction would otherwise load the shortcuts again in a window being taken down.
    closePreferences();
    // The Editor announces its records being cleared as it goes; the menus
    // no longer follow them.
    disconnect(editor, nullptr, this, nullptr);
    delete timeLine;
    delete palette;
    delete toolOptionWidget;
    delete displayOptionWidget;
    // Cleared before the Editor is deleted, so that none of these fields holds the address of a
    // deleted dock while the Editor's destructor runs.
    timeLine = nullptr;
    palette = nullptr;
    toolOptionWidget = nullptr;
    displayOptionWidget = nullptr;
    delete editor;
    // Frees only the structure of pointers; the widgets and actions it names are children of the
    // window and go with it.
    delete ui;
}

// Needs both the timeline and the Editor. The qOverload calls pick the version without arguments
// where the Editor has several functions of that name.
void MainWindow2::makeTimeLineConnections()
{
    connect(timeLine, &TimeLine::endplayClick, editor, &Editor::endPlay);
    connect(timeLine, &TimeLine::startplayClick, editor, &Editor::startPlay);
    connect(timeLine, &TimeLine::duplicateKeyClick, editor, &Editor::duplicateKey);
    connect(timeLine, &TimeLine::addKeyClick, editor, qOverload<>(&Editor::addKey));
    connect(timeLine, &TimeLine::removeKeyClick, editor, &Editor::removeKey);
    connect(timeLine, &TimeLine::newBitmapLayer, editor, &Editor::newBitmapLayer);
    connect(timeLine, &TimeLine::newVectorLayer, editor, &Editor::newVectorLayer);
    connect(timeLine, &TimeLine::newSoundLayer, editor, &Editor::newSoundLayer);
    connect(timeLine, &TimeLine::newCameraLayer, editor, &Editor::newCameraLayer);
    connect(timeLine, &TimeLine::deleteCurrentLayer, editor, &Editor::deleteCurrentLayer);
    connect(timeLine, &TimeLine::playClick, editor, &Editor::play);
    connect(timeLine, &TimeLine::loopClick, editor, &Editor::setLoop);
    connect(timeLine, &TimeLine::soundClick, editor, &Editor::setSound);
    connect(timeLine, &TimeLine::fpsClick, editor, &Editor::changeFps);
    connect(timeLine, &TimeLine::modification, editor, qOverload<>(&Editor::modification));
    // Part of a ring that keeps the loop button and the menu entry alike: loopClick raises
    // loopToggled, which checks actionLoop; its toggled signal raises toggleLoop, which reaches
    // the timeline. QAction emits toggled only when its state really changes, so the ring comes to
    // rest.
    connect(editor, &Editor::toggleLoop, timeLine, &TimeLine::toggleLoop);
    connect(timeLine, &TimeLine::loopClick, editor, &Editor::loopToggled);
    // The dock itself takes no keyboard focus, by click or by Tab, so using it does not draw key
    // presses away from the canvas.
    timeLine->setFocusPolicy(Qt::NoFocus);
}

// Must run before createMenus, which needs `toolSet`, and after the timeline has been created,
// since that is docked here along with the others.
void MainWindow2::arrangePalettes()
{
    // The window takes ownership of the central widget. The destructor still deletes the Editor
    // explicitly, to fix the moment at which it goes.
    setCentralWidget(editor);

    palette = new Palette(editor);
    palette->setFocusPolicy(Qt::NoFocus);

    displayOptionWidget = new DisplayOptionDockWidget(this);
    displayOptionWidget->makeConnectionToEditor(editor);
    toolOptionWidget = new ToolOptionDockWidget(this);
    toolOptionWidget->makeConnectionToEditor(editor);

    // The tool palette is created by the Editor; the window keeps a second pointer to it and docks
    // it, so it is not created here like its neighbours.
    toolSet = editor->toolSet;

    addDockWidget(Qt::RightDockWidgetArea, palette);
    addDockWidget(Qt::RightDockWidgetArea, displayOptionWidget);
    addDockWidget(Qt::LeftDockWidgetArea, toolSet);
    addDockWidget(Qt::LeftDockWidgetArea, toolOptionWidget);
    addDockWidget(Qt::BottomDockWidgetArea, timeLine);

    // The casts give the list one element type, without which the loop could not deduce it.
    // DockWidgetClosable is left out of the features, so a dock can be moved or floated but has no
    // close button.
    for (QDockWidget* dock : {static_cast<QDockWidget*>(palette), static_cast<QDockWidget*>(displayOptionWidget),
                              static_cast<QDockWidget*>(toolSet), static_cast<QDockWidget*>(toolOptionWidget),
                              static_cast<QDockWidget*>(timeLine)})
        dock->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
}

// Runs at the end of construction, because it needs the recent-file menu and the docks.
void MainWindow2::readSettings()
{
    QSettings* settings = tarvikSettings();
    // The default place of the window, 80 pixels in from each edge of the primary screen: with a
    // screen of 1920 by 1080 at the origin this gives position (80, 80) and size 1760 by 920.
    const QRect screen = QGuiApplication::primaryScreen()->geometry().adjusted(80, 80, -80, -80);
    move(settings->value(QStringLiteral("editorPosition"), screen.topLeft()).toPoint());
    resize(settings->value(QStringLiteral("editorSize"), screen.size()).toSize());
    editor->restorePalettesSettings(true, true, true);
    // The menu entry shows the home folder when no path has been stored yet.
    addRecentFile(settings->value(QStringLiteral("lastFilePath"), QDir::homePath()).toString());
    // The setting holds transparency, not opacity. A missing value reads as 0 and so gives 100, a
    // fully opaque window. setOpacity writes the bounded value back, which also replaces a stored
    // value that was out of range.
    setOpacity(100 - settings->value(QStringLiteral("windowOpacity")).toInt());
}

// Called when the window closes and after a tool reset. The opacity is absent here because
// setOpacity stores it at each change.
void MainWindow2::writeSettings()
{
    TARVIK_SETTINGS(settings);
    // pos() and size() are the counterparts of the move() and resize() calls in readSettings: the
    // position includes the window frame and the size leaves it out, so the window does not creep
    // between sessions.
    settings.setValue(QStringLiteral("editorPosition"), pos());
    settings.setValue(QStringLiteral("editorSize"), size());
    // The names are prefixes of settings keys: "colourPalette" becomes "colourPalettePosition",
    // "colourPaletteSize" and "colourPaletteFloating". Changing one makes the values already
    // stored under it unreachable.
    const struct {
        QDockWidget* dock;
        const char* name;
    } docks[] = {{palette, "colourPalette"},
                 {editor->getTimeLine(), "timelinePalette"},
                 {toolSet, "drawPalette"},
                 {toolOptionWidget, "optionPalette"},
                 {displayOptionWidget, "displayPalette"}};
    for (const auto& entry : docks) {
        // A dock that does not exist keeps whatever was stored for it earlier.
        if (!entry.dock)
            continue;
        const QString name = QLatin1String(entry.name);
        settings.setValue(name + QStringLiteral("Position"), entry.dock->pos());
        settings.setValue(name + QStringLiteral("Size"), entry.dock->size());
        settings.setValue(name + QStringLiteral("Floating"), entry.dock->isFloating());
    }
}

// A stored 100 (or a stray value) would make the window invisible: the
// opacity stays in the preferences slider's range.
void MainWindow2::setOpacity(int value)
{
    // The bound comes before both uses, so the stored value and the window agree: 10 becomes 30,
    // is stored as 70 and sets the window to 0.3.
    value = qBound(minimumOpacity, value, 100);
    TARVIK_SETTINGS(settings);
    settings.setValue(QStringLiteral("windowOpacity"), 100 - value);
    setWindowOpacity(value / 100.0);
}

void MainWindow2::closeEvent(QCloseEvent* event)
{
    // `busy` is tested first, so no question is asked when the close request arrives in the middle
    // of a save or an open. A false from maybeSave means that the user cancelled or the save
    // failed, and the window then stays open with its document.
    if (!busy && maybeSave()) {
        writeSettings();
        event->accept();
    } else {
        event->ignore();
    }
}

// The reset comes before the tool in use is selected again, so that the selection works with the
// restored values.
void MainWindow2::resetToolsSettings()
{
    scribbleArea->resetTools();
    writeSettings();
    editor->setTool(scribbleArea->currentTool()->type());
    plainDebug() << "tools restored to default settings";
}

// Brings floating docks back into the window. Sizes and the window's own place are left alone.
void MainWindow2::dockAllPalettes()
{
    for (QDockWidget* dock : {static_cast<QDockWidget*>(toolSet), static_cast<QDockWidget*>(toolOptionWidget),
                              static_cast<QDockWidget*>(displayOptionWidget), static_cast<QDockWidget*>(timeLine),
                              static_cast<QDockWidget*>(palette)})
        dock->setFloating(false);
}

void MainWindow2::helpBox()
{
    plainDebug() << "Open help manual.";
    // The path starts at the process's working directory, not at the folder of the executable.
    // fromLocalFile takes care of the space in the file name.
    QDesktopServices::openUrl(QUrl::fromLocalFile(QDir::currentPath() + QStringLiteral("/Help/User Manual.pdf")));
}

void MainWindow2::aboutTarvik()
{
    QMessageBox::about(this, tr("Tarvikon Animation 0.5.4 beta"),
                       tr("<table style='background-color: #DDDDDD' border='0'><tr><td valign='top'>"
                          "<img src=':icons/logo.png' width='318' height='123' border='0'><br></td></tr>"
                          "<tr><td>Version: <b>0.5.4</b> (26 July 2013)</td></tr></table>"));
}

// --- Documents -----------------------------------------------------------------

void MainWindow2::replaceDocument(Object* replacement)
{
    Object* old = object;
    // Set before the Editor is told, so that code called back from setObject already finds the new
    // document in the window.
    object = replacement;
    editor->setObject(replacement);
    // Deleted once control is back in the event loop, not at once, so that code further up the
    // call stack may still be using the old document.
    old->deleteLater();
}

// A no to the save question continues and drops the old document; a cancel, or a save that failed,
// leaves everything as it was.
void MainWindow2::newDocument()
{
    if (!maybeSave())
        return;
    auto* fresh = new Object();
    fresh->defaultInitialisation();
    replaceDocument(fresh);
    editor->resetUI();
    setWindowTitle(defaultTitle());
}

// The headline is the same for each failure; the particular reason is what openObject left in
// `lastOpenError`, so this must be called before another open clears it.
void MainWindow2::warnUnreadable(const QString& path)
{
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Warning"),
                    QStringLiteral("Tarvik cannot read this file. If you want to import images, use the command import."),
                    QMessageBox::Ok, this);
    if (!lastOpenError.isEmpty())
        box.setInformativeText(path + QStringLiteral(": ") + lastOpenError);
    box.exec();
}

// A failed open leaves the document in the window as it was, so the work in
// it is never lost to a file that could not be read.
void MainWindow2::openDocument()
{
    // `busy` is tested first so that no dialog appears while a save or an open is running. The
    // question about unsaved changes comes before the file dialog; after a yes the work is already
    // on disk, even if the file dialog is then cancelled.
    if (busy || !maybeSave())
        return;
    const QString path = QFileDialog::getOpenFileName(
        this, tr("Open File..."), storedText("lastFilePath", QDir::homePath()),
        tr("TVK (*.tvk);;Any files (*)"));
    if (path.isEmpty() || QFileInfo(path).isDir())
        return;
    // openObject sets up the document and the Editor's state but leaves the largest frame number
    // to its callers, so each of them makes this call after a success.
    if (openObject(path))
        editor->updateMaxFrame();
    else
        warnUnreadable(path);
}

void MainWindow2::openRecent()
{
    if (busy || !maybeSave())
        return;
    // Read from the settings at the moment of the call, under the key that saveAsNewDocument
    // writes, not taken from the action that was triggered.
    const QString path = storedText("lastFilePath", QDir::homePath());
    if (openObject(path))
        editor->updateMaxFrame();
    else
        warnUnreadable(path);
}

// Returns true only when the document is on disk. maybeSave depends on this: a false keeps the
// caller from discarding unsaved work.
bool MainWindow2::saveDocument()
{
    if (busy)
        return false;
    if (!object->filePath.isEmpty())
        return saveObject(object->filePath);
    return saveAsNewDocument();
}

bool MainWindow2::saveAsNewDocument()
{
    if (busy)
        return false;
    // A dialog object is used in place of the static getSaveFileName because the static call
    // offers no way to set a default suffix.
    QFileDialog dialog(this, tr("Save As..."), startPath("lastFilePath", QStringLiteral("/untitled.tvk")),
                       tr("TVK (*.tvk)"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // The ending is added before the dialog asks whether to replace a file.
    dialog.setDefaultSuffix(QStringLiteral("tvk"));
    // A cancel returns false, so a close or an open that asked for this save is given up as well.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    QString path = dialog.selectedFiles().first();
    if (path.isEmpty())
        return false;
    // The default suffix is added only to names that have none. "walk" comes back as "walk.tvk",
    // but "walk.png" comes back unchanged and becomes "walk.png.tvk" here. The comparison respects
    // case, so "walk.TVK" becomes "walk.TVK.tvk".
    if (!path.endsWith(QLatin1String(".tvk"))) {
        path += QStringLiteral(".tvk");
        // The dialog asked about the name without this ending.
        if (QFileInfo::exists(path)
            && QMessageBox::warning(this, tr("Save As..."),
                                    tr("%1 already exists.\nDo you want to replace it?").arg(path),
                                    QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
                   != QMessageBox::Yes)
            return false;
    }
    // Stored before the save is tried, so the next file dialog starts at this path whether or not
    // the save succeeds.
    storeText("lastFilePath", path);
    return saveObject(path);
}

// Tells the caller whether it may drop the document: true when nothing was modified, when the user
// answered no, or when the user answered yes and the save succeeded. Cancel and a failed save both
// give false.
bool MainWindow2::maybeSave()
{
    if (!object->modified)
        return true;
    QMessageBox box(QMessageBox::Warning, tr("Warning"),
                    tr("This animation has been modified.\nDo you want to save your changes?"),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, this);
    box.setDefaultButton(QMessageBox::Yes);
    // Closing the box or pressing Escape counts as Cancel, so dismissing the question never
    // discards work.
    box.setEscapeButton(QMessageBox::Cancel);
    const int answer = box.exec();
    if (answer == QMessageBox::Yes)
        return saveDocument();
    return answer == QMessageBox::No;
}

// The caller owns the result and has to delete it, although it also has the window as its parent;
// both callers keep it in a unique_ptr. Its scale runs from 0 to 100.
QProgressDialog* MainWindow2::startProgress(const QString& label)
{
    // No dialog for a window that is not on screen. Callers must therefore test the pointer before
    // each use.
    if (!isVisible())
        return nullptr;
    auto* progress = new QProgressDialog(label, QStringLiteral("Abort"), 0, 100, this);
    progress->setWindowModality(Qt::WindowModal);
    // By default QProgressDialog waits some seconds before it appears; zero makes it show from the
    // start.
    progress->setMinimumDuration(0);
    progress->setValue(0);
    progress->show();
    return progress;
}

// Returns true once the document is on disk under `path`, and only then gives the document that
// path and clears its modified mark. After a failure both are as before, so closing the window
// still asks about the changes.
bool MainWindow2::saveObject(QString path)
{
    if (busy)
        return false;
    // Set before the progress dialog is created: being modal, that dialog processes pending events
    // in setValue, and one of them could ask for another save or for the window to close.
    busy = true;
    std::unique_ptr<QProgressDialog> progress(startProgress(QStringLiteral("Saving document...")));
    StagedSave save(object, path);
    // The single way out after a failure. The staged save is abandoned and the progress dialog
    // removed before the message opens, so the two dialogs are never up together. It returns false
    // so that each step can write `return failed()`.
    auto failed = [&]() {
        save.abandon();
        progress.reset();
        busy = false;
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Warning"),
                        QStringLiteral("The document could not be saved to %1. The file on disk is as it was.")
                            .arg(QDir::toNativeSeparators(path)),
                        QMessageBox::Ok, this);
        box.setInformativeText(save.errorString());
        box.exec();
        return false;
    };
    if (!save.begin())
        return failed();

    const int count = object->getLayerCount();
    plainDebug() << QStringLiteral("Layer Count=%1").arg(count);
    for (int i = 0; i < count; ++i) {
        Layer* layer = object->getLayer(i);
        plainDebug() << "Saving Layer " << i << "(" << layer->name << ")";
        // Moves the bar to the start of this layer's share: with 4 layers, layer 1 starts at 25.
        // The division cannot be by zero, as the loop body does not run for a document without
        // layers.
        if (progress)
            progress->setValue(i * 100 / count);
        auto keySaved = [&](int done, int keys) {
            // Moves within the layer's share: with 4 layers, 3 of 6 keys of layer 1 give (1 + 0.5)
            // * 100 / 4 = 37.5, shown as 37. Without the conversion to double, done / keys would
            // stay 0 until the last key.
            if (progress)
                progress->setValue(int((i + double(done) / keys) * 100 / count));
        };
        if (!save.saveLayer(i, keySaved))
            return failed();
    }
    if (!save.savePalette())
        return failed();

    // openObject checks this doctype name before it reads anything else, so it must stay one of
    // the two names accepted there.
    QDomDocument doc(QStringLiteral("TarvikDocument"));
    QDomElement root = doc.createElement(QStringLiteral("document"));
    doc.appendChild(root);
    // The editor state and the layers become two children of the root. openObject accepts them in
    // either order, because it holds the state back until the layers are loaded.
    root.appendChild(createDomElement(doc));
    plainDebug() << "Save Editor Node.";
    root.appendChild(object->createDomElement(doc));
    plainDebug() << "Save Object Node.";
    // The XML goes last, after the layers and the palette have been staged, so each earlier
    // failure is met before the commit starts.
    if (!save.commit(xmlFileContent(doc)))
        return failed();

    if (progress)
        progress->setValue(100);
    object->modified = false;
    object->filePath = path;
    // The timeline is tested for null here and in loadDomElement, so both can be used with an
    // Editor that has no timeline.
    if (TimeLine* dock = editor->getTimeLine())
        dock->updateContent();
    setWindowTitle(path);
    // Cleared only after the last call that may let events run.
    busy = false;
    return true;
}

// Writes the Editor's state as child elements that loadDomElement reads back by tag name; a tag
// changed here must be changed there too. The three numbers each sit in an attribute "value",
// while the view is spread over matrix attributes.
QDomElement MainWindow2::createDomElement(QDomDocument& doc)
{
    QDomElement element = doc.createElement(QStringLiteral("editor"));
    const struct {
        const char* tag;
        int value;
    } values[] = {{"currentLayer", editor->currentLayer},
                  {"currentFrame", editor->currentFrame},
                  {"currentFps", editor->fps}};
    for (const auto& entry : values) {
        QDomElement child = doc.createElement(QLatin1String(entry.tag));
        child.setAttribute(QStringLiteral("value"), entry.value);
        element.appendChild(child);
    }
    const QTransform view = scribbleArea->getMyView();
    QDomElement viewElement = doc.createElement(QStringLiteral("currentView"));
    setMatrixAttributes(viewElement, view);
    element.appendChild(viewElement);
    return element;
}

// Values from a file are held to what the Editor can use: a layer of the
// document, a frame from 1, a rate of 1 to 50 and a view that can be undone.
bool MainWindow2::loadDomElement(QDomElement element, QString path)
{
    Q_UNUSED(path);
    if (element.isNull())
        return false;
    const int layers = object ? object->getLayerCount() : 0;
    for (QDomElement child = element.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
        const QString tag = child.tagName();
        // A missing or unreadable number becomes 0, which the bounds below turn into layer 0 and
        // frame 1.
        const int value = child.attribute(QStringLiteral("value")).toInt();
        if (tag == QLatin1String("currentLayer")) {
            // With 3 layers, 7 becomes 2 and -1 becomes 0. The qMax keeps the upper bound at 0
            // when there are no layers, as qBound needs a range that is not reversed.
            editor->setCurrentLayer(qBound(0, value, qMax(0, layers - 1)));
        } else if (tag == QLatin1String("currentFrame")) {
            editor->currentFrame = qMax(1, value);
        } else if (tag == QLatin1String("currentFps")) {
            // The timeline is given the clamped rate, not the one from the file, so that it shows
            // the value the Editor uses.
            editor->fps = clampFps(value);
            if (TimeLine* dock = editor->getTimeLine())
                dock->setFps(editor->fps);
        } else if (tag == QLatin1String("currentView")) {
            const QTransform view = matrixAttributes(child);
            // Finiteness is tested separately because isInvertible only looks for a determinant of
            // zero, and a NaN or infinite one does not count as zero. A view that fails either
            // test, such as one with zero scale, is replaced by the identity.
            const bool finite = std::isfinite(view.m11()) && std::isfinite(view.m12()) && std::isfinite(view.m21())
                                && std::isfinite(view.m22()) && std::isfinite(view.dx()) && std::isfinite(view.dy());
            scribbleArea->setMyView(finite && view.isInvertible() ? view : QTransform());
        }
    }
    return true;
}

// Goes from cheap tests to costly ones: read the bytes, check the nesting, parse, check the
// doctype, then load the layers. Each failure leaves its reason in `lastOpenError` for
// warnUnreadable and returns false with the window's document untouched.
bool MainWindow2::openObject(QString path)
{
    if (busy)
        return false;
    // Cleared at the start because, further down, any text in it counts as a failure; a message
    // left from an earlier open would make this one fail.
    lastOpenError.clear();
    QByteArray bytes;
    QString why;
    if (!StagedSave::readDocument(path, &bytes, &why)) {
        lastOpenError = QStringLiteral("The file cannot be read (%1).").arg(why);
        return false;
    }
    // Checked on the raw bytes, before setContent builds the element tree from them.
    if (!xmlNestingWithin(bytes)) {
        lastOpenError = QStringLiteral("Its elements are nested too deeply.");
        return false;
    }
    QDomDocument doc;
    int line = 0;
    int column = 0;
    if (!doc.setContent(bytes, &why, &line, &column)) {
        lastOpenError = QStringLiteral("It is not an XML file: %1 (line %2, column %3).").arg(why).arg(line).arg(column);
        return false;
    }
    const QString type = doc.doctype().name();
    if (type != QLatin1String("TarvikDocument") && type != QLatin1String("MyObject")) {
        lastOpenError = QStringLiteral("It is not a Tarvik document.");
        return false;
    }

    busy = true;
    std::unique_ptr<QProgressDialog> progress(startProgress(QStringLiteral("Opening document...")));
    // The document is read aside and takes the window's place only when
    // the whole of it was read.
    auto* loaded = new Object();
    // Connected before any layer is read, so that the signals given during loading are caught. The
    // Editor does not know this document yet and could not receive them itself.
    KeySignalLog keySignals(loaded);
    // The palette lies beside the document: "walk.tvk" looks in "walk.tvk.data". When it cannot be
    // loaded the default palette is used and the open goes on.
    if (!loaded->loadPalette(path + QStringLiteral(".data")))
        loaded->loadDefaultPalette();

    int value = 0;
    bool result = true;
    QDomElement editorState;
    const QDomElement root = doc.documentElement();
    if (root.isNull()) {
        result = false;
    } else if (root.tagName() == QLatin1String("document")) {
        plainDebug() << "Object Loader: start.";
        for (QDomElement child = root.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
            const int before = value;
            // Each child of the root is worth 10 on the bar, with a ceiling of 100, since the
            // number of children is not taken into account.
            value = qMin(value + 10, 100);
            if (progress && child.tagName() != QLatin1String("object"))
                progress->setValue(value);
            if (child.tagName() == QLatin1String("editor")) {
                plainDebug() << "  Load editor";
                // Kept for later: the state refers to layers, and this element may come before the
                // ones that hold them.
                editorState = child;
            } else if (child.tagName() == QLatin1String("object")) {
                plainDebug() << "  Load object";
                // The bar moves on with each layer, up to this element's step.
                result = loaded->loadDomElement(child, path, [&](int done, int count) {
                    if (progress)
                        progress->setValue(before + (value - before) * done / count);
                });
                plainDebug() << "    filePath:" << path;
            }
        }
    } else if (root.tagName() == QLatin1String("object") || root.tagName() == QLatin1String("MyOject")) {
        // A root that is itself the layer element has no sibling with editor state, so
        // `editorState` stays null and the Editor keeps its values.
        result = loaded->loadDomElement(root, path);
    }
    // `result` stays true for a root with an unknown tag, since nothing was tried; such a file is
    // caught by the layer count and refused as holding no layer.
    if (!result)
        lastOpenError = QStringLiteral("Its layers cannot be read.");
    else if (loaded->getLayerCount() == 0)
        lastOpenError = QStringLiteral("It holds no layer.");
    if (!lastOpenError.isEmpty()) {
        // The new document has not been handed over yet, so it is still this function's to delete.
        // Its connections to the log end with it.
        delete loaded;
        progress.reset();
        busy = false;
        return false;
    }

    // Path and mark are set while nothing else holds the document, so the Editor receives it as an
    // unmodified one that knows its file.
    loaded->filePath = path;
    loaded->modified = false;
    replaceDocument(loaded);
    // The order from here on is fixed: the Editor must hold the document before the keys are
    // replayed, and the state is applied after that. updateObject comes last, because
    // loadDomElement writes the frame and the rate straight into the Editor's fields.
    keySignals.replay(editor);
    if (!editorState.isNull())
        loadDomElement(editorState, path);
    editor->updateObject();
    plainDebug() << "Current File Path=" << path;
    setWindowTitle(path);
    if (progress)
        progress->setValue(100);
    busy = false;
    return true;
}

// The action belongs to the window, not to the menu. Entries are appended without a check for
// duplicates, and `recentFileMenu` must already have been created.
void MainWindow2::addRecentFile(QString path)
{
    auto* action = new QAction(path, this);
    connect(action, &QAction::triggered, this, &MainWindow2::openRecent);
    recentFileMenu->addAction(action);
}

void MainWindow2::exportPalette()
{
    const QString path = QFileDialog::getSaveFileName(this, tr("Export As"),
                                                      startPath("lastPalettePath", QStringLiteral("/untitled.xml")));
    if (path.isEmpty())
        return;
    // A failed export is reported and then goes on to store the path, so the next palette dialog
    // starts there in either case. Import shares the same key.
    if (!object->exportPalette(path))
        QMessageBox::warning(this, QStringLiteral("Warning"),
                             QStringLiteral("The palette could not be written to %1.").arg(QDir::toNativeSeparators(path)));
    storeText("lastPalettePath", path);
}

// A file that is not a palette is refused and the palette stays as it was.
void MainWindow2::importPalette()
{
    const QString path =
        QFileDialog::getOpenFileName(this, tr("Import"), startPath("lastPalettePath", QStringLiteral("/untitled.xml")));
    if (path.isEmpty())
        return;
    if (object->importPalette(path)) {
        // The list is refreshed first, then the frames are redrawn; both only after a successful
        // import, since a refused file changes nothing.
        palette->updateList();
        // Vector strokes take their colours from the palette.
        scribbleArea->updateAllFrames();
    } else {
        QMessageBox::warning(this, QStringLiteral("Warning"),
                             QStringLiteral("%1 is not a palette file Tarvik can read. The palette is unchanged.")
                                 .arg(QDir::toNativeSeparators(path)));
    }
    storeText("lastPalettePath", path);
}

// --- Menus and shortcuts ----------------------------------------------------

namespace {

// The actions that take a keyboard shortcut, each with the command key of
// the group "shortcuts" it takes it from. Exit, Delete, Crop, Crop To
// Selection, Reset to default, Delete Current Layer and About have none;
// the command keys CmdExit, CmdExportSound, CmdClear and CmdDeleteCurrentLayer
// belong to no action.
const struct CommandKey
{
    // A pointer to a member of the form class, so the table needs no window to exist;
    // loadAllShortcuts combines each entry with its own `ui`.
    QAction* Ui_MainWindow2::*action;
    // The name without its group; sc() puts "shortcuts/" in front of it. These are keys of stored
    // settings, so renaming one loses the shortcut the user chose for it.
    const char* key;
} commandKeys[] = {
    {&Ui_MainWindow2::actionNew, "CmdNewFile"},
    {&Ui_MainWindow2::actionOpen, "CmdOpenFile"},
    {&Ui_MainWindow2::actionSave, "CmdSaveFile"},
    {&Ui_MainWindow2::actionSave_as, "CmdSaveAs"},
    {&Ui_MainWindow2::actionImport_Image, "CmdImportImage"},
    {&Ui_MainWindow2::actionImport_Image_Sequence, "CmdImportImageSequence"},
    {&Ui_MainWindow2::actionImport_Movie, "CmdImportMovie"},
    {&Ui_MainWindow2::actionImport_Sound, "CmdImportSound"},
    {&Ui_MainWindow2::actionImport_Palette, "CmdImportPalette"},
    {&Ui_MainWindow2::actionExport_X_sheet, "CmdExportXsheet"},
    {&Ui_MainWindow2::actionExport_Image_Sequence, "CmdExportImageSequence"},
    {&Ui_MainWindow2::actionExport_Image, "CmdExportImage"},
    {&Ui_MainWindow2::actionExport_Movie, "CmdExportMovie"},
    {&Ui_MainWindow2::actionExport_Svg_Image, "CmdExportSvgImage"},
    {&Ui_MainWindow2::actionExport_Palette, "CmdExportPalette"},
    {&Ui_MainWindow2::actionPrint, "CmdPrint"},
    {&Ui_MainWindow2::actionUndo, "CmdUndo"},
    {&Ui_MainWindow2::actionRedo, "CmdRedo"},
    {&Ui_MainWindow2::actionCut, "CmdCut"},
    {&Ui_MainWindow2::actionCopy, "CmdCopy"},
    {&Ui_MainWindow2::actionPaste, "CmdPaste"},
    {&Ui_MainWindow2::actionSelect_All, "CmdSelectAll"},
    {&Ui_MainWindow2::actionDeselect_All, "CmdDeselectAll"},
    {&Ui_MainWindow2::actionPreference, "CmdPreferences"},
    {&Ui_MainWindow2::actionReset_Windows, "CmdResetWindows"},
    {&Ui_MainWindow2::actionReset_View, "CmdResetZoomRotate"},
    {&Ui_MainWindow2::actionZoom_In, "CmdZoomIn"},
    {&Ui_MainWindow2::actionZoom_Out, "CmdZoomOut"},
    {&Ui_MainWindow2::actionRotate_Clockwise, "CmdRotateClockwise"},
    {&Ui_MainWindow2::actionRotate_Anticlosewise, "CmdRotateAntiClosewise"},
    {&Ui_MainWindow2::actionHorizontal_Flip, "CmdFlipHorizontal"},
    {&Ui_MainWindow2::actionVertical_Flip, "CmdFlipVertical"},
    {&Ui_MainWindow2::actionPreview, "CmdPreview"},
    {&Ui_MainWindow2::actionGrid, "CmdGrid"},
    {&Ui_MainWindow2::actionOnionPrevious, "CmdOnionSkinPrevious"},
    {&Ui_MainWindow2::actionOnionNext, "CmdOnionSkinNext"},
    {&Ui_MainWindow2::actionPlay, "CmdPlay"},
    {&Ui_MainWindow2::actionLoop, "CmdLoop"},
    {&Ui_MainWindow2::actionNext_Frame, "CmdGotoNextFrame"},
    {&Ui_MainWindow2::actionPrevious_Frame, "CmdGotoPreviousFrame"},
    {&Ui_MainWindow2::actionAdd_Frame, "CmdAddFrame"},
    {&Ui_MainWindow2::actionDuplicate_Frame, "CmdDuplicateFrame"},
    {&Ui_MainWindow2::actionRemove_Frame, "CmdRemoveFrame"},
    {&Ui_MainWindow2::actionClear, "CmdToolClear"},
    {&Ui_MainWindow2::actionMove, "CmdToolMove"},
    {&Ui_MainWindow2::actionSelect, "CmdToolSelect"},
    {&Ui_MainWindow2::actionBrush, "CmdToolBrush"},
    {&Ui_MainWindow2::actionPolyline, "CmdToolPolyline"},
    {&Ui_MainWindow2::actionSmudge, "CmdToolSmudge"},
    {&Ui_MainWindow2::actionPen, "CmdToolPen"},
    {&Ui_MainWindow2::actionHand, "CmdToolHand"},
    {&Ui_MainWindow2::actionPencil, "CmdToolPencil"},
    {&Ui_MainWindow2::actionBucket, "CmdToolBucket"},
    {&Ui_MainWindow2::actionEyedropper, "CmdToolEyedropper"},
    {&Ui_MainWindow2::actionEraser, "CmdToolEraser"},
    {&Ui_MainWindow2::actionNew_Bitmap_Layer, "CmdNewBitmapLayer"},
    {&Ui_MainWindow2::actionNew_Vector_Layer, "CmdNewVectorLayer"},
    {&Ui_MainWindow2::actionNew_Sound_Layer, "CmdNewSoundLayer"},
    {&Ui_MainWindow2::actionNew_Camera_Layer, "CmdNewCameraLayer"},
    {&Ui_MainWindow2::actionHelp, "CmdHelp"},
};

}

// Needs the Editor, its canvas and `toolSet`, so it runs after arrangePalettes. It connects the
// form's actions, sets their first states and creates `recentFileMenu`.
void MainWindow2::createMenus()
{
    // File
    connect(ui->actionNew, &QAction::triggered, this, &MainWindow2::newDocument);
    connect(ui->actionOpen, &QAction::triggered, this, &MainWindow2::openDocument);
    connect(ui->actionSave, &QAction::triggered, this, &MainWindow2::saveDocument);
    connect(ui->actionSave_as, &QAction::triggered, this, &MainWindow2::saveAsNewDocument);
    connect(ui->actionImport_Image, &QAction::triggered, editor, qOverload<>(&Editor::importImage));
    connect(ui->actionImport_Image_Sequence, &QAction::triggered, editor, &Editor::importImageSequence);
    connect(ui->actionImport_Movie, &QAction::triggered, editor, &Editor::importMov);
    connect(ui->actionImport_Sound, &QAction::triggered, editor, qOverload<>(&Editor::importSound));
    connect(ui->actionImport_Palette, &QAction::triggered, this, &MainWindow2::importPalette);
    connect(ui->actionExport_X_sheet, &QAction::triggered, editor, &Editor::exportX);
    connect(ui->actionExport_Image_Sequence, &QAction::triggered, editor, &Editor::exportSeq);
    connect(ui->actionExport_Image, &QAction::triggered, editor, &Editor::exportImage);
    connect(ui->actionExport_Movie, &QAction::triggered, editor, &Editor::exportMov);
    connect(ui->actionExport_Svg_Image, &QAction::triggered, editor, &Editor::saveSvg);
    connect(ui->actionExport_Palette, &QAction::triggered, this, &MainWindow2::exportPalette);
    connect(ui->actionPrint, &QAction::triggered, editor, &Editor::print);
    connect(ui->actionExit, &QAction::triggered, this, &MainWindow2::close);

    // Edit
    connect(ui->actionUndo, &QAction::triggered, editor, &Editor::undo);
    connect(ui->actionRedo, &QAction::triggered, editor, &Editor::redo);
    connect(ui->actionCut, &QAction::triggered, editor, &Editor::cut);
    connect(ui->actionCopy, &QAction::triggered, editor, &Editor::copy);
    connect(ui->actionPaste, &QAction::triggered, editor, &Editor::paste);
    // Delete and the Clear entry further down lead to the same function; they differ in that Clear
    // has a command key and Delete has none.
    connect(ui->actionDelete, &QAction::triggered, editor, &Editor::clearCurrentFrame);
    connect(ui->actionCrop, &QAction::triggered, editor, &Editor::crop);
    connect(ui->actionCrop_To_Selection, &QAction::triggered, editor, &Editor::croptoselect);
    connect(ui->actionSelect_All, &QAction::triggered, editor, &Editor::selectAll);
    connect(ui->actionDeselect_All, &QAction::triggered, editor, &Editor::deselectAll);
    connect(ui->actionPreference, &QAction::triggered, this, &MainWindow2::showPreferences);

    // View
    connect(ui->actionReset_Windows, &QAction::triggered, this, &MainWindow2::dockAllPalettes);
    connect(ui->actionReset_View, &QAction::triggered, editor, &Editor::resetView);
    connect(ui->actionZoom_In, &QAction::triggered, editor, &Editor::setzoom);
    connect(ui->actionZoom_Out, &QAction::triggered, editor, &Editor::setzoom1);
    connect(ui->actionRotate_Clockwise, &QAction::triggered, editor, &Editor::rotatecw);
    connect(ui->actionRotate_Anticlosewise, &QAction::triggered, editor, &Editor::rotateacw);
    connect(ui->actionHorizontal_Flip, &QAction::triggered, editor, &Editor::toggleMirror);
    connect(ui->actionVertical_Flip, &QAction::triggered, editor, &Editor::toggleMirrorV);
    connect(ui->actionOnionPrevious, &QAction::triggered, editor, &Editor::toggleOnionPrev);
    connect(ui->actionOnionNext, &QAction::triggered, editor, &Editor::toggleOnionNext);
    // The way back from the Editor to the check marks. setChecked emits toggled but not triggered,
    // so it does not call toggleOnionPrev again and switch the onion skin back.
    connect(editor, &Editor::onionPrevChanged, ui->actionOnionPrevious, &QAction::setChecked);
    connect(editor, &Editor::onionNextChanged, ui->actionOnionNext, &QAction::setChecked);
    // The check marks start as the canvas shows its onion skins (the
    // display-options dock's buttons do too), so the first choice turns
    // one off when it is on.
    ui->actionOnionPrevious->setChecked(scribbleArea->isOnionPrevEnabled());
    ui->actionOnionNext->setChecked(scribbleArea->isOnionNextEnabled());

    // Animation
    connect(ui->actionPlay, &QAction::triggered, editor, &Editor::play);
    // A click gives both triggered and toggled, while setChecked gives only toggled. The Editor's
    // loop is therefore set by a click alone, and toggleLoop passes each change of the mark on to
    // the timeline.
    connect(ui->actionLoop, &QAction::triggered, editor, &Editor::setLoop);
    connect(ui->actionLoop, &QAction::toggled, editor, &Editor::toggleLoop);
    connect(editor, &Editor::loopToggled, ui->actionLoop, &QAction::setChecked);
    connect(ui->actionNext_Frame, &QAction::triggered, editor, &Editor::playNextFrame);
    connect(ui->actionPrevious_Frame, &QAction::triggered, editor, &Editor::playPrevFrame);
    connect(ui->actionAdd_Frame, &QAction::triggered, editor, qOverload<>(&Editor::addKey));
    connect(ui->actionDuplicate_Frame, &QAction::triggered, editor, &Editor::duplicateKey);
    connect(ui->actionRemove_Frame, &QAction::triggered, editor, &Editor::removeKey);

    // Tools
    connect(ui->actionClear, &QAction::triggered, editor, &Editor::clearCurrentFrame);
    // The tool entries go to the tool palette, not to the Editor. In the other direction the
    // Editor's changeTool signal, connected in the constructor, tells the palette which tool is
    // current.
    connect(ui->actionMove, &QAction::triggered, toolSet, &ToolSetWidget::moveOn);
    connect(ui->actionSelect, &QAction::triggered, toolSet, &ToolSetWidget::selectOn);
    connect(ui->actionBrush, &QAction::triggered, toolSet, &ToolSetWidget::brushOn);
    connect(ui->actionPolyline, &QAction::triggered, toolSet, &ToolSetWidget::polylineOn);
    connect(ui->actionSmudge, &QAction::triggered, toolSet, &ToolSetWidget::smudgeOn);
    connect(ui->actionPen, &QAction::triggered, toolSet, &ToolSetWidget::penOn);
    connect(ui->actionHand, &QAction::triggered, toolSet, &ToolSetWidget::handOn);
    connect(ui->actionPencil, &QAction::triggered, toolSet, &ToolSetWidget::pencilOn);
    connect(ui->actionBucket, &QAction::triggered, toolSet, &ToolSetWidget::bucketOn);
    connect(ui->actionEyedropper, &QAction::triggered, toolSet, &ToolSetWidget::eyedropperOn);
    connect(ui->actionEraser, &QAction::triggered, toolSet, &ToolSetWidget::eraserOn);
    connect(ui->actionResetToolsDefault, &QAction::triggered, this, &MainWindow2::resetToolsSettings);

    // Layer
    connect(ui->actionNew_Bitmap_Layer, &QAction::triggered, editor, &Editor::newBitmapLayer);
    connect(ui->actionNew_Vector_Layer, &QAction::triggered, editor, &Editor::newVectorLayer);
    connect(ui->actionNew_Sound_Layer, &QAction::triggered, editor, &Editor::newSoundLayer);
    connect(ui->actionNew_Camera_Layer, &QAction::triggered, editor, &Editor::newCameraLayer);
    connect(ui->actionDelete_Current_Layer, &QAction::triggered, editor, &Editor::deleteCurrentLayer);

    // Help
    connect(ui->actionHelp, &QAction::triggered, this, &MainWindow2::helpBox);
    connect(ui->actionAbout, &QAction::triggered, this, &MainWindow2::aboutTarvik);

    // Preview and Grid lead nowhere and stay disabled.
    ui->actionPreview->setEnabled(false);
    ui->actionGrid->setEnabled(false);
    ui->actionRedo->setEnabled(false);

    // Placed in no menu: the File menu's "Open recent .." stays as the form has it.
    recentFileMenu = new QMenu(tr("Open recent"), this);

    // Refreshes the labels just before the menu is seen, in case the index moved without a signal.
    connect(ui->menuEdit, &QMenu::aboutToShow, this, &MainWindow2::undoActSetText);
    connect(ui->menuEdit, &QMenu::aboutToHide, this, &MainWindow2::undoActSetEnabled);
    // Without this, Redo (and its shortcut) would stay disabled until the
    // Edit menu had been opened once.
    connect(editor, &Editor::undoRecordsChanged, this, &MainWindow2::undoActSetText);
    undoActSetText();
}

// A missing key gives an empty string, which becomes an empty key sequence: the action then simply
// has no shortcut.
QString MainWindow2::sc(QString name)
{
    return tarvikSettings()->value(QStringLiteral("shortcuts/") + name).toString();
}

void MainWindow2::loadAllShortcuts()
{
    // This one key stands for the whole set: if it is absent, the defaults are written before the
    // table is read. A New command whose shortcut was cleared to empty text still counts as
    // present, so the user's choices are kept.
    if (!tarvikSettings()->contains(QStringLiteral("shortcuts/CmdNewFile")))
        restoreShortcutsToDefault();
    // The portable form spells keys the same way on each platform and in each language, such as
    // "Ctrl+S", so stored shortcuts do not depend on the interface language.
    for (const CommandKey& entry : commandKeys)
        (ui->*entry.action)->setShortcut(QKeySequence::fromString(sc(QLatin1String(entry.key)), QKeySequence::PortableText));
}

// Clears the shortcut of each action below the window, not just those in commandKeys.
// loadAllShortcuts brings back only the ones in that table.
void MainWindow2::unloadAllShortcuts()
{
    for (QAction* action : findChildren<QAction*>())
        action->setShortcut(QKeySequence());
}

// Brings the text and the enabled state of Undo and Redo in line with the Editor's records. With 3
// records, index 2 offers undo 3 and no redo; index 0 offers undo 1 and redo 2; index -1 offers no
// undo and redo 1. The numbers shown count from 1.
void MainWindow2::undoActSetText()
{
    const int index = editor->backupIndex;
    const int count = editor->backupList.size();
    // Only called with an index already checked against the list, because QList::at does not allow
    // one outside it.
    auto label = [&](int i) { return editor->backupList.at(i)->undoText; };
    if (index >= 0 && index < count) {
        // The three texts are passed in one arg() call, which fills the places in a single pass,
        // so a "%1" inside a record's text is shown as it is.
        ui->actionUndo->setText(
            QStringLiteral("%1   %2 %3").arg(tr("Undo"), QString::number(index + 1), label(index)));
        ui->actionUndo->setEnabled(true);
    } else {
        ui->actionUndo->setText(tr("Undo"));
        ui->actionUndo->setEnabled(false);
    }
    // Redo names the record after the current one but asks for yet another beyond it, so the last
    // record is never offered as a redo of its own: with 3 records, index 1 gives no redo although
    // record 2 exists.
    if (index >= -1 && index + 2 < count) {
        ui->actionRedo->setText(
            QStringLiteral("%1   %2 %3").arg(tr("Redo"), QString::number(index + 2), label(index + 1)));
        ui->actionRedo->setEnabled(true);
    } else {
        ui->actionRedo->setText(tr("Redo"));
        ui->actionRedo->setEnabled(false);
    }
}

// The entries keep following the records after the menu closes, so that
// their shortcuts reach undo and redo exactly when these do something.
void MainWindow2::undoActSetEnabled()
{
    undoActSetText();
}

// --- Preferences ------------------------------------------------------------

void MainWindow2::showPreferences()
{
    auto* dialog = new Preferences(this);
    preferences = dialog;

    connect(dialog, &Preferences::lengthSizeChange, timeLine, &TimeLine::lengthChange);
    connect(dialog, &Preferences::fontSizeChange, timeLine, &TimeLine::fontSizeChange);
    connect(dialog, &Preferences::frameSizeChange, timeLine, &TimeLine::frameSizeChange);
    connect(dialog, &Preferences::labelChange, timeLine, &TimeLine::labelChange);
    connect(dialog, &Preferences::scrubChange, timeLine, &TimeLine::scrubChange);
    connect(dialog, &Preferences::windowOpacityChange, this, &MainWindow2::setOpacity);
    connect(dialog, &Preferences::curveOpacityChange, scribbleArea, &ScribbleArea::setCurveOpacity);
    connect(dialog, &Preferences::curveSmoothingChange, scribbleArea, &ScribbleArea::setCurveSmoothing);
    connect(dialog, &Preferences::highResPositionChange, scribbleArea, &ScribbleArea::setHighResPosition);
    connect(dialog, &Preferences::antialiasingChange, scribbleArea, &ScribbleArea::setAntialiasing);
    connect(dialog, &Preferences::gradientsChange, scribbleArea, &ScribbleArea::setGradients);
    connect(dialog, &Preferences::backgroundChange, scribbleArea, &ScribbleArea::setBackground);
    connect(dialog, &Preferences::shadowsChange, scribbleArea, &ScribbleArea::setShadows);
    connect(dialog, &Preferences::toolCursorsChange, scribbleArea, &ScribbleArea::setToolCursors);
    connect(dialog, &Preferences::styleChanged, scribbleArea, &ScribbleArea::setStyle);
    connect(dialog, &Preferences::autosaveChange, editor, &Editor::changeAutosave);
    connect(dialog, &Preferences::autosaveNumberChange, editor, &Editor::changeAutosaveNumber);
    connect(dialog, &Preferences::onionLayer1OpacityChange, editor, &Editor::onionLayer1OpacityChangeSlot);
    connect(dialog, &Preferences::onionLayer2OpacityChange, editor, &Editor::onionLayer2OpacityChangeSlot);
    connect(dialog, &Preferences::onionLayer3OpacityChange, editor, &Editor::onionLayer3OpacityChangeSlot);

    // The window's shortcuts are taken away so that key combinations typed into the dialog reach
    // its fields and do not start commands.
    unloadAllShortcuts();
    ++openPreferences;
    // The count falls when a dialog is destroyed, not when it is hidden, so the shortcuts return
    // only after the object itself is gone.
    connect(dialog, &QObject::destroyed, this, &MainWindow2::preferencesDestroyed);
    dialog->show();
}

void MainWindow2::preferencesDestroyed()
{
    // Another dialog still open keeps the keys for its own fields.
    if (--openPreferences == 0)
        loadAllShortcuts();
}

void MainWindow2::closePreferences()
{
    // Searches the children because `preferences` holds only the latest dialog. findChildren
    // returns a separate list, so deleting its members inside the loop does not disturb the walk.
    for (Preferences* dialog : findChildren<Preferences*>()) {
        // Cut before the delete, or the destroyed signal would reach preferencesDestroyed and load
        // the shortcuts again. With the signal cut, the count has to be set to 0 by hand below.
        disconnect(dialog, nullptr, this, nullptr);
        delete dialog;
    }
    openPreferences = 0;
}
