#ifndef STAGEDSAVE_H
#define STAGEDSAVE_H

#include <functional>
#include <memory>

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include "layerimage.h"
#include "safefile.h"

class Object;

// Saves a document so that its file and its data folder form a whole
// document at every moment, the previous one or the new one, whatever
// happens (a failed write, a full disk, a kill, a crash):
// 1. the frames, sounds and palette go into a new staging folder beside the
//    data folder; files of the data folder that the save does not write (a
//    file of the user's, a sound kept under its name) are linked in as well;
// 2. the new document XML goes into the staging folder last: a staging
//    folder that holds it is complete;
// 3. the staging folder and the data folder swap names in one step;
// 4. the document file is replaced (written aside and renamed), then the XML
//    copy in the data folder is removed and the old data goes.
// Between 3 and 4 the data folder is new and the document file old: readers
// take the XML copy they find in the data folder (readDocument()).
//
// Layers write into folder() while the save runs. A save that fails or is
// abandoned leaves the disk and the layers' file names, modified flags and
// sound paths as they were; a committed one leaves every sound key pointing
// into the final data folder.
class StagedSave
{
public:
    StagedSave(Object* object, const QString& documentPath);
    ~StagedSave(); // abandons unless committed
    StagedSave(const StagedSave&) = delete;
    StagedSave& operator=(const StagedSave&) = delete;

    // Makes the staging folder (and a missing document folder).
    bool begin();
    // Where the layers and the palette are written until the commit.
    QString folder() const { return staging; }
    // The keys of the layer at `index` (bitmap, vector or sound; any other
    // kind writes nothing); `keySaved(done, count)` after each key. Layers
    // saved in ascending order have the keys of the next ones encoded while
    // theirs are written.
    bool saveLayer(int index, const std::function<void(int, int)>& keySaved = std::function<void(int, int)>());
    bool savePalette();
    // Puts the new document in place of the old one.
    bool commit(const QByteArray& documentXml);
    void abandon();
    // What failed, for the user.
    QString errorString() const { return error; }

    // The XML to read for the document file at `path`: the copy an
    // interrupted save left in the data folder when there is one (the save
    // is then completed where the disk allows it), else the file's own. A
    // data folder missing after an interrupted swap is brought back first.
    static bool readDocument(const QString& path, QByteArray* bytes, QString* error);
    // The name of the XML copy inside a data folder.
    static QString pendingName();
    // The folder the data folder of `documentPath` is (where its links lead).
    static QString dataFolderOf(const QString& documentPath);
    // Old data is removed on a thread of its own after a save; this waits
    // until it is gone.
    static void waitForRemovals();

private:
    struct LayerState
    {
        int index;
        QStringList fileNames;
        QList<bool> modified;
        QStringList soundPaths;
    };

    bool fail(const QString& what);
    void restoreLayers();
    // Links in the files of the old data folder that this save leaves alone.
    bool carryOver();
    // Brings back the old data after a swap whose document file failed.
    void undoSwap();
    // What is left of an old data folder: its folders move into the data
    // folder, the rest goes.
    static void dispose(const QString& oldData, const QString& dataFolder);
    // Brings back a data folder that an interrupted swap left missing.
    static void recoverDataFolder(const QString& dataFolder);

    Object* object;
    QString documentPath;
    // The document's own name for its data folder, and where it really is.
    QString dataPath;
    QString dataTarget;
    QString staging;
    // Where the old data went in the swap; empty when there was none.
    QString oldData;
    bool hadData = false;
    bool swapped = false;
    bool exchanged = false;
    bool committed = false;
    QString error;
    QList<LayerState> layerStates;
    // The files of the staging folder are synced all at once before the swap.
    std::unique_ptr<SafeFile::DeferredSync> deferredSync;
    // Every key of the document, encoded ahead across the layers.
    std::unique_ptr<LayerImage::EncodingQueue> encodings;
};

#endif
