// Every write path of the document model, tried the way a full disk and a kill
// try it: a simulated full disk at many points of each write (always), a real
// small file system where the machine lets the test mount one, and child
// processes killed at random moments. After each try every name holds its
// previous file or the complete new one, and a failure is reported as one.
#include <QtTest>

#include <QApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>

#include <csignal>
#include <functional>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "../platform/ffmpegstandin.h"
#include "beziercurve.h"
#include "bitmapimage.h"
#include "documentfixture.h"
#include "killablechild.h"
#include "layerbitmap.h"
#include "layercamera.h"
#include "layersound.h"
#include "layervector.h"
#include "object.h"
#include "privatemount.h"
#include "safefile.h"
#include "vectorimage.h"

namespace {

using Files = QMap<QString, QByteArray>;

// What a write returned, and for layer saves which keys it reports saved.
struct Result
{
    bool ok = false;
    // Only layerSave fills the two lists. For exports and the palette both stay empty, so the
    // checks on keys in problemsOf find nothing to compare.
    QStringList saved;
    QStringList unsaved;
};

// A write path: writes `version` of its content into `folder`. `sources` is a
// folder outside the target for inputs (sounds).
struct WriteCase
{
    QString name;
    // The same version must produce the same bytes on each call, because a finished write is
    // compared byte for byte with a reference made by a separate call. Different versions must
    // produce different bytes, or an old file could pass for a new one.
    std::function<Result(const QString& folder, const QString& sources, int version)> write;
};

// Random pixels hardly compress, so the image files stay large enough to be cut off at many
// different points. The seed makes the picture repeatable.
QImage noise(QSize size, quint32 seed)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    QRandomGenerator random(seed);
    for (int y = 0; y < size.height(); ++y) {
        auto* line = reinterpret_cast<quint32*>(image.scanLine(y));
        // Alpha is forced to 255. In a premultiplied format a colour channel may not exceed alpha,
        // so random colours are valid pixels only when opaque.
        for (int x = 0; x < size.width(); ++x)
            line[x] = random.generate() | 0xff000000u;
    }
    return image;
}

// One bitmap layer (id 1) whose keys 1..frames show noise of this version.
void noisyFrames(Object& o, int version, int frames, QRect rect)
{
    o.addNewBitmapLayer();
    // The layer just added is the last one, so this also finds it when the object already holds
    // others.
    auto* layer = static_cast<LayerBitmap*>(o.getLayer(o.getLayerCount() - 1));
    for (int f = 1; f <= frames; ++f) {
        // A key is added only where none exists yet, so a key that the new layer already has is
        // filled in and not doubled. The seed is version * 100 + frame: version 1, frame 2 gives
        // 102, and no two versions share a seed while there are fewer than 100 frames.
        if (layer->getIndexAtFrame(f) < 0)
            layer->addImageAtFrame(f);
        *layer->getBitmapImageAtFrame(f) = BitmapImage(&o, rect, noise(rect.size(), quint32(version * 100 + f)));
    }
}

// Saves a layer and works out from its modified flags which keys were written: a flag still set
// after saveImages means that the key is not safely on disk.
Result layerSave(LayerImage* layer, const QString& folder)
{
    // Every key is marked first, so that each one has to be written and a flag found cleared
    // afterwards can only come from this save.
    for (int i = 0; i < layer->framePositions.size(); ++i)
        layer->frameModified[i] = true;
    Result r;
    r.ok = layer->saveImages(folder, 0);
    for (int i = 0; i < layer->framePositions.size(); ++i)
        (layer->frameModified.at(i) ? r.unsaved : r.saved) << layer->frameFilenames.at(i);
    return r;
}

// Wraps a plain success flag for the write paths that have no separate keys to report.
Result exported(bool ok)
{
    Result r;
    r.ok = ok;
    return r;
}

// The shell loop leaves the last argument, the output path, in "last", and then writes 1500
// numbered lines there. The content depends only on the second argument, so equal calls give equal
// files, and the length leaves room for a kill in the middle of a write.
const QByteArray movieStandIn = "for last in \"$@\"; do :; done\n"
                                "i=0; while [ $i -lt 1500 ]; do echo \"movie at $2 fps, line $i\"; i=$((i+1)); done > \"$last\"\n";

// Builds the table of write paths afresh on each call. Each entry creates its own Object, so
// nothing carries over from one write to the next except what is in the folder. Tests refer to
// entries by index or by name, and the names also travel to child processes as arguments.
QList<WriteCase> writeCases()
{
    QList<WriteCase> cases;
    cases << WriteCase{"bitmap key", [](const QString& folder, const QString&, int v) {
        Object o;
        noisyFrames(o, v, 2, QRect(0, 0, 80, 80));
        return layerSave(static_cast<LayerImage*>(o.getLayer(0)), folder);
    }};
    cases << WriteCase{"vector key", [](const QString& folder, const QString&, int v) {
        Object o;
        o.palette.append(ColourRef(Qt::black, "black"));
        o.addNewVectorLayer();
        auto* layer = static_cast<LayerVector*>(o.getLayer(0));
        layer->addImageAtFrame(2);
        // Seeded with the version alone, so a version draws the same curves each time, and both
        // keys take their points from one continuing sequence.
        QRandomGenerator random{quint32(v)};
        for (int f : {1, 2}) {
            for (int s = 0; s < 40; ++s) {
                QList<QPointF> points;
                for (int k = 0; k < 6; ++k)
                    points << QPointF(random.bounded(500), random.bounded(500));
                layer->getVectorImageAtFrame(f)->curves.append(BezierCurve(points));
            }
        }
        return layerSave(layer, folder);
    }};
    cases << WriteCase{"palette", [](const QString& folder, const QString&, int v) {
        Object o;
        // Versions differ both in brightness and in the colour names: the value is 100 for version
        // 0, 150 for version 1 and 200 for version 2. It must stay within 255, so this formula has
        // room for versions up to 3.
        for (int i = 0; i < 150; ++i)
            o.palette.append(ColourRef(QColor::fromHsv(i % 360, 200, 100 + v * 50), QString("Colour %1 of take %2").arg(i).arg(v)));
        return exported(o.savePalette(folder));
    }};
    cases << WriteCase{"sound copy", [](const QString& folder, const QString& sources, int v) {
        // Each version is another sound under the same file name.
        const QString source = sources + QString("/take%1/voice.wav").arg(v);
        // A source sound is made once and then reused. The full-disk test calls reference() for
        // versions 0 and 1 before it simulates anything, so the sounds exist by then and making
        // them never falls under the fault being tested.
        if (!QFileInfo::exists(source)) {
            QDir().mkpath(QFileInfo(source).path());
            documentfixture::writeTone(source, 250, 200.0 + 100 * v);
        }
        Object o;
        o.addNewSoundLayer();
        auto* layer = static_cast<LayerSound*>(o.getLayer(0));
        layer->loadSoundAtFrame(source, 1);
        return layerSave(layer, folder);
    }};
    cases << WriteCase{"sequence", [](const QString& folder, const QString&, int v) {
        Object o;
        noisyFrames(o, v, 3, QRect(0, 0, 48, 48));
        return exported(o.exportFrames(1, 3, QTransform(), nullptr, QSize(48, 48), folder + "/anim.png",
                                       "PNG", -1, false, true, 2, nullptr, 0));
    }};
    cases << WriteCase{"frame-rate sequence", [](const QString& folder, const QString&, int v) {
        Object o;
        noisyFrames(o, v, 2, QRect(0, 0, 48, 48));
        return exported(o.exportFrames1(1, 2, QTransform(), nullptr, QSize(48, 48), folder + "/tmp", "png",
                                        100, true, true, 2, nullptr, 50, 12, 24));
    }};
    cases << WriteCase{"X-sheet", [](const QString& folder, const QString&, int v) {
        Object o;
        noisyFrames(o, v, 2, QRect(0, 0, 12, 9));
        return exported(o.exportX(1, 16, QTransform(), QSize(64, 48), folder + "/sheet.jpg", true, 2));
    }};
    cases << WriteCase{"single image", [](const QString& folder, const QString&, int v) {
        Object o;
        noisyFrames(o, v, 1, QRect(0, 0, 64, 64));
        return exported(o.exportIm(1, 1, QTransform(), QSize(64, 64), folder + "/shot.png", true, 2));
    }};
    cases << WriteCase{"movie", [](const QString& folder, const QString&, int v) {
        Object o;
        noisyFrames(o, v, 2, QRect(0, 0, 16, 16));
        // The number before "AUTO" is 6, 12 or 18 for versions 0, 1 and 2, while the frames and
        // the size stay the same.
        return exported(o.exportMovie(1, 2, QTransform(), nullptr, QSize(16, 16), folder + "/movie.avi", 12,
                                      6 + 6 * v, "AUTO"));
    }};
    return cases;
}

// An unknown name gives a case whose write function is empty. Calling that would throw, so a
// caller that takes names from outside tests it first, as childLoop does.
WriteCase caseNamed(const QString& name)
{
    for (const WriteCase& c : writeCases())
        if (c.name == name)
            return c;
    return WriteCase{};
}

// Takes a snapshot of the files directly in the folder, without descending into subfolders. A
// missing folder gives an empty map.
Files filesIn(const QString& folder)
{
    Files files;
    const QDir dir(folder);
    // Hidden files are included so that temporary files with a leading dot are seen. QDir::System
    // makes Qt list broken symbolic links too.
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        QFile f(dir.filePath(name));
        // A file that cannot be opened stays in the map under a marker text. It therefore shows up
        // as wrong content and not as a missing file.
        files.insert(name, f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>"));
    }
    return files;
}

// Leaves an existing, empty folder whether or not there was one before, and creates missing parent
// folders as well.
void clearFolder(const QString& folder)
{
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
}

// What is wrong in `after`, the folder that held `before` when a write began
// whose complete results are the `references` (one per version the write may
// have written). A killed write may leave temporary files (counted in
// `leftovers`); anything else must be a complete old or new file.
QStringList problemsOf(const Files& before, const QList<Files>& references, const Files& after,
                       const Result* result, int* leftovers = nullptr)
{
    QStringList problems;
    for (auto it = after.cbegin(); it != after.cend(); ++it) {
        const QString& name = it.key();
        // With a counter, leftovers are tolerated and added up, which suits a killed process that
        // had no chance to tidy up. Without one, each temporary file is a problem, because a write
        // that returned must have removed its own.
        if (SafeFile::isTemporaryName(name)) {
            if (leftovers)
                ++*leftovers;
            else
                problems << "temporary file left: " + name;
            continue;
        }
        // "named" means that the file name is expected at all, "known" that the content is whole.
        // A half-written 001.001.png is named but not known, and is reported by its size; a stray
        // file is neither, and is reported as unexpected.
        bool known = before.contains(name) && before.value(name) == it.value();
        bool named = before.contains(name);
        for (const Files& reference : references) {
            named = named || reference.contains(name);
            known = known || (reference.contains(name) && reference.value(name) == it.value());
        }
        if (!named)
            problems << "unexpected file: " + name;
        else if (!known)
            problems << QString("%1 holds %2 bytes that are neither the old nor a new file").arg(name).arg(it.value().size());
    }
    // The loop above sees only files that still exist, so a file that vanished has to be looked
    // for from the old side.
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        if (!after.contains(it.key()))
            problems << "old file lost: " + it.key();
    }
    // A killed write returned nothing, so there is no claim to hold against the folder.
    if (!result)
        return problems;
    // The first reference is the one the reported result is judged by, so a caller that passes a
    // result must put the version just written first. The list may not be empty.
    const Files& complete = references.first();
    if (result->ok) {
        for (auto it = complete.cbegin(); it != complete.cend(); ++it) {
            if (after.value(it.key()) != it.value())
                problems << "reported success, but " + it.key() + " is not the new file";
        }
        if (!result->unsaved.isEmpty())
            problems << "reported success with unsaved keys";
    } else if (!result->saved.isEmpty() && result->unsaved.isEmpty()) {
        problems << "reported failure, but every key is marked saved";
    }
    // This holds after a failure too: a save that stopped half way may have finished some keys,
    // and each key it marks as saved must hold its new content.
    for (const QString& name : result->saved) {
        if (after.value(name) != complete.value(name))
            problems << "key marked saved, but " + name + " is not its new file";
    }
    return problems;
}

// The folder after writing each version in turn, without faults.
Files reference(const WriteCase& c, const QString& sources, QList<int> versions)
{
    // All versions go into one folder in the order given, because files of an earlier version that
    // a later one does not replace belong to the expected result. The bytes are read into memory
    // before the temporary folder is deleted.
    QTemporaryDir dir;
    for (int v : versions)
        c.write(dir.path(), sources, v);
    return filesIn(dir.path());
}

qint64 totalSize(const Files& files)
{
    qint64 size = 0;
    for (const QByteArray& bytes : files)
        size += bytes.size();
    return size;
}

// --- child processes -----------------------------------------------------

QTextStream& out()
{
    // One stream is shared by all child roles, so their lines stay in order. Callers end lines
    // with Qt::endl, which flushes; otherwise the parent would wait for text that still sits in
    // the buffer.
    static QTextStream stream(stdout);
    return stream;
}

// Writes versions 1 and 2 in turn until killed.
int childLoop(const QString& caseName, const QString& folder, const QString& sources)
{
    const WriteCase c = caseNamed(caseName);
    if (!c.write)
        return 2;
    // Printed after the application has started and the case is found, so the parent's random
    // delay falls into the writing and not into program start-up.
    out() << "started" << Qt::endl;
    // 3 - v switches between 1 and 2. Each round overwrites the other version, so there is always
    // a file being replaced when the kill comes. The loop has no exit.
    for (int v = 1;; v = 3 - v)
        c.write(folder, sources, v);
}

// Runs every write path on the small file system mounted at `mountPoint`, the
// disk filled to several levels, and prints what happened.
int childSmallDisk(const QString& mountPoint, const QString& size)
{
    // Needs the right to mount, which the parent tries to obtain through a private namespace. When
    // the mount is refused, the reason is printed and the child ends with 77 before it has written
    // anything.
    if (::mount("tarvik-test", QFile::encodeName(mountPoint).constData(), "tmpfs", 0,
                QByteArray("size=" + size.toLatin1()).constData()) != 0) {
        out() << "cannot mount: " << QString::fromLocal8Bit(strerror(errno)) << Qt::endl;
        return 77;
    }
    const QString target = mountPoint + "/target";
    const QString filler = mountPoint + "/filler";
    QTemporaryDir sources;
    for (const WriteCase& c : writeCases()) {
        // The reference is built in an ordinary temporary folder outside the small file system, so
        // a lack of space there cannot spoil it.
        const Files complete = reference(c, sources.path(), {0, 1});
        const qint64 needed = totalSize(complete);
        const qint64 page = 4096;
        // About fourteen steps, rounded up to whole pages and never below one page. With 100000
        // bytes needed, 100000 / 14 is 7142, which rounds up to 8192; the levels then run from 0
        // to 106496, fourteen in all. With 3000 bytes the step is 4096 and there are three levels.
        const qint64 step = qMax(page, (needed / 14 + page - 1) / page * page);
        int levels = 0, failed = 0, faults = 0;
        for (qint64 level = 0; level <= needed + 2 * page; level += step) {
            clearFolder(target);
            // The filler of the previous level must go before the old version is written, or that
            // write would itself run out of space.
            QFile::remove(filler);
            if (!c.write(target, sources.path(), 0).ok) {
                out() << "FAULT " << c.name << ": the old version does not fit" << Qt::endl;
                return 1;
            }
            const Files before = filesIn(target);
            struct statvfs fs;
            ::statvfs(QFile::encodeName(mountPoint).constData(), &fs);
            // The space is measured after the old version is in place, because the new one must
            // fit beside it until it takes over.
            const qint64 free = qint64(fs.f_bavail) * qint64(fs.f_frsize);
            // The file system cannot offer this much space even without a filler, and higher
            // levels would ask for more still.
            if (free < level)
                break;
            {
                // The inner scope closes the filler, and so flushes it, before the write under
                // test begins. With 300 pages free and a level of 8192 bytes, 298 blocks are
                // written and two pages remain.
                QFile fill(filler);
                fill.open(QIODevice::WriteOnly);
                const QByteArray block(int(page), 'f');
                for (qint64 n = 0; n < (free - level) / page; ++n)
                    fill.write(block);
            }
            const Result r = c.write(target, sources.path(), 1);
            const QStringList problems = problemsOf(before, {complete}, filesIn(target), &r);
            ++levels;
            failed += r.ok ? 0 : 1;
            for (const QString& p : problems) {
                out() << "FAULT " << c.name << " with " << level << " bytes free: " << p << Qt::endl;
                ++faults;
            }
        }
        QFile::remove(filler);
        // The parent collects these lines, cuts off the first eight characters ("FIGURES ") and
        // expects exactly one for each write path.
        out() << "FIGURES " << c.name << ": " << levels << " fill levels, " << failed << " failed cleanly, "
              << (levels - failed) << " wrote the new file, " << faults << " faults" << Qt::endl;
    }
    // Shows the parent that the loop reached its end and did not stop after some of the cases.
    out() << "done" << Qt::endl;
    return 0;
}

// Exports a movie once; the stand-in ffmpeg on the search path hangs.
int childMovie(const QString& folder)
{
    Object o;
    noisyFrames(o, 1, 2, QRect(0, 0, 16, 16));
    out() << "started" << Qt::endl;
    o.exportMovie(1, 2, QTransform(), nullptr, QSize(16, 16), folder + "/movie.avi", 12, 12, "AUTO");
    return 0;
}

// Writes a document, a vector frame file and a palette file.
int childXml(const QString& folder)
{
    Object o;
    o.defaultInitialisation();
    o.addColour(ColourRef(QColor(10, 20, 30, 40), "translucent"));
    // The casts are unchecked and rely on defaultInitialisation() placing a vector layer at index
    // 1 and a camera layer at index 2. If that order changes, these indexes must change with it.
    auto* vector = static_cast<LayerVector*>(o.getLayer(1));
    BezierCurve curve(QList<QPointF>{QPointF(0, 0), QPointF(30, 10), QPointF(60, 40)});
    curve.setWidth(3);
    curve.setColourNumber(2);
    vector->getVectorImageAtFrame(1)->curves.append(curve);
    static_cast<LayerCamera*>(o.getLayer(2))->loadImageAtFrame(5, QTransform(1, 0.5, -0.5, 1, 10, 20));
    return documentfixture::saveDocument(o, folder + "/doc.tvk") ? 0 : 1;
}

// Asks /proc, because the process is not necessarily a child of this one and so cannot be waited
// for. No stat file means that it is gone.
bool processEnded(qint64 pid)
{
    QFile stat(QString("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    // A zombie has ended; whoever adopted it reaps it.
    const QByteArray text = stat.readAll();
    // The state letter follows the command name, which stands in parentheses and may itself
    // contain spaces or parentheses, hence the search from the end. In "123 (sleep) Z" the last
    // parenthesis is at 10, so the letter is read at 12.
    const int close = text.lastIndexOf(')');
    return close > 0 && text.mid(close + 2, 1) == "Z";
}

// Polls until the condition holds or the time is up. The condition is tested before the deadline,
// so it runs at least once, and it may do work of its own such as reading from a process.
template <typename Condition>
bool waitFor(Condition condition, int milliseconds)
{
    QDeadlineTimer deadline(milliseconds);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(20);
    }
    return true;
}

} // namespace

class TestWriteSafety : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    QString sources;
    QByteArray path;

    // The test program again, in one of its child roles.
    QStringList childArguments(const QStringList& role) const
    {
        return QStringList{QCoreApplication::applicationFilePath()} + role;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        sources = dir.filePath("sources");
        QDir().mkpath(sources);
        path = qgetenv("PATH");
        // Movies come from a stand-in: the point is the copy into place.
        QVERIFY(installFfmpegStandIn(dir.filePath("bin"), movieStandIn, path));
    }

    void cleanup()
    {
        // Qt runs this after each test row, also after a failed check that returned early. Without
        // it, a simulated disk left on would make the following tests fail too.
        SafeFile::simulateFullDisk(-1);
    }

    void cleanupTestCase()
    {
        qputenv("PATH", path);
    }

    // The disk fills at points spread over each write, at its last byte and at
    // its sync: the call returns false, the old files stay whole, no partial or
    // temporary file remains, and a layer keeps unsaved keys modified.
    void fullDiskAtEveryPoint_data()
    {
        QTest::addColumn<int>("index");
        // Rows carry an index because a WriteCase holds a function and is not a type Qt can store
        // in a test table.
        const QList<WriteCase> cases = writeCases();
        for (int i = 0; i < cases.size(); ++i)
            QTest::newRow(qPrintable(cases.at(i).name)) << i;
    }

    void fullDiskAtEveryPoint()
    {
        QFETCH(int, index);
        const WriteCase c = writeCases().at(index);
        const Files complete = reference(c, sources, {0, 1});
        // How much the new version writes through the checked writer.
        QTemporaryDir scratch;
        // Version 0 goes in first so that the measured write replaces existing files, exactly as
        // the tries below do.
        QVERIFY(c.write(scratch.path(), sources, 0).ok);
        const qint64 plenty = qint64(1) << 40;
        SafeFile::simulateFullDisk(plenty);
        QVERIFY(c.write(scratch.path(), sources, 1).ok);
        // Switching the simulation off returns the space that was left, so the difference from the
        // starting amount is what the write consumed. The amount is far more than any case needs,
        // so measuring cannot itself cause a failure.
        const qint64 used = plenty - SafeFile::simulateFullDisk(-1);
        QVERIFY(used > 0 || c.name == "sound copy");

        struct Point { qint64 space; bool failSync; bool succeeds; };
        QList<Point> points;
        const int steps = 12;
        // With 12000 bytes used, the points are 0, 1000 and so on up to 11000. Then follow 11999,
        // where only the last byte fails, 12000 with a failing sync, and 12000 without a fault,
        // the only one that has to succeed.
        for (int k = 0; k < steps; ++k)
            points << Point{used * k / steps, false, false};
        points << Point{used - 1, false, false} << Point{used, true, false} << Point{used, false, true};
        int failed = 0;
        for (const Point& point : points) {
            // When nothing went through the checked writer, a full disk cannot be simulated for
            // this case. Only the point without a fault is then tried, and the space of -1, which
            // would mean "off", is left out.
            if (point.space < 0 || (used == 0 && !point.succeeds))
                continue;
            const QString folder = dir.filePath(QString("disk/%1").arg(index));
            clearFolder(folder);
            QVERIFY(c.write(folder, sources, 0).ok);
            const Files before = filesIn(folder);
            // The fault surrounds the tested write alone: the old version is written before it,
            // and the folder is read after it is lifted.
            SafeFile::simulateFullDisk(point.space, point.failSync);
            const Result r = c.write(folder, sources, 1);
            SafeFile::simulateFullDisk(-1);
            const QStringList problems = problemsOf(before, {complete}, filesIn(folder), &r);
            QVERIFY2(problems.isEmpty(), qPrintable(QString("%1 of %2 bytes%3: %4").arg(point.space).arg(used)
                                                        .arg(point.failSync ? ", sync failing" : "")
                                                        .arg(problems.join("; "))));
            if (used > 0)
                QCOMPARE(r.ok, point.succeeds);
            failed += r.ok ? 0 : 1;
        }
        qInfo("%s: %lld bytes written; %d of %d simulated full disks failed cleanly", qPrintable(c.name),
              used, failed, int(points.size()));
    }

    // A real small file system (tmpfs in a private mount namespace), where the
    // machine allows one: the same checks at real fill levels.
    void smallFileSystem()
    {
        const QString mountPoint = dir.filePath("small");
        QDir().mkpath(mountPoint);
        const privatemount::Run child = privatemount::run({"--child-small-disk", mountPoint, "2m"}, 280000);
        // Being unable to mount is a property of the machine and skips the test; whatever goes
        // wrong after a successful start counts as a failure.
        if (!child.ran)
            QSKIP(qPrintable("cannot mount a small file system here (" + child.reasons
                             + "); the simulated full disk covers the same paths"));
        QVERIFY(child.finished);
        QCOMPARE(child.status, QProcess::NormalExit);
        for (const QString& line : child.figures())
            qInfo("%s", qPrintable(line.mid(8)));
        QVERIFY2(child.faults().isEmpty(), qPrintable(child.faults().join('\n')));
        QCOMPARE(child.exitCode, 0);
        QVERIFY(child.lines.contains("done"));
        // One line of figures for each write path shows that none was passed over.
        QCOMPARE(child.figures().size(), writeCases().size());
    }

    // A child writing in a loop is killed at random moments: every name holds
    // its old file or a complete new one (a temporary file may be left).
    void killedWhileWriting_data()
    {
        QTest::addColumn<QString>("name");
        for (const char* name : {"bitmap key", "vector key", "palette", "sequence", "frame-rate sequence",
                                 "X-sheet", "single image", "movie"})
            QTest::newRow(name) << QString(name);
    }

    void killedWhileWriting()
    {
        QFETCH(QString, name);
        const WriteCase c = caseNamed(name);
        // The child switches between versions 1 and 2, so a complete file of either may be found,
        // as may the old file of version 0. Both references begin with version 0, because the
        // folder does too.
        const QList<Files> complete{reference(c, sources, {0, 1}), reference(c, sources, {0, 1, 2})};
        const int trials = qEnvironmentVariableIsSet("TARVIK_KILL_TRIALS")
                               ? qEnvironmentVariableIntValue("TARVIK_KILL_TRIALS") : 5;
        // Seeded from the name, so each write path gets its own series of delays.
        QRandomGenerator random(quint32(qHash(name)));
        int leftovers = 0;
        int changed = 0;
        for (int trial = 0; trial < trials; ++trial) {
            const QString folder = dir.filePath("kill/" + name);
            clearFolder(folder);
            QVERIFY(c.write(folder, sources, 0).ok);
            const Files before = filesIn(folder);
            // Declared inside the loop, so whatever a killed export leaves there is deleted at the
            // end of each trial.
            QTemporaryDir tmp; // where a killed movie export leaves its folder
            KillableChild child;
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert("TMPDIR", tmp.path());
            child.setProcessEnvironment(environment);
            child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            const QStringList arguments = childArguments({"--child-loop", name, folder, sources});
            child.start(arguments.first(), arguments.mid(1));
            QVERIFY(child.waitForStarted(60000));
            // No event loop runs here, so waitForReadyRead is what actually fetches the child's
            // output between two looks at the buffer.
            QVERIFY(waitFor([&] { child.waitForReadyRead(50); return child.canReadLine(); }, 120000));
            QCOMPARE(child.readLine().trimmed(), QByteArray("started"));
            const int wait = random.bounded(300);
            QThread::msleep(ulong(wait));
            child.killGroup();
            // The folder may be read only after the child has ended, or files could still change
            // while the snapshot is taken.
            QVERIFY(child.waitForFinished(60000));
            const Files after = filesIn(folder);
            const QStringList problems = problemsOf(before, complete, after, nullptr, &leftovers);
            QVERIFY2(problems.isEmpty(), qPrintable(QString("killed after %1 ms: %2").arg(wait).arg(problems.join("; "))));
            changed += after != before ? 1 : 0;
        }
        qInfo("%s: %d kills, %d left new files, %d temporary files left behind", qPrintable(name), trials,
              changed, leftovers);
    }

    // A killed movie export takes its ffmpeg with it.
    void killedMovieExportEndsFfmpeg()
    {
        const QString pidFile = dir.filePath("ffmpeg.pid");
        const QString bin = dir.filePath("hanging-bin");
        // The shell writes its own process number and then turns into sleep through exec, which
        // keeps that number. The file therefore names the very process that must die, not a shell
        // waiting for it.
        QVERIFY(installFfmpegStandIn(bin, "echo $$ > '" + pidFile.toUtf8() + "'\nexec sleep 600\n", path));
        QTemporaryDir tmp;
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("TMPDIR", tmp.path());
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        const QStringList arguments = childArguments({"--child-movie", dir.filePath("hang")});
        QDir().mkpath(dir.filePath("hang"));
        child.start(arguments.first(), arguments.mid(1));
        QVERIFY(installFfmpegStandIn(dir.filePath("bin"), movieStandIn, path)); // back for the other tests
        QVERIFY(child.waitForStarted(60000));
        qint64 converter = 0;
        QVERIFY(waitFor([&] {
            QFile f(pidFile);
            // The file can exist for a moment before the number is in it. Empty text converts to
            // 0, which means keep waiting.
            converter = f.open(QIODevice::ReadOnly) ? f.readAll().trimmed().toLongLong() : 0;
            return converter > 0;
        }, 120000));
        // Makes sure the converter is running before the kill; one that had already ended would
        // let the test pass without proving anything.
        QVERIFY(!processEnded(converter));
        ::kill(pid_t(child.processId()), SIGKILL);
        QVERIFY(child.waitForFinished(60000));
        const bool ended = waitFor([&] { return processEnded(converter); }, 60000);
        // If the converter survived, it is ended here, before the failing check leaves the
        // function, so that it does not sleep on after the test.
        if (!ended)
            ::kill(pid_t(converter), SIGKILL);
        QVERIFY2(ended, "ffmpeg outlived the killed export");
    }

    // Links planted at names the program makes up are replaced, never written
    // through: nothing outside the folder changes.
    void linksAtMadeUpNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("link");
        // Each file is one that its write path creates under a name it makes up. Six names with
        // three kinds of link give 18 rows.
        const QList<QPair<QString, QString>> names{{"bitmap key", "001.001.png"}, {"vector key", "001.002.vec"},
                                                   {"palette", "palette.xml"}, {"sequence", "anim0002.png"},
                                                   {"frame-rate sequence", "tmp0003.png"}, {"X-sheet", "sheet0.jpg"}};
        for (const auto& n : names)
            for (const char* link : {"symbolic", "dangling", "hard"})
                QTest::addRow("%s, %s", qPrintable(n.first), link) << n.first << n.second << QString(link);
    }

    void linksAtMadeUpNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, file);
        QFETCH(QString, link);
        const WriteCase c = caseNamed(name);
        QTemporaryDir work;
        const QString folder = work.filePath("out");
        QDir().mkpath(folder);
        const QString outside = work.filePath("precious.png");
        const QByteArray precious("an artist's file");
        // For a dangling link the target is never created, so its later existence would show that
        // something was written through the link.
        if (link != "dangling") {
            QFile f(outside);
            QVERIFY(f.open(QIODevice::WriteOnly) && f.write(precious) == precious.size());
        }
        const QString at = folder + "/" + file;
        // A hard link is a second name for the same file. Opening it and writing in place would
        // change the outside file as well; putting a new file under the name leaves the outside
        // one alone.
        if (link == "hard")
            QVERIFY(::link(QFile::encodeName(outside).constData(), QFile::encodeName(at).constData()) == 0);
        else
            QVERIFY(QFile::link(outside, at));
        QVERIFY(c.write(folder, sources, 1).ok);
        QFile f(outside);
        if (link == "dangling") {
            QVERIFY(!f.exists());
        } else {
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), precious);
        }
        QVERIFY(!QFileInfo(at).isSymLink());
        // The reference contains version 1 only, because this folder held nothing but the link
        // before the write.
        QCOMPARE(filesIn(folder).value(file), reference(c, sources, {1}).value(file));
    }

    // The single path the user chose for a movie or an image keeps leading
    // where its link points.
    void chosenPathFollowsItsLink_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("file");
        QTest::newRow("single image") << "single image" << "shot.png";
        QTest::newRow("movie") << "movie" << "movie.avi";
    }

    void chosenPathFollowsItsLink()
    {
        QFETCH(QString, name);
        QFETCH(QString, file);
        const WriteCase c = caseNamed(name);
        QTemporaryDir work;
        const QString folder = work.filePath("out");
        QDir().mkpath(folder);
        QDir().mkpath(work.filePath("real"));
        const QString real = work.filePath("real/" + file);
        // The target does not exist yet, so the write has to create it in the other folder and
        // leave the link itself in place.
        QVERIFY(QFile::link(real, folder + "/" + file));
        QVERIFY(c.write(folder, sources, 1).ok);
        QVERIFY(QFileInfo(folder + "/" + file).isSymLink());
        QCOMPARE(filesIn(work.filePath("real")).value(file), reference(c, sources, {1}).value(file));
    }

    // Qt 5 seeds the order of XML attributes at random in every process: two
    // runs that write the same content write the same bytes only because the
    // order is fixed.
    void sameContentSameBytes()
    {
        QList<Files> runs;
        // Runs the XML child once and returns its files, those of the data folder with "data/"
        // before their names. An empty seed removes QT_HASH_SEED, even one inherited from outside,
        // so that Qt picks its own. A child that fails gives an empty map.
        auto run = [&](const QString& seed) {
            QTemporaryDir out;
            QProcess child;
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.remove("QT_HASH_SEED");
            if (!seed.isEmpty())
                environment.insert("QT_HASH_SEED", seed);
            child.setProcessEnvironment(environment);
            child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            const QStringList arguments = childArguments({"--child-xml", out.path()});
            child.start(arguments.first(), arguments.mid(1));
            if (!child.waitForFinished(120000) || child.exitCode() != 0)
                return Files();
            Files files = filesIn(out.path());
            const Files data = filesIn(out.filePath("doc.tvk.data"));
            for (auto it = data.cbegin(); it != data.cend(); ++it)
                files.insert("data/" + it.key(), it.value());
            return files;
        };
        const Files first = run(QString());
        // Checked before the comparison, since two failed runs would both be empty and compare as
        // equal.
        QVERIFY(first.contains("doc.tvk") && first.contains("data/palette.xml") && first.contains("data/002.001.vec"));
        QCOMPARE(run(QString()), first);
        // In this process too.
        QTemporaryDir here;
        QCOMPARE(childXml(here.path()), 0);
        QCOMPARE(filesIn(here.path()).value("doc.tvk"), first.value("doc.tvk"));
        // Without the fixed order, seeds differ from run to run and so do the bytes.
        QSet<QByteArray> documents;
        for (const char* seed : {"1", "2", "3", "4"})
            documents.insert(run(seed).value("doc.tvk"));
        // The set keeps equal documents once, so two different results among the four seeds are
        // enough. If all were the same, the equality found above would say nothing about the fixed
        // order.
        QVERIFY2(documents.size() > 1, "every seed wrote the same bytes: the order is not seed-dependent here");
    }
};

int main(int argc, char** argv)
{
    // Created before the role is looked at, because the children use images, sounds and fonts of
    // the document model just as the tests do.
    QApplication app(argc, argv);
    // Phonon finds its back end only with the program's name.
    QCoreApplication::setApplicationName("Tarvik");
    const QStringList arguments = app.arguments();
    // value() gives an empty string when an argument is missing, so a normal start matches no role
    // and goes on to the tests.
    const QString role = arguments.value(1);
    // A child's diagnostics would only bury the test's own output.
    if (role.startsWith("--child-"))
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
            // Messages go to the error stream, which keeps standard output free for the lines that
            // the parent reads from it.
            if (type != QtDebugMsg)
                fprintf(stderr, "%s\n", qPrintable(text));
        });
    if (role == "--child-loop")
        return childLoop(arguments.value(2), arguments.value(3), arguments.value(4));
    if (role == "--child-small-disk")
        return childSmallDisk(arguments.value(2), arguments.value(3));
    if (role == "--child-movie")
        return childMovie(arguments.value(2));
    if (role == "--child-xml")
        return childXml(arguments.value(2));
    TestWriteSafety test;
    // Arguments that name no child role reach Qt Test unchanged, so its own options and test names
    // work as usual.
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_writesafety.moc"
