/*
 * Saves a document file and its ".data" folder so that a stop at nearly any moment still leaves a
 * matching pair to read. begin() creates a hidden staging folder beside the data folder,
 * saveLayer() and savePalette() fill it, and commit() swaps it in and then renames the document
 * file into place. A copy of the XML inside the data folder marks the time between those two
 * steps, and readDocument() uses it to finish the job when the document is next opened. Until
 * commit() has succeeded, abandon(), which the destructor also calls, removes the staging folder
 * and gives the layers back the file names and flags noted by begin().
 */
#include "stagedsave.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSet>
#include <QThreadPool>

#include "folderswap.h"
#include "layer.h"
#include "layerimage.h"
#include "layersound.h"
#include "object.h"
#include "plaindebug.h"
#include "safefile.h"

namespace {

// Bounds the walk in dataFolderOf(), so that links pointing at each other end the loop instead of
// hanging it.
const int maxLinkHops = 40;

// Go by the return value, not by `bytes`: after a failed read it can already hold part of the
// file. `error` may be null.
bool readBytes(const QString& path, QByteArray* bytes, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    *bytes = file.readAll();
    // readAll() has no failure result of its own, so a broken read would otherwise pass for a
    // short file.
    if (file.error() != QFileDevice::NoError) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

// Exists as a name, a dangling link included.
bool present(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

QString parentOf(const QString& path)
{
    return QFileInfo(path).absolutePath();
}

// Staging folders are "." + the data folder's name + ".saving-" + six
// characters; old data waiting to be removed ".old-" in the same way.
QString stagingPrefix(const QString& dataFolder)
{
    // For "/p/a.tvk.data" this gives "/p/.a.tvk.data.saving-". The staging folder shares the data
    // folder's parent because a plain rename works only within one file system.
    return parentOf(dataFolder) + QStringLiteral("/.") + QFileInfo(dataFolder).fileName()
           + QStringLiteral(".saving-");
}

QString oldPrefix(const QString& dataFolder)
{
    return parentOf(dataFolder) + QStringLiteral("/.") + QFileInfo(dataFolder).fileName()
           + QStringLiteral(".old-");
}

// The leftovers of earlier saves beside the data folder, newest first.
QFileInfoList leftoversOf(const QString& dataFolder, const QString& kind)
{
    // The six question marks match exactly the six characters that end a staging name. Hidden has
    // to be among the filters below, as these names start with a dot.
    const QString pattern = QLatin1Char('.') + QFileInfo(dataFolder).fileName() + kind + QStringLiteral("??????");
    return QDir(parentOf(dataFolder))
        .entryInfoList({pattern}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks,
                       QDir::Time);
}

// Old data goes on a thread of its own (removing hundreds of files takes a
// while) under a name no reader looks at; one left by a crash is removed by
// the next save of the document.
QThreadPool& removals()
{
    static QThreadPool pool;
    return pool;
}

// Guards `removing`, which is touched both by the saving thread and by the pool's threads.
QMutex removingLock;
QSet<QString> removing;

// Asking twice for the same folder is harmless: the second request is dropped while the first is
// in hand. The name leaves the set once the attempt ends, so a folder that could not be removed
// completely can be tried again.
void removeLater(const QString& folder)
{
    {
        QMutexLocker locker(&removingLock);
        if (removing.contains(folder))
            return;
        removing.insert(folder);
    }
    removals().start([folder] {
        QDir(folder).removeRecursively();
        // Locked only after the slow removal, so that a save calling removeLater() meanwhile does
        // not wait for it.
        QMutexLocker locker(&removingLock);
        removing.remove(folder);
    });
}

// The casts to LayerImage in begin(), saveLayer() and restoreLayers() rest on this test; a camera
// layer fails it.
bool isLayerWithFiles(const Layer* layer)
{
    return layer->type == Layer::BITMAP || layer->type == Layer::VECTOR || layer->type == Layer::SOUND;
}

}

// Touches nothing on disk; that starts with begin(). `object` must outlive this save, since the
// destructor may still restore its layers.
StagedSave::StagedSave(Object* object, const QString& documentPath)
    : object(object), documentPath(documentPath)
{
}

StagedSave::~StagedSave()
{
    abandon();
}

// A file of this name in the data folder means that the folder's content is new while the document
// file may still be the old one. commit() writes it and removes it after the document's rename.
QString StagedSave::pendingName()
{
    return QStringLiteral(".tarvik-document.tvk");
}

// Follows links so that the swap replaces the real folder and leaves the link alone. If
// "a.tvk.data" links to "/big/d", the result is "/big/d" and staging happens in "/big".
QString StagedSave::dataFolderOf(const QString& documentPath)
{
    QString path = documentPath + QStringLiteral(".data");
    for (int hop = 0; hop < maxLinkHops && QFileInfo(path).isSymLink(); ++hop)
        path = QFileInfo(path).symLinkTarget();
    return QFileInfo(path).absoluteFilePath();
}

// Returns false in every case, so that callers can report and leave in one statement.
bool StagedSave::fail(const QString& what)
{
    error = what;
    plainDebug() << QStringLiteral("Save of %1 failed: %2").arg(documentPath, what);
    return false;
}

// The staging folder comes after the checks and the layer snapshot. On a new object a failure
// therefore leaves `staging` empty, which commit() refuses.
bool StagedSave::begin()
{
    error.clear();
    if (QFileInfo(documentPath).isDir())
        return fail(QStringLiteral("%1 is a folder.").arg(documentPath));
    // dataPath keeps the name beside the document and is used for the sound paths; dataTarget has
    // links resolved and is used for the work on disk.
    dataPath = documentPath + QStringLiteral(".data");
    dataTarget = dataFolderOf(documentPath);
    const QFileInfo data(dataTarget);
    if (present(dataTarget) && !data.isDir())
        return fail(QStringLiteral("%1 is in the way of the data folder: it is not a folder.").arg(dataTarget));
    // A dangling link resolves to a name that does not exist and so counts as no data: the parent
    // is created if needed and commit() moves the new folder there.
    hadData = data.isDir();
    const QString parent = parentOf(dataTarget);
    if (!QFileInfo(parent).isDir() && !QDir().mkpath(parent))
        return fail(QStringLiteral("Cannot create the folder %1.").arg(parent));

    // An earlier save that swapped its data in but was stopped before writing
    // the document file is completed first: its XML copy must never travel
    // into the old data of this save.
    const QString pending = dataTarget + QLatin1Char('/') + pendingName();
    if (QFileInfo(pending).isFile()) {
        QByteArray bytes;
        QString why;
        if (!readBytes(pending, &bytes, &why) || !SafeFile::writeFile(documentPath, bytes, SafeFile::FollowLink, &why))
            return fail(QStringLiteral("Cannot complete the interrupted save of %1: %2").arg(documentPath, why));
        // Reached only once the document file holds these bytes. After a failed write the copy
        // stays, as it is the XML that belongs to this data.
        QFile::remove(pending);
    }

    // The snapshot for restoreLayers(). It refers to layers by index, so layers must not be added,
    // deleted or moved while the save is under way.
    layerStates.clear();
    for (int i = 0; i < object->getLayerCount(); ++i) {
        Layer* layer = object->getLayer(i);
        if (!isLayerWithFiles(layer))
            continue;
        auto* keys = static_cast<LayerImage*>(layer);
        LayerState state{i, keys->frameFilenames, keys->frameModified, QStringList()};
        if (layer->type == Layer::SOUND)
            state.soundPaths = static_cast<LayerSound*>(layer)->soundFilepaths;
        layerStates.append(state);
    }

    QString why;
    staging = FolderSwap::makeUniqueFolder(stagingPrefix(dataTarget), &why);
    if (staging.isEmpty())
        return fail(QStringLiteral("Cannot create the data folder beside %1: %2").arg(dataTarget, why));
    deferredSync = std::make_unique<SafeFile::DeferredSync>();
    QList<LayerImage*> keyed;
    for (const LayerState& state : qAsConst(layerStates))
        keyed.append(static_cast<LayerImage*>(object->getLayer(state.index)));
    encodings = std::make_unique<LayerImage::EncodingQueue>(keyed);
    return true;
}

// A null layer or one without files counts as saved, so a caller can pass the index of every layer
// without sorting out the camera layers.
bool StagedSave::saveLayer(int index, const std::function<void(int, int)>& keySaved)
{
    Layer* layer = object->getLayer(index);
    if (!layer || !isLayerWithFiles(layer))
        return true;
    if (layer->type == Layer::SOUND && hadData) {
        // A sound copy of the data folder is linked, not copied again: the
        // layer then finds it in place with the same content.
        const auto* sounds = static_cast<const LayerSound*>(layer);
        // Canonical paths are compared on both sides, so a sound reached through a linked folder
        // is still recognised as lying in the data folder.
        const QString canonicalData = QFileInfo(dataTarget).canonicalFilePath();
        for (int i = 0; i < sounds->getSoundSize(); ++i) {
            const QFileInfo source(sounds->getSoundFilepathAt(i));
            // Only a plain file directly in the data folder, already under its key's file name,
            // qualifies. The other sounds are left to saveImages() below.
            if (sounds->isSoundMissing(i) || !source.isFile() || source.isSymLink()
                || QFileInfo(source.absolutePath()).canonicalFilePath() != canonicalData
                || sounds->frameFilenames.at(i) != source.fileName())
                continue;
            const QString target = staging + QLatin1Char('/') + source.fileName();
            // Two keys may share one sound file, so the name can be there already. A failed link
            // is no error, since saveImages() still runs for these keys.
            if (!present(target))
                FolderSwap::link(source.filePath(), target, nullptr);
        }
    }
    auto* keys = static_cast<LayerImage*>(layer);
    if (keys->saveImages(staging, index, keySaved, encodings.get()))
        return true;
    return fail(keys->saveError.isEmpty()
                    ? QStringLiteral("The keys of layer \"%1\" could not be written.").arg(layer->name)
                    : keys->saveError);
}

// The palette goes into the staging folder like the keys, so the old palette stays in place until
// the swap.
bool StagedSave::savePalette()
{
    QString why;
    if (object->savePalette(staging, &why))
        return true;
    return fail(QStringLiteral("Could not write the palette: %1").arg(why));
}

// Brings over the files of the old data folder that this save did not write. It must run after the
// layers and the palette: a name already in the staging folder is taken as the newer one and left
// alone.
bool StagedSave::carryOver()
{
    // Bitmap and vector keys name their files whether they have one or not:
    // a key without pixels has none, and an older file there must not return.
    QSet<QString> keyFiles;
    for (const Layer* layer : qAsConst(object->layers)) {
        if (layer->type != Layer::BITMAP && layer->type != Layer::VECTOR)
            continue;
        for (const QString& name : static_cast<const LayerImage*>(layer)->frameFilenames)
            keyFiles.insert(name);
    }
    const QFileInfoList entries = QDir(dataTarget).entryInfoList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::NoSort);
    for (const QFileInfo& entry : entries) {
        const QString name = entry.fileName();
        // Real subfolders are left out here because dispose() moves them across after the swap. A
        // link to a folder is handled like a file.
        if (name == pendingName() || SafeFile::isTemporaryName(name) || keyFiles.contains(name)
            || (entry.isDir() && !entry.isSymLink()))
            continue;
        const QString target = staging + QLatin1Char('/') + name;
        if (present(target))
            continue;
        QString why;
        if (FolderSwap::link(entry.filePath(), target, &why))
            continue;
        // A link or special file that cannot be linked is dropped with a message and the save goes
        // on; a plain file gets a copy instead, and only if that fails too does the save fail.
        if (entry.isSymLink() || !entry.isFile()) {
            plainDebug() << QStringLiteral("%1 is not kept in the data folder: %2").arg(entry.filePath(), why);
            continue;
        }
        if (!SafeFile::copyFile(entry.filePath(), target, SafeFile::ReplaceLink, &why))
            return fail(QStringLiteral("Cannot keep %1 in the data folder: %2").arg(entry.filePath(), why));
    }
    return true;
}

// Up to the swap, a failure leaves the old document and data in place, and abandon() clears the
// staging folder. A failure of the document's rename after the swap goes through undoSwap() first.
bool StagedSave::commit(const QByteArray& documentXml)
{
    if (staging.isEmpty())
        return fail(QStringLiteral("Nothing to save."));
    encodings.reset();
    QString why;
    if (hadData && !carryOver())
        return false;
    // Written last: a staging folder that holds it is complete.
    if (!SafeFile::writeFile(staging + QLatin1Char('/') + pendingName(), documentXml, SafeFile::ReplaceLink, &why))
        return fail(QStringLiteral("Cannot write the document: %1").arg(why));
    if (hadData)
        FolderSwap::copyMode(dataTarget, staging);
    // Nothing of the staging folder counts before this: it is complete on
    // disk before it is swapped in.
    const bool synced = deferredSync->flush(&why);
    deferredSync.reset();
    if (!synced)
        return fail(QStringLiteral("Cannot write the data folder: %1").arg(why));

    // The document file is written aside before anything is swapped, so that
    // what most often fails (no space, no permission) fails while the old
    // document is untouched; only its rename comes after the swap.
    SafeFile document(documentPath, SafeFile::FollowLink);
    if (!document.open() || !document.write(documentXml))
        return fail(QStringLiteral("Cannot write the document file: %1").arg(document.errorString()));

    const QString parent = parentOf(dataTarget);
    // Without old data a single move is enough. oldData stays empty, which tells undoSwap() that
    // there is nothing to put back.
    if (!hadData) {
        if (!FolderSwap::move(staging, dataTarget, &why))
            return fail(why);
    } else {
        // Tells a place where folders cannot be exchanged from an exchange that failed: only the
        // former goes on to the two moves.
        bool unsupported = false;
        if (FolderSwap::exchange(staging, dataTarget, &why, &unsupported)) {
            exchanged = true;
            // After the exchange the two names have traded contents, so the staging name now holds
            // the old data.
            oldData = staging;
        } else if (!unsupported) {
            return fail(why);
        } else {
            // Without a swap in one step the data folder is missing for a
            // moment; readers bring back the complete one (readDocument()).
            oldData = FolderSwap::unusedName(oldPrefix(dataTarget));
            if (!FolderSwap::move(dataTarget, oldData, &why)) {
                oldData.clear();
                return fail(why);
            }
            if (!FolderSwap::move(staging, dataTarget, &why)) {
                // Puts the old data back under its own name; the staging folder is still there for
                // abandon() to remove. If this move fails as well, recoverDataFolder() can find
                // the data by its ".old-" name.
                FolderSwap::move(oldData, dataTarget, nullptr);
                oldData.clear();
                return fail(why);
            }
        }
    }
    swapped = true;
    // The swap should reach the disk before the document's rename. A stop between the two then
    // leaves new data with its XML copy, which readDocument() accepts, rather than new XML beside
    // old data.
    FolderSwap::sync(parent);

    if (!document.commit()) {
        why = document.errorString();
        undoSwap();
        return fail(QStringLiteral("Cannot write the document file: %1").arg(why));
    }
    // From here the save stands: nothing below returns false, and abandon() leaves the layers and
    // folders as they are.
    committed = true;
    QFile::remove(dataTarget + QLatin1Char('/') + pendingName());
    FolderSwap::sync(dataTarget);

    // Sound keys name the copies they now have in the data folder.
    const QString stagingFiles = staging + QLatin1Char('/');
    for (Layer* layer : qAsConst(object->layers)) {
        if (layer->type != Layer::SOUND)
            continue;
        // For example "/p/.a.tvk.data.saving-Ab12Cd/s.wav" becomes "/p/a.tvk.data/s.wav". Paths
        // outside the staging folder stay unchanged.
        for (QString& path : static_cast<LayerSound*>(layer)->soundFilepaths) {
            if (path.startsWith(stagingFiles))
                path = dataPath + QLatin1Char('/') + path.mid(stagingFiles.size());
        }
    }

    if (!oldData.isEmpty())
        dispose(oldData, dataTarget);
    // Clears what earlier, interrupted saves left behind. The old data just disposed of may show
    // up again under its ".removing-" name; removeLater() ignores it while its removal is running.
    for (const QString& kind : {QStringLiteral(".saving-"), QStringLiteral(".old-"), QStringLiteral(".removing-")}) {
        for (const QFileInfo& leftover : leftoversOf(dataTarget, kind))
            dispose(leftover.filePath(), dataTarget);
    }
    // With the name cleared, a second commit() without a new begin() is refused.
    staging.clear();
    oldData.clear();
    return true;
}

// Reverses whichever of the three ways commit() used: exchange, two moves or one move. When it
// works, the new data is back under the staging name, where abandon() removes it.
void StagedSave::undoSwap()
{
    bool ok = true;
    // Tested first because oldData is set after an exchange too, where it equals `staging` and the
    // two moves would be wrong.
    if (exchanged) {
        ok = FolderSwap::exchange(staging, dataTarget, nullptr);
    } else if (!oldData.isEmpty()) {
        ok = FolderSwap::move(dataTarget, staging, nullptr) && FolderSwap::move(oldData, dataTarget, nullptr);
    } else {
        ok = FolderSwap::move(dataTarget, staging, nullptr);
    }
    FolderSwap::sync(parentOf(dataTarget));
    // Where a step failed the data folder holds the new data with its XML
    // copy, which readers take: the document on disk is still a whole one.
    if (!ok)
        plainDebug() << QStringLiteral("Could not bring back the old data folder of %1.").arg(documentPath);
    oldData.clear();
    swapped = false;
    exchanged = false;
}

// Makes the keys name their former files again and carry their former modified flags, as the files
// written by this save are gone.
void StagedSave::restoreLayers()
{
    for (const LayerState& state : qAsConst(layerStates)) {
        Layer* layer = object->getLayer(state.index);
        if (!layer || !isLayerWithFiles(layer))
            continue;
        auto* keys = static_cast<LayerImage*>(layer);
        // A different count means keys were added or removed since begin(). The noted lists would
        // then line up with the wrong keys, so the layer is left as it is.
        if (keys->frameFilenames.size() != state.fileNames.size())
            continue;
        keys->frameFilenames = state.fileNames;
        keys->frameModified = state.modified;
        if (layer->type == Layer::SOUND)
            static_cast<LayerSound*>(layer)->soundFilepaths = state.soundPaths;
    }
    layerStates.clear();
}

// May be called more than once: the first call clears the staging name and the snapshot, so a
// later one, such as the destructor's, finds nothing to do.
void StagedSave::abandon()
{
    encodings.reset();
    deferredSync.reset();
    if (committed)
        return;
    if (!staging.isEmpty() && QFileInfo(staging).isDir() && !QFileInfo(staging).isSymLink())
        QDir(staging).removeRecursively();
    staging.clear();
    restoreLayers();
}

// Moves the subfolders of `old` into the current data folder and then has the rest removed. One
// subfolder that cannot join, for instance because its name is taken, keeps the whole old folder.
// Loose files are not looked at; carryOver() dealt with those of the data just replaced.
void StagedSave::dispose(const QString& old, const QString& dataFolder)
{
    bool kept = false;
    const QFileInfoList entries =
        QDir(old).entryInfoList(QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    for (const QFileInfo& entry : entries) {
        const QString target = dataFolder + QLatin1Char('/') + entry.fileName();
        if (present(target) || !FolderSwap::move(entry.filePath(), target, nullptr))
            kept = true;
    }
    if (kept) {
        plainDebug() << QStringLiteral("%1 is kept: it holds folders that could not join %2.").arg(old, dataFolder);
        return;
    }
    const QString prefix = parentOf(dataFolder) + QStringLiteral("/.") + QFileInfo(dataFolder).fileName()
                           + QStringLiteral(".removing-");
    if (old.startsWith(prefix)) {
        removeLater(old);
        return;
    }
    // Renamed before removal because recoverDataFolder() looks for ".saving-" and ".old-" names: a
    // half-removed folder must not be brought back as a document's data. If the rename fails, the
    // folder is removed under its present name.
    const QString doomed = FolderSwap::unusedName(prefix);
    removeLater(FolderSwap::move(old, doomed, nullptr) ? doomed : old);
}

// Blocks until the queued removals are done, those of other documents included, as the pool is
// shared.
void StagedSave::waitForRemovals()
{
    removals().waitForDone();
}

// Call it only while the data folder's name is free, since a folder is moved onto it. If nothing
// suitable is found, the data folder simply stays missing.
void StagedSave::recoverDataFolder(const QString& dataFolder)
{
    // A complete staging folder (with its XML copy) is the newer document;
    // without one, the old data goes back.
    for (const QFileInfo& staged : leftoversOf(dataFolder, QStringLiteral(".saving-"))) {
        // Without the XML copy the save stopped while still filling this folder, so it may lack
        // keys.
        if (!QFileInfo(staged.filePath() + QLatin1Char('/') + pendingName()).isFile())
            continue;
        if (FolderSwap::move(staged.filePath(), dataFolder, nullptr)) {
            FolderSwap::sync(parentOf(dataFolder));
            plainDebug() << QStringLiteral("The data folder %1 is back from an interrupted save.").arg(dataFolder);
            return;
        }
    }
    const QFileInfoList old = leftoversOf(dataFolder, QStringLiteral(".old-"));
    if (!old.isEmpty() && FolderSwap::move(old.first().filePath(), dataFolder, nullptr)) {
        FolderSwap::sync(parentOf(dataFolder));
        plainDebug() << QStringLiteral("The data folder %1 is back as it was before an interrupted save.").arg(dataFolder);
    }
}

// The XML copy in the data folder, if readable, wins over the document file, because it matches
// the data beside it. `error` is filled only when the final read of the document file fails.
bool StagedSave::readDocument(const QString& path, QByteArray* bytes, QString* error)
{
    const QString dataFolder = dataFolderOf(path);
    if (!present(dataFolder) && QFileInfo(path).isFile())
        recoverDataFolder(dataFolder);
    const QString pending = dataFolder + QLatin1Char('/') + pendingName();
    const QFileInfo pendingInfo(pending);
    // The document file itself must exist: a deleted document is not brought back from its data
    // folder, and the read at the end reports it as missing.
    if (pendingInfo.isFile() && !pendingInfo.isSymLink() && QFileInfo(path).isFile()) {
        QByteArray staged;
        if (readBytes(pending, &staged, nullptr)) {
            QString why;
            if (SafeFile::writeFile(path, staged, SafeFile::FollowLink, &why)) {
                // Removed only after the document file was rewritten. Where that failed, the copy
                // stays and the next opening tries again.
                QFile::remove(pending);
                plainDebug() << QStringLiteral("An interrupted save of %1 is completed.").arg(path);
            } else {
                plainDebug() << QStringLiteral("An interrupted save of %1 is read from its data folder: %2")
                                    .arg(path, why);
            }
            *bytes = staged;
            return true;
        }
    }
    return readBytes(path, bytes, error);
}
