#ifndef FOLDERSWAP_H
#define FOLDERSWAP_H

#include <QString>

// The folder steps of a staged save on Linux, each checked: two paths swapped
// in one step, a rename that never replaces, a hard link, a folder synced.
class FolderSwap
{
public:
    // Swaps two existing paths of one file system at once (renameat2 with
    // RENAME_EXCHANGE): at no moment does either name hold nothing. False
    // with `unsupported` set when the file system cannot do it.
    static bool exchange(const QString& a, const QString& b, QString* error, bool* unsupported = nullptr);
    // Renames `from` to `to`, which must not exist.
    static bool move(const QString& from, const QString& to, QString* error);
    // A second name for the file (or link) `existing`, on the same file system.
    static bool link(const QString& existing, const QString& newName, QString* error);
    // Makes the folder's entries (names made, renamed or removed) last.
    static bool sync(const QString& folder);
    // A new, empty folder named `prefix` and six random characters, with the
    // usual permissions (0777 less the umask); its path, or empty.
    static QString makeUniqueFolder(const QString& prefix, QString* error);
    // `prefix` and six random characters that name nothing yet.
    static QString unusedName(const QString& prefix);
    // Gives `target` the permission bits of `model`.
    static bool copyMode(const QString& model, const QString& target);

    // Test seam, process-wide: exchange() reports a file system that cannot.
    static void simulateNoExchange(bool on);
};

#endif
