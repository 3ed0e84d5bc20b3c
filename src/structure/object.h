#ifndef OBJECT_H
#define OBJECT_H

#include <functional>

#include <QColor>
#include <QDomDocument>
#include <QDomElement>
#include <QList>
#include <QObject>
#include <QSize>
#include <QString>
#include <QTransform>

#include "colourref.h"

class Layer;
class QPainter;
class QProgressDialog;

// The document: the ordered layer stack (index 0 is the bottom) and the palette.
class Object : public QObject
{
    Q_OBJECT

public:
    Object();
    ~Object() override;

    // A new document's content: a bitmap, a vector and a camera layer with
    // ids 1, 2 and 3, and the default palette. Not an edit: the modified flag
    // stays as it was.
    void defaultInitialisation();

    int getLayerCount() const { return layers.size(); }
    Layer* getLayer(int index) const;
    int getMaxID() const;

    void addNewBitmapLayer();
    void addNewVectorLayer();
    void addNewSoundLayer();
    void addNewCameraLayer();
    // The layer at `from` ends at `to` when moving down, at `to` - 1 when
    // moving up; `from` in 0..count-1, `to` in 0..count.
    void moveLayer(int from, int to);
    void deleteLayer(int index);

    void playSoundIfAny(int frame, int fps);
    void stopSoundIfAny();

    QDomElement createDomElement(QDomDocument& doc);
    // Appends one layer per `layer` child; true when any `layer` child was
    // found. Reading is not an edit: the modified flag stays as it was.
    // `layerRead(done, count)` follows each `layer` child.
    bool loadDomElement(QDomElement element, QString filePath,
                        const std::function<void(int, int)>& layerRead = std::function<void(int, int)>());

    ColourRef getColour(int index) const;
    int getColourCount() const { return palette.size(); }
    void addColour(QColor colour);
    void addColour(ColourRef entry);
    void setColour(int index, QColor colour);
    void renameColour(int index, QString name);
    // Refused (false) while a vector frame uses the entry; otherwise every
    // vector frame lowers its colour numbers above `index`.
    bool removeColour(int index);
    void loadDefaultPalette();
    bool exportPalette(QString path);
    // Refuses, leaving the palette unchanged, a file that cannot be read or
    // is not a palette file.
    bool importPalette(QString path);
    bool savePalette(QString dataFolder) { return savePalette(dataFolder, nullptr); }
    // As savePalette(); a failure's reason goes to `error`.
    bool savePalette(const QString& dataFolder, QString* error);
    // The palette of a document being opened; not an edit.
    bool loadPalette(QString dataFolder);

    // Compositing and exports. `view` maps document coordinates to image pixels;
    // when `currentLayer` is a camera layer its camera frames the sequence
    // exports instead. Every export returns false when a file could not be written.
    void paintImage(QPainter& painter, int frame, bool background, double curveOpacity,
                    bool antialiasing, int gradients);
    bool exportFrames(int start, int end, QTransform view, Layer* currentLayer, QSize exportSize,
                      QString filePath, const char* format, int quality, bool background,
                      bool antialiasing, int gradients, QProgressDialog* progress,
                      int progressMax);
    // The sequence of a movie: frames converted from `fps` to `exportFps`;
    // a frame shown several times is encoded once and written under each number.
    bool exportFrames1(int start, int end, QTransform view, Layer* currentLayer, QSize exportSize,
                       QString filePath, const char* format, int quality, bool background,
                       bool antialiasing, int gradients, QProgressDialog* progress,
                       int progressMax, int fps, int exportFps);
    bool exportX(int start, int end, QTransform view, QSize exportSize, QString filePath,
                 bool antialiasing, int gradients);
    bool exportIm(int frame, int end, QTransform view, QSize exportSize, QString filePath,
                  bool antialiasing, int gradients);
    // There is no Flash output: writes nothing and returns false.
    bool exportFlash(int start, int end, QTransform view, QSize exportSize, QString filePath,
                     int fps, int compression);
    // An AVI movie through ffmpeg; an existing file at the path is replaced only
    // once the new movie is complete.
    bool exportMovie(int start, int end, QTransform view, Layer* currentLayer, QSize exportSize,
                     QString filePath, int fps, int exportFps, QString format);

    QString filePath;
    bool modified = false;
    bool mirror = false;
    QList<Layer*> layers;
    QList<ColourRef> palette;

signals:
    void imageAdded(int frame);
    void imageAdded(int firstFrame, int frame);
    void imageRemoved(int frame);

public slots:
    void modification();
    void toggleMirror();
    void resetMirror();
    // Announces imageRemoved(frame) only when no bitmap or vector layer keeps
    // a key at that frame.
    void imageCheck(int frame);

private:
    void appendLayer(Layer* layer);
    void connectKeySignals(Layer* layer, bool camera);
};

#endif
