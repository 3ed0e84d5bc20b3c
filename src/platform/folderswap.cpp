/*
 * Wraps Linux file calls so that failure comes back as a return value, in most cases with a
 * message holding the system's reason. makeUniqueFolder() and unusedName() find fresh names from
 * the same random suffix, while exchange(), move() and link() act on names the caller already has.
 * The only shared state is the switch that makes exchange() act as if unsupported.
 */
#include "folderswap.h"

#include <QFile>
#include <QRandomGenerator>

#include <atomic>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::atomic<bool> noExchange{false};

QString failure(const QString& what, int errorNumber)
{
    return what + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errorNumber));
}

}

bool FolderSwap::exchange(const QString& a, const QString& b, QString* error, bool* unsupported)
{
    if (unsupported)
        *unsupported = false;
    // Answers before any path is touched, with EINVAL, which the real call also gives for a flag
    // the file system lacks, so callers take the same route in both cases.
    if (noExchange.load()) {
        if (unsupported)
            *unsupported = true;
        if (error)
            *error = failure(QStringLiteral("Cannot swap ") + a + QStringLiteral(" and ") + b, EINVAL);
        return false;
    }
    if (::renameat2(AT_FDCWD, QFile::encodeName(a).constData(), AT_FDCWD, QFile::encodeName(b).constData(),
                    RENAME_EXCHANGE)
        == 0)
        return true;
    // Saved at once, because building the message may change errno.
    const int cause = errno;
    // Other causes, such as a missing path, leave the flag false: there the swap itself failed,
    // not the support for it.
    if (unsupported)
        *unsupported = cause == EINVAL || cause == ENOSYS || cause == ENOTSUP;
    if (error)
        *error = failure(QStringLiteral("Cannot swap ") + a + QStringLiteral(" and ") + b, cause);
    return false;
}

bool FolderSwap::move(const QString& from, const QString& to, QString* error)
{
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    int result = ::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE);
    if (result != 0 && (errno == EINVAL || errno == ENOSYS)) {
        // A file system without the flag: test first, then rename.
        struct stat existing;
        // Plain rename() would replace an existing file, hence the test. lstat() does not follow
        // links, so even a dangling link counts as taken, and EEXIST supplies the reason for the
        // message.
        if (::lstat(target.constData(), &existing) == 0) {
            errno = EEXIST;
        } else {
            result = ::rename(source.constData(), target.constData());
        }
    }
    if (result == 0)
        return true;
    if (error)
        *error = failure(QStringLiteral("Cannot rename ") + from + QStringLiteral(" to ") + to, errno);
    return false;
}

bool FolderSwap::link(const QString& existing, const QString& newName, QString* error)
{
    if (::link(QFile::encodeName(existing).constData(), QFile::encodeName(newName).constData()) == 0)
        return true;
    if (error)
        *error = failure(QStringLiteral("Cannot link ") + existing + QStringLiteral(" to ") + newName, errno);
    return false;
}

bool FolderSwap::sync(const QString& folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

namespace {

QString withRandomSuffix(const QString& prefix)
{
    static const char characters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QString path = prefix;
    // The array's size includes the closing null, so one is taken off and the index runs from 0 to
    // 61.
    for (int i = 0; i < 6; ++i)
        path += QLatin1Char(characters[QRandomGenerator::global()->bounded(int(sizeof(characters) - 1))]);
    return path;
}

}

QString FolderSwap::makeUniqueFolder(const QString& prefix, QString* error)
{
    int cause = EEXIST;
    // mkdir() tests and creates in one step, so a name taken meanwhile just leads to another try.
    // Any cause but EEXIST would recur with every name and ends the loop.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString path = withRandomSuffix(prefix);
        // 0777 less the umask, as for any new folder.
        if (::mkdir(QFile::encodeName(path).constData(), 0777) == 0)
            return path;
        cause = errno;
        if (cause != EEXIST)
            break;
    }
    if (error)
        *error = failure(QStringLiteral("Cannot create a folder beside ") + prefix, cause);
    return QString();
}

QString FolderSwap::unusedName(const QString& prefix)
{
    // Only looks and creates nothing, unlike makeUniqueFolder(), so the name is not reserved for
    // the caller.
    for (;;) {
        const QString path = withRandomSuffix(prefix);
        struct stat existing;
        if (::lstat(QFile::encodeName(path).constData(), &existing) != 0)
            return path;
    }
}

bool FolderSwap::copyMode(const QString& model, const QString& target)
{
    struct stat info;
    // The mask drops the file type bits: a folder's 040755 becomes 0755.
    return ::stat(QFile::encodeName(model).constData(), &info) == 0
           && ::chmod(QFile::encodeName(target).constData(), info.st_mode & 07777) == 0;
}

void FolderSwap::simulateNoExchange(bool on)
{
    noExchange = on;
}
