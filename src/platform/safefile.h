#ifndef SAFEFILE_H
#define SAFEFILE_H

#include <QByteArray>
#include <QString>
#include <QStringList>

// Writes a file so that its name holds either the previous file or the whole
// new content, whatever happens: a full disk, a failing device, a kill or a
// crash. The bytes go to a temporary file beside the name; every write is
// checked for its full count, the file is synced and closed with checks, and
// only then renamed over the name. Any failure removes the temporary file and
// leaves the name as it was. (QSaveFile cannot be trusted for this in Qt 5.15:
// it commits a file whose final buffered write failed, and writes through links.)
//
// A new file gets the usual permissions (0666 less the umask); an existing
// file's permissions are kept. An existing file that is not writable is refused.
class SafeFile
{
public:
    // What a symbolic link at the path means. Names the program makes up
    // (data-folder files, sequence and sheet names) replace the link itself and
    // never write where it leads; a path the user chose writes where its links
    // lead, as any editor does.
    enum Links { ReplaceLink, FollowLink };

    explicit SafeFile(const QString& path, Links links = ReplaceLink);
    ~SafeFile(); // cancels unless committed
    SafeFile(const SafeFile&) = delete;
    SafeFile& operator=(const SafeFile&) = delete;

    bool open();
    // False once any write failed or was short; later writes fail as well.
    bool write(const char* data, qint64 size);
    bool write(const QByteArray& data) { return write(data.constData(), data.size()); }
    // Syncs, closes and renames the file into place; false (the name unchanged)
    // when anything failed since open().
    bool commit();
    // Removes the temporary file; the name stays as it was.
    void cancel();

    bool isOpen() const { return fd >= 0; }
    // The name that commit() replaces: the path, or where its links lead.
    QString targetPath() const { return target; }
    QString errorString() const { return error; }

    // The whole of `data` to `path`; on failure `errorText` gets the reason.
    static bool writeFile(const QString& path, const QByteArray& data, Links links = ReplaceLink,
                          QString* errorText = nullptr);
    // The content of the file `source`, read in blocks, to `path`.
    static bool copyFile(const QString& source, const QString& path, Links links = ReplaceLink,
                         QString* errorText = nullptr);

    // While one lives on a thread, the commits made on that thread rename
    // their files into place without syncing them; flush() then makes them
    // all last at once (one sync of their file system: a staged save writes
    // hundreds of files in the time of a few). Only for names that nothing
    // takes as complete before flush() succeeded, such as the files of a
    // staging folder swapped in afterwards.
    class DeferredSync
    {
    public:
        DeferredSync();
        ~DeferredSync(); // ends the deferral; what was not flushed is not synced
        DeferredSync(const DeferredSync&) = delete;
        DeferredSync& operator=(const DeferredSync&) = delete;
        // Syncs the file systems the deferred files are on; false, with the
        // reason, when that failed. Ends the deferral.
        bool flush(QString* errorText = nullptr);

    private:
        friend class SafeFile;
        QStringList folders; // where the deferred files are
        DeferredSync* outer;
        bool active = true;
    };

    // Temporary files are named "." + the file name + "." + six characters +
    // ".part"; one left by a killed process can be told by its name.
    static bool isTemporaryName(const QString& fileName);

    // Test seam, process-wide and for every thread: after `bytes` more bytes
    // have been written through this class, writes fail as on a full disk (the
    // write that crosses the limit is short). With `failSync` a sync once the
    // limit is reached fails too, as file systems with delayed allocation
    // report a full disk. A negative `bytes` ends the simulation. Returns the
    // simulated space that was left before the call (-1 when off), which tells
    // how much a write used.
    static qint64 simulateFullDisk(qint64 bytes, bool failSync = false);

private:
    bool fail(const QString& what, int errorNumber);

    QString path;
    Links links;
    QString target;
    QByteArray temporary;
    int fd = -1;
    bool failed = false;
    QString error;
};

#endif
