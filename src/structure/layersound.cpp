/*
 * Keeps sound clips as keys on a timeline layer, plays them in step with the current frame and
 * copies their files into the document's data folder on save. Four payload lists (player, output,
 * source path, duration) run parallel to the base class's key lists, and swap() keeps them aligned
 * while keys are sorted. A sound enters through loadSoundAtFrame(), either directly or from
 * loadDomElement(), and Phonon may report its length later through addTimelineKey(). playSound()
 * asks cueAt() what each player should do and carries that out, parking a seek in a property while
 * the player cannot seek yet. saveImage() picks a name that clashes with no other sound key,
 * copies the file and points the key at the copy.
 */
#include "layersound.h"

#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QUrl>

#include <phonon/AudioOutput>
#include <phonon/MediaObject>
#include <phonon/MediaSource>

#include <cmath>
#include <cstdlib>

#include "object.h"
#include "plaindebug.h"
#include "safefile.h"
#include "timelinecells.h"

// Stored in soundFilepaths in place of a path when a key's sound was refused or not found;
// isSoundMissing() compares against it.
const QString LayerSound::wrongFile = QStringLiteral("Wrong file");

namespace {

// A seek asked for while Phonon cannot seek yet (stopped or still loading);
// applied as soon as the media object is paused or playing.
const char* const pendingSeekProperty = "tarvikPendingSeek";

bool sameFile(const QString& a, const QString& b)
{
    // canonicalFilePath() is empty for a file that does not exist, so two missing files do not
    // count as the same one.
    const QString canonicalA = QFileInfo(a).canonicalFilePath();
    return !canonicalA.isEmpty() && canonicalA == QFileInfo(b).canonicalFilePath();
}

// Compares sizes first, then contents in 64 KiB chunks, so large sounds are not held in memory
// whole. A file that cannot be opened matches nothing; two empty files match.
bool sameContent(const QString& a, const QString& b)
{
    if (QFileInfo(a).size() != QFileInfo(b).size())
        return false;
    QFile fileA(a);
    QFile fileB(b);
    if (!fileA.open(QIODevice::ReadOnly) || !fileB.open(QIODevice::ReadOnly))
        return false;
    constexpr qint64 chunk = 1 << 16;
    while (!fileA.atEnd()) {
        if (fileA.read(chunk) != fileB.read(chunk))
            return false;
    }
    return true;
}

}

LayerSound::LayerSound(Object* object) : LayerImage(object)
{
    type = SOUND;
    name = QStringLiteral("Sound Layer");
}

LayerSound::~LayerSound()
{
    // The media objects are created without a parent, so nothing else would delete them.
    for (int i = 0; i < mediaObjects.size(); ++i)
        releaseSound(i);
}

bool LayerSound::isSoundMissing(int index) const
{
    return soundFilepaths.at(index) == wrongFile;
}

bool LayerSound::addImageAtFrame(int frame)
{
    if (getIndexAtFrame(frame) != -1)
        return false;
    // The payload goes in before appendKey(), because that sorts the new key into place through
    // swap(), which indexes all four payload lists.
    mediaObjects.append(nullptr);
    audioOutputs.append(nullptr);
    soundFilepaths.append(QString());
    soundDurations.append(0);
    appendKey(frame);
    return true;
}

void LayerSound::removeImageAtFrame(int frame)
{
    const int index = getIndexAtFrame(frame);
    if (index == -1)
        return;
    // Must come before the lists shrink: afterwards the pointers would be lost and the index would
    // name the next key.
    releaseSound(index);
    mediaObjects.removeAt(index);
    audioOutputs.removeAt(index);
    soundFilepaths.removeAt(index);
    soundDurations.removeAt(index);
    removeKeyEntries(index);
    bubbleSort();
    if (object)
        object->modification();
}

// Every per-key list of this class has to be swapped here; one left out would end up attached to
// the wrong frames after a sort.
void LayerSound::swap(int i, int j)
{
    LayerImage::swap(i, j);
    mediaObjects.swapItemsAt(i, j);
    audioOutputs.swapItemsAt(i, j);
    soundFilepaths.swapItemsAt(i, j);
    soundDurations.swapItemsAt(i, j);
}

// A triangle and the file name per key, with the row pen and font that
// paintTrack() set. Names run on to the right, so every key up to the last
// column in view is drawn.
void LayerSound::paintImages(QPainter& painter, TimeLineCells* cells, int x, int y, int width, int height,
                             bool, int frameSize)
{
    if (!cells || frameSize < 1)
        return;
    painter.setPen(rowPen(QColor(100, 100, 100)));
    const int end = keysShownIn(cells, x, width, frameSize, 0).second;
    const int draggedEnd = keysShownIn(cells, x, width, frameSize, frameOffset).second;
    // Selected keys are drawn shifted by the drag, so they have their own end. With end 4 and
    // draggedEnd 6 the loop reaches keys 4 and 5 but draws them only if they are selected.
    for (int i = 0; i < qMax(end, draggedEnd); ++i) {
        const bool selected = frameSelected.at(i);
        if (i >= (selected ? draggedEnd : end))
            continue;
        qreal left = cells->getFrameX(framePositions.at(i)) - frameSize + 2;
        if (selected) {
            painter.setBrush(QColor(60, 60, 60));
            left += frameSize * frameOffset;
        } else {
            painter.setBrush(QColor(125, 125, 125));
        }
        const QPointF corners[3] = {QPointF(left, y + 4), QPointF(left, y + height - 4),
                                    QPointF(left + 15, y + height * 0.5)};
        painter.drawPolygon(corners, 3, Qt::OddEvenFill);
        painter.drawText(QPoint(int(left + 20), y + (2 * height) / 3), frameFilenames.at(i));
    }
}

// Frees the player and its output but leaves null entries, so the lists keep their length and a
// second call for the same index does nothing.
void LayerSound::releaseSound(int index)
{
    if (Phonon::MediaObject* media = mediaObjects.at(index)) {
        // Destroying a paused media object blocks for seconds; a stopped one does not.
        media->stop();
        delete media;
        mediaObjects[index] = nullptr;
    }
    delete audioOutputs.at(index);
    audioOutputs[index] = nullptr;
}

// Turns the key into a silent one. The name from the document stays in frameFilenames, while the
// marker in soundFilepaths stops saveImage() from looking for a file to copy.
void LayerSound::setMissing(int index, const QString& savedName)
{
    releaseSound(index);
    soundFilepaths[index] = wrongFile;
    soundDurations[index] = 0;
    frameFilenames[index] = savedName;
    frameModified[index] = false;
}

void LayerSound::loadSoundAtFrame(QString filePath, int frame)
{
    if (frame < 1) {
        plainDebug() << QStringLiteral("Sound %1 at frame %2 refused: frames start at 1.")
                            .arg(filePath).arg(frame);
        return;
    }
    // This may add a key and sort it into place, so the index is taken once here and stays valid
    // for the rest of the method.
    const int index = keyIndexAt(frame);
    // A second sound at a frame replaces the first.
    releaseSound(index);

    const QFileInfo info(filePath);
    if (!info.isFile()) {
        plainDebug() << QStringLiteral("Sound file %1 not found; the key at frame %2 stays silent.")
                            .arg(filePath).arg(frame);
        setMissing(index, info.fileName());
        return;
    }

    auto* media = new Phonon::MediaObject();
    connect(media, &Phonon::MediaObject::totalTimeChanged, this, &LayerSound::addTimelineKey);
    media->setProperty(pendingSeekProperty, qint64(-1));
    // With media as the context object, the connection ends when the player is deleted.
    connect(media, &Phonon::MediaObject::stateChanged, media, [media](Phonon::State state, Phonon::State) {
        if (state != Phonon::PlayingState && state != Phonon::PausedState)
            return;
        const qint64 offset = media->property(pendingSeekProperty).toLongLong();
        if (offset < 0)
            return;
        // Cleared before seeking, so a state change that follows from the seek does not apply it
        // again.
        media->setProperty(pendingSeekProperty, qint64(-1));
        media->seek(offset);
    });
    media->setCurrentSource(Phonon::MediaSource(QUrl::fromLocalFile(info.absoluteFilePath())));
    auto* output = new Phonon::AudioOutput(Phonon::MusicCategory, this);
    Phonon::createPath(media, output);
    // Pausing prerolls the sound, which makes Phonon report its duration;
    // playing and stopping at once would not.
    media->pause();

    mediaObjects[index] = media;
    audioOutputs[index] = output;
    // The length may not be known yet; a value of 0 or less is filled in later by
    // addTimelineKey().
    soundDurations[index] = media->totalTime();
    soundFilepaths[index] = filePath;
    frameFilenames[index] = info.fileName();
    frameModified[index] = true;
}

// The signal's argument does not tell which player sent it, so all keys still without a length are
// asked again. A length already above 0 is kept.
void LayerSound::addTimelineKey(qint64)
{
    for (int i = 0; i < mediaObjects.size(); ++i) {
        if (mediaObjects.at(i) && soundDurations.at(i) <= 0)
            soundDurations[i] = mediaObjects.at(i)->totalTime();
    }
}

// Decides without touching a player. At 12 fps, a key at frame 10 and current frame 16 give an
// offset of 500 ms: a sound playing at 300 ms is left alone, while one at 1100 ms is 600 ms off
// and gets pause, seek and play.
LayerSound::Cue LayerSound::cueAt(int frame, int keyFrame, int fps, bool playing, qint64 currentTime,
                                  qint64 duration)
{
    Cue cue;
    // Also guards the division by fps below.
    if (fps < 1)
        return cue;
    if (frame < keyFrame) {
        cue.stop = true;
        return cue;
    }
    const auto offset = qint64(std::floor((frame - keyFrame) * 1000.0 / fps));
    if (playing) {
        // Seeks are made paused: a seek while playing can hold the GUI thread
        // until the sound ends with some audio sinks.
        if (std::llabs(currentTime - offset) > 500) {
            cue.pause = true;
            cue.seekTo = offset;
            cue.play = true;
        }
        return cue;
    }
    // Past the end, or before Phonon told the length: nothing to start.
    if (offset >= duration)
        return cue;
    // Starting inside the sound, or at its key while it rests elsewhere (a
    // sound that played to its end stays paused there).
    if (frame > keyFrame || currentTime != 0) {
        cue.pause = true;
        cue.seekTo = offset;
    }
    cue.play = true;
    return cue;
}

void LayerSound::playSound(int frame, int fps)
{
    if (!visible)
        return;
    for (int i = 0; i < mediaObjects.size(); ++i) {
        Phonon::MediaObject* media = mediaObjects.at(i);
        if (!media)
            continue;
        // Read once, before pause() below can change it; the choice between seeking now and
        // parking the seek rests on this value.
        const Phonon::State state = media->state();
        const Cue cue = cueAt(frame, framePositions.at(i), fps, state == Phonon::PlayingState,
                              media->currentTime(), soundDurations.at(i));
        if (cue.stop) {
            // Otherwise a parked seek would be applied the next time the sound starts.
            media->setProperty(pendingSeekProperty, qint64(-1));
            media->stop();
            continue;
        }
        if (cue.pause)
            media->pause();
        // A player that is neither playing nor paused gets its offset parked, and the stateChanged
        // handler applies it once play() takes effect. A start without a seek overwrites an older
        // parked offset.
        if (cue.seekTo >= 0 && (state == Phonon::PlayingState || state == Phonon::PausedState))
            media->seek(cue.seekTo);
        else if (cue.seekTo >= 0 || cue.play)
            media->setProperty(pendingSeekProperty, cue.seekTo);
        if (cue.play)
            media->play();
    }
}

// Unlike playSound(), this ignores visibility, so a layer hidden during playback is silenced too.
void LayerSound::stopSound()
{
    for (Phonon::MediaObject* media : qAsConst(mediaObjects)) {
        if (!media)
            continue;
        media->setProperty(pendingSeekProperty, qint64(-1));
        media->stop();
    }
}

// True when another sound key, on any sound layer of the object, uses the name for different
// content. Keys with the same file or equal content may share one copy. The name of a missing key
// stays reserved, since its marker path does not lead to a matching file.
bool LayerSound::nameTakenByOtherKey(int index, const QString& name) const
{
    const QString& source = soundFilepaths.at(index);
    auto takenIn = [&](const LayerSound* layer) {
        for (int j = 0; j < layer->framePositions.size(); ++j) {
            if (layer == this && j == index)
                continue;
            if (layer->frameFilenames.at(j) != name)
                continue;
            const QString& other = layer->soundFilepaths.at(j);
            if (!sameFile(other, source) && !sameContent(other, source))
                return true;
        }
        return false;
    };
    if (!object)
        return takenIn(this);
    for (const Layer* layer : qAsConst(object->layers)) {
        if (layer->type == SOUND && takenIn(static_cast<const LayerSound*>(layer)))
            return true;
    }
    return false;
}

// Tries the key's own name, then numbered ones: "a.b.wav" is followed by "a.b_2.wav" and
// "a.b_3.wav". An empty result means that no attempt succeeded.
QString LayerSound::dataFileName(int index, const QString& dataFolder) const
{
    const QString& source = soundFilepaths.at(index);
    QString first = frameFilenames.at(index);
    if (first.isEmpty())
        first = QFileInfo(source).fileName();
    // Readers refuse names with a backslash; such a copy could never be read back.
    first.replace(QLatin1Char('\\'), QLatin1Char('_'));
    const QFileInfo firstInfo(first);
    const QString stem = firstInfo.completeBaseName();
    const QString suffix = firstInfo.suffix().isEmpty() ? QString() : QLatin1Char('.') + firstInfo.suffix();

    constexpr int attempts = 10000;
    for (int n = 1; n <= attempts; ++n) {
        const QString candidate = n == 1 ? first : stem + QLatin1Char('_') + QString::number(n) + suffix;
        const QString target = dataFolder + QLatin1Char('/') + candidate;
        // Checked first, so a sound already stored in the folder under this name keeps it.
        if (sameFile(source, target))
            return candidate;
        if (nameTakenByOtherKey(index, candidate))
            continue;
        // An existing file with other content is not reused, even if no key names it; one with
        // equal content serves as the copy.
        if (!QFileInfo::exists(target) || sameContent(source, target))
            return candidate;
    }
    return QString();
}

bool LayerSound::saveImage(int index, QString path, int)
{
    // A key without a readable sound keeps its reference as it was.
    if (isSoundMissing(index) || soundFilepaths.at(index).isEmpty()) {
        frameModified[index] = false;
        return true;
    }
    // A reference into soundFilepaths: once that entry is overwritten below, it no longer gives
    // the old path.
    const QString& source = soundFilepaths.at(index);
    const QString name = dataFileName(index, path);
    if (name.isEmpty()) {
        saveError = QStringLiteral("No free name for the sound %1 in %2.").arg(source, path);
        plainDebug() << saveError;
        return false;
    }
    const QString target = path + QLatin1Char('/') + name;
    // A link there is replaced by the copy, never followed.
    // The copy is written aside and renamed: a full disk leaves no partial file.
    QString error;
    // prepareKeyFile() has to run before the existence test. If the target was a link to the
    // source, it is gone by then and a real copy is made; a regular file still there was already
    // matched by dataFileName() and needs no copying.
    if (!prepareKeyFile(target)
        || (!QFileInfo::exists(target) && !SafeFile::copyFile(source, target, SafeFile::ReplaceLink, &error))) {
        saveError = QStringLiteral("Cannot copy the sound %1 to %2").arg(source, target)
                    + (error.isEmpty() ? QStringLiteral(".") : QStringLiteral(": ") + error);
        plainDebug() << QStringLiteral("Cannot copy the sound %1 to %2.").arg(source, target);
        return false;
    }
    frameFilenames[index] = name;
    // From now on the key names the copy that the document refers to.
    soundFilepaths[index] = target;
    frameModified[index] = false;
    return true;
}

QDomElement LayerSound::createDomElement(QDomDocument& doc)
{
    return createKeyedElement(doc, QStringLiteral("sound"), QStringLiteral("position"));
}

// Of two elements on one frame the later wins, as both loadSoundAtFrame() and setMissing() release
// what the key held before.
void LayerSound::loadDomElement(QDomElement element, QString filePath)
{
    readCommonAttributes(element);
    const QString position = QStringLiteral("position");
    for (const QDomElement& key : keyElements(element, QStringLiteral("sound"), position)) {
        const int frame = key.attribute(position).toInt();
        const QString src = key.attribute(QStringLiteral("src"));
        const QString path = dataFilePath(src, filePath);
        if (!path.isEmpty()) {
            loadSoundAtFrame(path, frame);
            continue;
        }
        // Refused names stay as written, so saving again keeps the reference.
        setMissing(keyIndexAt(frame), src);
    }
}
