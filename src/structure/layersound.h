#ifndef LAYERSOUND_H
#define LAYERSOUND_H

#include <QList>
#include <QString>

#include "layerimage.h"

namespace Phonon {
class AudioOutput;
class MediaObject;
}

// A layer of sound clips: each key holds a sound file that starts playing at
// the key's frame.
class LayerSound : public LayerImage
{
    Q_OBJECT

public:
    explicit LayerSound(Object* object);
    ~LayerSound() override;

    QDomElement createDomElement(QDomDocument& doc) override;
    void loadDomElement(QDomElement element, QString filePath) override;
    bool addImageAtFrame(int frame) override;
    void removeImageAtFrame(int frame) override;
    bool saveImage(int index, QString path, int layerNumber) override;
    void swap(int i, int j) override;
    void paintImages(QPainter& painter, TimeLineCells* cells, int x, int y, int width, int height,
                     bool selected, int frameSize) override;

    // Puts the sound file at a frame (1 or later), replacing the sound of a
    // key already there. A file that does not exist gives a missing key.
    void loadSoundAtFrame(QString filePath, int frame);
    void playSound(int frame, int fps);
    void stopSound();

    bool isEmpty() const { return framePositions.isEmpty(); }
    int getSoundSize() const { return framePositions.size(); }
    bool soundIsNotNull(int index) const { return mediaObjects.at(index) != nullptr; }
    QString getSoundFilepathAt(int index) const { return soundFilepaths.at(index); }
    // The key names a file that was not found; it keeps its saved name and
    // never plays.
    bool isSoundMissing(int index) const;

    // What playback does to one key's sound at a frame; decided apart from
    // Phonon so that it can be checked without audio.
    struct Cue {
        bool stop = false;
        bool pause = false;
        qint64 seekTo = -1; // milliseconds; -1: no seek
        bool play = false;
    };
    static Cue cueAt(int frame, int keyFrame, int fps, bool playing, qint64 currentTime,
                     qint64 duration);

    // Marks a key whose file is missing.
    static const QString wrongFile;

    QList<QString> soundFilepaths;
    QList<qint64> soundDurations;
    QList<Phonon::MediaObject*> mediaObjects;
    // One output per media object, joined to it once when the sound is loaded.
    QList<Phonon::AudioOutput*> audioOutputs;

public slots:
    void addTimelineKey(qint64 newTotalTime);

private:
    void releaseSound(int index);
    void setMissing(int index, const QString& savedName);
    // A name in the data folder for key `index` that no other sound key of the
    // document uses for another file, and that is free or holds this very sound.
    QString dataFileName(int index, const QString& dataFolder) const;
    bool nameTakenByOtherKey(int index, const QString& name) const;
};

#endif
