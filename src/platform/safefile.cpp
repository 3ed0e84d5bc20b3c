#include "safefile.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <atomic>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The simulated full disk: bytes still allowed, negative when off.
std::atomic<qint64> spaceLeft{-1};
std::atomic<bool> syncFails{false};

// Takes up to `wanted` bytes of the simulated space; all of it when off.
qint64 allowance(qint64 wanted)
{
    qint64 left = spaceLeft.load();
    while (left >= 0) {
        const qint64 take = qMin(left, wanted);
        if (spaceLeft.compare_exchange_weak(left, left - take))
            return take;
    }
    return wanted;
}

// Returns simulated space that a short write did not use.
void refund(qint64 unused)
{
    qint64 left = spaceLeft.load();
    while (left >= 0 && !spaceLeft.compare_exchange_weak(left, left + unused)) {
    }
}

bool simulatedSyncFailure()
{
    return syncFails.load() && spaceLeft.load() == 0;
}

thread_local SafeFile::DeferredSync* deferredSync = nullptr;

QString systemError(int errorNumber)
{
    return QString::fromLocal8Bit(std::strerror(errorNumber));
}

const int maxLinkHops = 40;
const char* const temporarySuffix = ".part";
const int randomLength = 6;

// Where the links of `path` lead in the end (the path itself when it is none).
// Empty for a chain too long to be anything but a loop.
QString followLinks(QString path)
{
    for (int hop = 0; hop < maxLinkHops; ++hop) {
        const QFileInfo info(path);
        if (!info.isSymLink())
            return path;
        path = info.symLinkTarget();
    }
    return QString();
}

} // namespace

SafeFile::SafeFile(const QString& path, Links links)
    : path(path), links(links)
{
}

SafeFile::~SafeFile()
{
    cancel();
}

bool SafeFile::fail(const QString& what, int errorNumber)
{
    if (!failed || error.isEmpty())
        error = what + (errorNumber ? QStringLiteral(": ") + systemError(errorNumber) : QString());
    failed = true;
    return false;
}

bool SafeFile::open()
{
    cancel();
    failed = false;
    error.clear();
    if (path.isEmpty())
        return fail(QStringLiteral("No file name"), 0);
    target = links == FollowLink ? followLinks(path) : path;
    if (target.isEmpty())
        return fail(QStringLiteral("Too many links at ") + path, ELOOP);

    const QByteArray name = QFile::encodeName(target);
    struct stat existing;
    const bool exists = ::lstat(name.constData(), &existing) == 0;
    const bool regular = exists && S_ISREG(existing.st_mode);
    if (exists && S_ISDIR(existing.st_mode))
        return fail(QStringLiteral("Cannot write ") + target, EISDIR);
    // A file the user protected stays protected; a link here is replaced, so
    // where it leads does not matter.
    if (regular && ::access(name.constData(), W_OK) != 0)
        return fail(QStringLiteral("Cannot write ") + target, errno);

    const QFileInfo info(target);
    QByteArray folder = QFile::encodeName(info.path());
    // Within the usual 255-byte name limit, whatever the length of the name.
    const QByteArray base = QFile::encodeName(info.fileName()).left(200);
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        QByteArray random(randomLength, '0');
        static const char characters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
        for (char& c : random)
            c = characters[QRandomGenerator::global()->bounded(int(sizeof(characters) - 1))];
        temporary = folder + "/." + base + '.' + random + temporarySuffix;
        fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        const int cause = errno;
        temporary.clear();
        return fail(QStringLiteral("Cannot create a file beside ") + target, cause);
    }
    if (regular && ::fchmod(fd, existing.st_mode & 07777) != 0)
        return fail(QStringLiteral("Cannot write ") + target, errno);
    return true;
}

bool SafeFile::write(const char* data, qint64 size)
{
    if (fd < 0)
        return fail(QStringLiteral("Not open: ") + path, 0);
    if (failed)
        return false;
    while (size > 0) {
        const qint64 allowed = allowance(size);
        if (allowed == 0)
            return fail(QStringLiteral("Cannot write ") + target, ENOSPC);
        const ssize_t written = ::write(fd, data, size_t(allowed));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return fail(QStringLiteral("Cannot write ") + target, errno);
        }
        // A short write is followed by another, which reports the cause.
        data += written;
        size -= written;
        if (allowed > written)
            refund(allowed - written);
    }
    return true;
}

bool SafeFile::commit()
{
    if (fd < 0)
        return fail(QStringLiteral("Not open: ") + path, 0);
    if (failed) {
        cancel();
        return false;
    }
    // A deferred file's write-back starts now, so that the sync at the end
    // finds little left to do.
    if (deferredSync)
        ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
    else if (simulatedSyncFailure() || ::fsync(fd) != 0) {
        const int cause = simulatedSyncFailure() ? ENOSPC : errno;
        cancel();
        return fail(QStringLiteral("Cannot write ") + target, cause);
    }
    const int closed = ::close(fd);
    fd = -1;
    if (closed != 0) {
        const int cause = errno;
        ::unlink(temporary.constData());
        temporary.clear();
        return fail(QStringLiteral("Cannot write ") + target, cause);
    }
    // rename() replaces the name itself: a link or a hard link there is
    // replaced, never written through.
    if (::rename(temporary.constData(), QFile::encodeName(target).constData()) != 0) {
        const int cause = errno;
        ::unlink(temporary.constData());
        temporary.clear();
        return fail(QStringLiteral("Cannot replace ") + target, cause);
    }
    temporary.clear();
    if (deferredSync) {
        const QString folder = QFileInfo(target).absolutePath();
        if (!deferredSync->folders.contains(folder))
            deferredSync->folders.append(folder);
        return true;
    }
    // Make the new name itself last; the file is in place whatever this says.
    const int folder = ::open(QFile::encodeName(QFileInfo(target).path()).constData(),
                              O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return true;
}

void SafeFile::cancel()
{
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
    if (!temporary.isEmpty()) {
        ::unlink(temporary.constData());
        temporary.clear();
    }
}

bool SafeFile::writeFile(const QString& path, const QByteArray& data, Links links, QString* errorText)
{
    SafeFile file(path, links);
    const bool ok = file.open() && file.write(data) && file.commit();
    if (!ok && errorText)
        *errorText = file.errorString();
    return ok;
}

bool SafeFile::copyFile(const QString& source, const QString& path, Links links, QString* errorText)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        if (errorText)
            *errorText = QStringLiteral("Cannot read ") + source + QStringLiteral(": ") + in.errorString();
        return false;
    }
    SafeFile out(path, links);
    bool ok = out.open();
    QByteArray block;
    while (ok && !(block = in.read(1 << 20)).isEmpty())
        ok = out.write(block);
    if (ok && in.error() != QFileDevice::NoError) {
        if (errorText)
            *errorText = QStringLiteral("Cannot read ") + source + QStringLiteral(": ") + in.errorString();
        return false;
    }
    ok = ok && out.commit();
    if (!ok && errorText)
        *errorText = out.errorString();
    return ok;
}

SafeFile::DeferredSync::DeferredSync() : outer(deferredSync)
{
    deferredSync = this;
}

SafeFile::DeferredSync::~DeferredSync()
{
    if (active)
        deferredSync = outer;
}

bool SafeFile::DeferredSync::flush(QString* errorText)
{
    if (active) {
        deferredSync = outer;
        active = false;
    }
    // syncfs() writes back the whole file system and reports a failed
    // write-back that nobody has been told of yet (the kernel keeps such an
    // error until it is seen), so one call covers every deferred file there.
    for (const QString& folder : qAsConst(folders)) {
        const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        int cause = errno;
        bool ok = fd >= 0;
        if (ok && (simulatedSyncFailure() || ::syncfs(fd) != 0)) {
            cause = simulatedSyncFailure() ? ENOSPC : errno;
            ok = false;
        }
        if (fd >= 0)
            ::close(fd);
        if (!ok) {
            if (errorText)
                *errorText = QStringLiteral("Cannot write to ") + folder + QStringLiteral(": ") + systemError(cause);
            return false;
        }
    }
    return true;
}

bool SafeFile::isTemporaryName(const QString& fileName)
{
    const int suffix = int(qstrlen(temporarySuffix));
    if (!fileName.startsWith(QLatin1Char('.')) || !fileName.endsWith(QLatin1String(temporarySuffix))
        || fileName.size() < 1 + 1 + 1 + randomLength + suffix)
        return false;
    const int dot = fileName.size() - suffix - randomLength - 1;
    if (fileName.at(dot) != QLatin1Char('.'))
        return false;
    for (int i = dot + 1; i < dot + 1 + randomLength; ++i) {
        const QChar c = fileName.at(i);
        if (!(c.isDigit() || (c.unicode() < 128 && c.isLetter())))
            return false;
    }
    return true;
}

qint64 SafeFile::simulateFullDisk(qint64 bytes, bool failSync)
{
    syncFails = failSync && bytes >= 0;
    return spaceLeft.exchange(bytes < 0 ? -1 : bytes);
}
