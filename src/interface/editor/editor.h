#ifndef EDITOR_H
#define EDITOR_H

#include <QByteArray>
#include <QColor>
#include <QElapsedTimer>
#include <QList>
#include <QRectF>
#include <QString>
#include <QTransform>
#include <QWidget>

#include "bitmapimage.h"
#include "tooltype.h"
#include "vectorimage.h"

class BackupElement;
class DisplayOptionDockWidget;
class QComboBox;
class QDialog;
class QSpinBox;

class FileChooser;
class Layer;
class MainWindow2;
class Object;
class Palette;
class QDragEnterEvent;
class QDropEvent;
class QPrinter;
class QTimer;
class ScribbleArea;
class TimeLine;
class ToolOptionDockWidget;
class ToolSetWidget;

// The hub of editing: it holds the current document and the editing state
// (current layer and frame, key-frame list, playback rate, drawing colour,
// undo records, autosave and onion-skin settings), creates the canvas and
// the tool dock, and relays signals between the canvas, the docks and the
// menus. The main window makes it its central widget.
//
// Built with a null main window it works without any dock, which is how the
// tests drive it: every dock is reached through an accessor that may be null.
class Editor : public QWidget
{
    Q_OBJECT

public:
    explicit Editor(MainWindow2* mainWindow);
    ~Editor() override;

    // Scales and translates `source` onto `target`, edge onto edge; the identity
    // when `source` has no width or no height. Used by every export.
    static QTransform map(QRectF source, QRectF target);

    TimeLine* getTimeLine() const;
    ScribbleArea* getScribbleArea() const { return scribbleArea; }
    // The layer at the current index plus `offset`; null without a document
    // or outside the layer list.
    Layer* getCurrentLayer(int offset) const;
    Layer* getCurrentLayer() const { return getCurrentLayer(0); }
    // The frame the current layer shows at the current frame when the layer
    // is of that kind; null otherwise.
    BitmapImage* currentBitmapImage() const;
    VectorImage* currentVectorImage() const;
    int getOnionLayer1Opacity() const { return onionLayer1Opacity; }
    int getOnionLayer2Opacity() const { return onionLayer2Opacity; }
    int getOnionLayer3Opacity() const { return onionLayer3Opacity; }
    int allLayers() const;

    // The index of the first occurrence of the largest key-frame entry not
    // above `frameNumber`; -1 when every entry lies above it.
    int getLastIndexAtFrame(int frameNumber) const;
    // The key frame shown at `frameNumber`, the canvas's cache key; -1 before
    // every entry of the key-frame list (callers then have no key to name).
    int getLastFrameAtFrame(int frameNumber) const;

    // Deletes every undo record.
    void clearBackup();

    // Removes palette entry `index` from the document, as Object::removeColour
    // does, and lowers the higher colour numbers everywhere else they live: the
    // vector undo records, the vector clipboard and the tools. Refused (false,
    // nothing changed) while a document frame, an undo record or the vector
    // clipboard still uses the entry, since an undo or a paste would bring it back.
    bool removeColour(int index);

    // --- Exports ----------------------------------------------------------
    // The image sequence of the command-line mode, without any dialog, in
    // "PNG", "JPG", "TIF" or "BMP". Its size does not depend on the canvas,
    // which is never shown there: a current camera layer's view rectangle,
    // otherwise 640 x 480 centred on the origin through the user view.
    // False when a frame could not be written.
    bool exportSeqCLI(QString filePath, QString format);

    // --- Imports, print and SVG -------------------------------------------
    // Where the imports and the SVG save get their file names; null (the
    // default) asks with Qt's file dialogs. Not owned.
    void setFileChooser(FileChooser* chooser) { fileChooser = chooser; }

    Object* object = nullptr;
    int currentLayer = 0;
    int currentFrame = 1;
    int maxFrame = 1;
    // Frames at which keys were announced, ascending, duplicates kept.
    QList<int> frameList;
    int fps = 12;
    QTimer* timer = nullptr;
    bool playing = false;
    bool looping = false;
    bool sound = true;
    ToolSetWidget* toolSet = nullptr;
    QColor currentColour = Qt::black;
    // Index of the record the next undo restores; -1 when there is none.
    int backupIndex = -1;
    // Oldest first, owned, at most 20.
    QList<BackupElement*> backupList;
    int modificationCount = 0;
    bool autosave = false;
    int autosaveNumber = 20;
    int onionLayer1Opacity = 50;
    int onionLayer2Opacity = 0;
    int onionLayer3Opacity = 0;
    // The layer index and frame of the last modification, -1 when none.
    int lastModifiedFrame = -1;
    int lastModifiedLayer = -1;

    // --- Clipboard ---------------------------------------------------------
    // True only while copy() hands its image to the system clipboard.
    bool ownClipboardCopy = false;
    bool clipboardVectorValid = false;
    // The clipboard frames belong to no document (their `object` is null):
    // they outlive the document they were copied from.
    BitmapImage clipboardBitmapImage;
    // Only what a paste takes: the strokes that were selected and the areas
    // lying wholly on them, all selected.
    VectorImage clipboardVectorImage;

    // Start of the next SVG save dialog: the file chosen last, in this run.
    QString lastSvgPath;

signals:
    void selectAll();
    void toggleLoop(bool checked);
    void loopToggled(bool checked);
    void toggleOnionNext(bool checked);
    void toggleOnionPrev(bool checked);
    void onionPrevChanged(bool checked);
    void onionNextChanged(bool checked);
    void changeThinLinesButton(bool checked);
    void changeOutlinesButton(bool checked);
    void changeTool(ToolType type);
    void penWidthValueChange(qreal width);
    void penFeatherValueChange(qreal feather);
    void penInvisiblityValueChange(int invisibility);
    void penPreserveAlphaValueChange(int preserveAlpha);
    void penPressureValueChange(int pressure);
    void penFollowContourValueChange(int followContour);
    void penColorValueChange(QColor colour);
    void needSave();
    // The undo records or the index into them changed (a record added,
    // an undo, a redo, the records cleared): the Edit menu follows them.
    void undoRecordsChanged();

public slots:
    // --- Document binding ------------------------------------------------
    void setObject(Object* object);
    void updateObject();
    void resetUI();

    // --- View commands, forwarded to the canvas ---------------------------
    void setzoom();
    void setzoom1();
    void rotatecw();
    void rotateacw();
    void resetView();
    // The view reset and the grid picture shown over the canvas.
    void gridview();
    void toggleMirror();
    void toggleMirrorV();
    void resetMirror();
    void toggleShowAllLayers();
    void clearCurrentFrame();
    void updateFrame(int frame);
    void updateFrameAndVector(int frame);
    void setTool(ToolType type);

    void restorePalettesSettings(bool floating, bool position, bool size);

    // --- Tool properties and colour ---------------------------------------
    // A negative value means the current tool has no such property: the
    // switches leave the canvas alone for it, and every value is announced.
    void setWidth(qreal width);
    void setFeather(qreal feather);
    void setInvisibility(int invisibility);
    void setPreserveAlpha(int preserveAlpha);
    void setFollowContour(int followContour);
    void setPressure(int pressure);
    // Width, feather, pressure, preserve-alpha and invisibility, in that order.
    void setToolProperties(const Properties& properties);
    void selectVectorColourNumber(int colourNumber);
    void setBitmapColour(QColor colour);

    // --- Modifications and undo -------------------------------------------
    void modification();
    void modification(int layer);
    void backup(QString undoText);
    void backup(int layerNumber, int frameNumber, QString undoText);
    // backup(QString) for another layer's key at the current frame: the
    // follow-contour brush and the bucket change the layer below the current one.
    void backupLayer(int layerNumber, QString undoText);
    void undo();
    void redo();

    // --- Navigation, layers and keys --------------------------------------
    void scrubTo(int frameNumber);
    void scrubForward();
    void scrubBackward();
    void setCurrentLayer(int layerNumber);
    void previousLayer();
    void nextLayer();
    void switchVisibilityOfLayer(int layerNumber);
    void moveLayer(int i, int j);
    void newBitmapLayer();
    void newVectorLayer();
    void newSoundLayer();
    void newCameraLayer();
    void deleteCurrentLayer();
    void addKey();
    // Adds a key on the first free frame from `frameNumber` on, which is left
    // there.
    void addKey(int layerNumber, int& frameNumber);
    void removeKey();
    void addFrame(int frameNumber);
    void addFrame(int frameNumber1, int frameNumber2);
    void removeFrame(int frameNumber);
    void updateMaxFrame();

    // --- Playback ------------------------------------------------------------
    void play();
    void startOrStop();
    // One frame on; at the last key frame the end handling (loop, stop, or
    // stay there when not playing).
    void playNextFrame();
    void playPrevFrame();
    // The playback rate, held to 1..50, and the timer's interval with it.
    void changeFps(int fps);
    void setLoop(bool checked);
    void setSound();
    void startPlay();
    void endPlay();

    // --- Appliers: the setter, then the selection of the current vector frame -
    void applyWidth(qreal width);
    void applyFeather(qreal feather);
    void applyInvisibility(bool invisible);
    void applyPressure(bool pressure);
    void applyPreserveAlpha(bool preserveAlpha);
    void applyFollowContour(bool followContour);
    void selectAndApplyColour(int colourNumber);
    void setFrontColour(int colourNumber, QColor colour);

    // --- Preferences, kept here and in the settings -------------------------
    void changeAutosave(int state);
    void changeAutosaveNumber(int number);
    void onionLayer1OpacityChangeSlot(int opacity);
    void onionLayer2OpacityChangeSlot(int opacity);
    void onionLayer3OpacityChangeSlot(int opacity);

    // --- Clipboard and key duplication ----------------------------------------
    void copy();
    void cut();
    void paste();
    void deselectAll();
    void clipboardChanged();
    void crop();
    void croptoselect();
    void duplicateKey();

    // --- Exports, asked for with file and option dialogs -------------------
    // False when the user cancelled or the export failed (which is shown).
    bool exportSeq();
    bool exportX();
    bool exportImage();
    bool exportMov();

    // --- Imports ------------------------------------------------------------
    // Into the current layer at the current frame; "fromDialog" asks for the
    // file. Every import marks the document modified and records its undo
    // step ("ImportImg" for pictures).
    void importImage() { importImage(QStringLiteral("fromDialog")); }
    void importImage(QString filePath);
    // Several files, one a frame from the current frame on, read ahead on
    // worker threads.
    void importImageSequence();
    void importSound() { importSound(QString()); }
    // Into an empty sound layer; "fromDialog" or an empty path asks for it.
    void importSound(QString filePath);
    // Asks for a movie and imports it at the playback rate; false when the
    // dialog was cancelled.
    bool importMov();
    // Splits the movie into pictures with ffmpeg, in a private temporary
    // folder, and imports them one a frame from the current frame on. A
    // failure changes nothing and tells the user why (false).
    bool importMovie(QString filePath, int fps);

    // --- Print and SVG ---------------------------------------------------------
    // Print preview; its Print button prints (once) or writes a PDF.
    void print();
    // The canvas as an SVG picture; only a vector layer's drawing goes in.
    void saveSvg();

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private slots:
    // Renders the canvas onto the printer, or into the PDF file it names.
    void printAndPreview(QPrinter* printer);

private:
    // The main window's docks; null without a main window and until the
    // window has built them.
    TimeLine* timeLine() const;
    // Not palette(): that name is QWidget's colour palette.
    Palette* paletteDock() const;
    ToolOptionDockWidget* toolOptions() const;
    DisplayOptionDockWidget* displayOptions() const;

    void readSettings();
    void makeConnections();
    // Adds a layer at the top with `add` and makes it current.
    void newLayer(void (Object::*add)());
    // Records the key that layer `layerNumber` shows at `frameNumber`.
    void backupAt(int layerNumber, int frameNumber, const QString& undoText);
    // Records the key of `layer` at `keyFrame` as it is now, taken while
    // `frameNumber` was shown. Drops the redo tail and holds the record cap
    // even when there is nothing to record.
    void backupKey(Layer* layer, int keyFrame, int frameNumber, const QString& undoText);
    // The frame of the key `layer` shows at `frameNumber`; -1 for none.
    static int shownKeyFrame(Layer* layer, int frameNumber);

    // --- Playback, relay and clipboard ---------------------------------------
    // A timer tick: one frame on, then as many more as the playback clock
    // says are due, so a late tick (a slow frame) never leaves the picture
    // behind the sound for the rest of the playback.
    void playbackTick();
    void restartPlaybackClock();
    // Runs `change` on the selection of the current vector frame when it has
    // one (strokes, or areas too with `areas`), then marks the key and the
    // document modified.
    template <typename Change>
    void changeSelection(Change change, bool areas = false);
    // The key shown at the current frame of the current layer changed.
    void currentKeyChanged();

    QElapsedTimer playbackClock;
    // Frames stepped since the playback clock started.
    qint64 playbackSteps = 0;
    // Marks the system clipboard's data as this Editor's own copy.
    QByteArray clipboardMark;

    // --- Exports ----------------------------------------------------------
    void createExportFramesSizeBox();
    void createExportMovieSizeBox();
    void createExportFramesDialog();
    void createExportMovieDialog();
    // The canvas's view rectangle in whole pixels, as the dialogs offer it.
    QSize viewSize() const;
    // The canvas view, then its view rectangle scaled onto an image of `size`.
    QTransform exportView(QSize size) const;
    // Runs an Options dialog with its size boxes at the view size; false
    // when it is cancelled, else the size chosen.
    bool askOptions(QDialog* dialog, QSpinBox* width, QSpinBox* height, QSize* size);
    void exportFailed(const QString& text);

    QDialog* exportFramesDialog = nullptr;
    QDialog* exportMovieDialog = nullptr;
    QSpinBox* exportFramesWidthBox = nullptr;
    QSpinBox* exportFramesHeightBox = nullptr;
    QSpinBox* exportMovieWidthBox = nullptr;
    QSpinBox* exportMovieHeightBox = nullptr;
    QComboBox* exportFramesFormatBox = nullptr;
    QSpinBox* exportMovieFpsBox = nullptr;
    QComboBox* exportMovieFormatBox = nullptr;

    // --- Imports, print and SVG -----------------------------------------------
    FileChooser& files() const;
    // The image import; `readAhead` is the file's picture when it was read
    // already (ignored unless the current layer is a bitmap layer).
    void importImageFile(const QString& filePath, const QImage* readAhead);
    // The names in order, one a frame from the current frame on: pictures
    // (read ahead on worker threads when the layer takes them) and, with
    // `sounds`, sound files. Other names take up their frame only.
    void importFiles(const QStringList& names, bool sounds);
    // Sequences and movies: true when the current layer takes pictures; else
    // says why (nothing with no current layer).
    bool currentLayerTakesPictures();
    void warn(const QString& text);
    // Writes a file the user chose; says so when it cannot.
    void writeChosenFile(const QString& path, const QByteArray& data);
    // A new onion-skin opacity: the canvas composes its frames again.
    void redrawOnionSkins();

    FileChooser* fileChooser = nullptr;

    ScribbleArea* scribbleArea = nullptr;
    MainWindow2* mainWindow = nullptr;
    // The key the last modification changed, by layer id and its own frame,
    // so that an undo step never lands in another layer or key.
    int lastModifiedLayerId = -1;
    int lastModifiedKeyFrame = -1;
};

#endif
