#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <csignal>
#include <sys/mount.h>
#include <sys/statvfs.h>

#include "dialoganswers.h"
#include "documentversions.h"
#include "folderswap.h"
#include "guitestutil.h"
#include "killablechild.h"
#include "layersound.h"
#include "mainwindow2.h"
#include "privatemount.h"
#include "object.h"
#include "safefile.h"
#include "stagedsave.h"

// The main window's save never leaves a document that is part old and part
// new: whatever fails or stops it, the document file and its data folder
// open as the previous document, key for key, or as the new one.
namespace {

QByteArray read(const QString& file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool write(const QString& file, const QByteArray& data)
{
    QFile f(file);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(data) == data.size();
}

// What the window reads back from a document file.
QString reopened(const QString& path)
{
    MainWindow2 window;
    if (!window.openObject(path))
        return QStringLiteral("not opened: ") + window.openError();
    return documentversions::signature(window.object);
}

// The leftovers of saves beside a data folder (once old data is removed).
QStringList leftoversBeside(const QString& path)
{
    StagedSave::waitForRemovals();
    const QFileInfo data(path + QStringLiteral(".data"));
    return QDir(data.absolutePath())
        .entryList({QLatin1Char('.') + data.fileName() + QStringLiteral(".*")},
                   QDir::Dirs | QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

// The references: each version saved once and read back.
struct References
{
    explicit References(const QString& folder)
    {
        for (int version : {0, 1}) {
            const QString path = QStringLiteral("%1/reference%2.tvk").arg(folder).arg(version);
            MainWindow2 window;
            documentversions::draw(window.object, version, folder);
            ok = documentversions::save(window, path) && ok;
            signatures << reopened(path);
        }
        ok = ok && signatures.at(0) != signatures.at(1) && !signatures.at(0).startsWith("not opened");
    }
    bool ok = true;
    QStringList signatures;
};

// Saves version 0, then version 1, at `path` in a child until it is killed.
int childSaveLoop(const QString& path)
{
    MainWindow2 window;
    DialogAnswers answers; // a failure box would stop the loop
    const QString folder = QFileInfo(path).absolutePath();
    QTextStream out(stdout);
    out << "started" << Qt::endl;
    for (int round = 0;; ++round) {
        documentversions::draw(window.object, round % 2, folder);
        if (!documentversions::save(window, path))
            out << "failed " << round << Qt::endl;
    }
}

// On a small tmpfs of its own (in a private mount namespace): version 0 is
// saved, then version 1 at falling free space, then on the file system made
// read-only. After each attempt the document must read as version 0 (failed)
// or version 1 (saved). Exit 77: no file system could be mounted.
int childSmallDisk(const QString& mountPoint, const QString& size)
{
    if (::mount("tarvik", mountPoint.toLocal8Bit().constData(), "tmpfs", 0,
                ("size=" + size).toLatin1().constData()) != 0) {
        QTextStream(stdout) << "cannot mount: " << strerror(errno) << Qt::endl;
        return 77;
    }
    QTextStream out(stdout);
    const References references(mountPoint);
    if (!references.ok) {
        out << "FAULT references not made" << Qt::endl;
        return 1;
    }
    const QString path = mountPoint + QStringLiteral("/film.tvk");
    MainWindow2 window;
    DialogAnswers answers;
    documentversions::draw(window.object, 0, mountPoint);
    if (!documentversions::save(window, path)) {
        out << "FAULT first save" << Qt::endl;
        return 1;
    }
    auto freeSpace = [&] {
        struct statvfs fs;
        ::statvfs(mountPoint.toLocal8Bit().constData(), &fs);
        return qint64(fs.f_bavail) * qint64(fs.f_frsize);
    };
    int failedSaves = 0;
    int saves = 0;
    // From a full disk up, 4 KiB more room each time, until saves go through.
    const qint64 start = freeSpace();
    int succeededInTurn = 0;
    for (qint64 room = 0; room < start && succeededInTurn < 4; room += 4096) {
        const QString ballast = mountPoint + QStringLiteral("/ballast");
        write(ballast, QByteArray(int(start - room), 'x'));
        documentversions::draw(window.object, 1, mountPoint);
        const bool saved = documentversions::save(window, path);
        QFile::remove(ballast);
        const QString got = reopened(path);
        if (got != references.signatures.at(saved ? 1 : 0))
            out << "FAULT with " << room << " bytes free: the document reads as " << got.left(200) << Qt::endl;
        if (saved != !window.object->modified)
            out << "FAULT the modified flag after " << (saved ? "a save" : "a failure") << Qt::endl;
        saved ? ++saves : ++failedSaves;
        succeededInTurn = saved ? succeededInTurn + 1 : 0;
        if (saved) {
            documentversions::draw(window.object, 0, mountPoint);
            if (!documentversions::save(window, path))
                out << "FAULT a save with room failed" << Qt::endl;
        }
    }
    // A read-only file system: nothing can be written at all.
    if (::mount(nullptr, mountPoint.toLocal8Bit().constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0) {
        documentversions::draw(window.object, 1, mountPoint);
        if (documentversions::save(window, path))
            out << "FAULT saved on a read-only file system" << Qt::endl;
        if (reopened(path) != references.signatures.at(0))
            out << "FAULT read-only: the document changed" << Qt::endl;
        ::mount(nullptr, mountPoint.toLocal8Bit().constData(), nullptr, MS_REMOUNT, nullptr);
        out << "FIGURES a save on the file system made read-only failed and left the document as it was" << Qt::endl;
    } else {
        out << "FIGURES no read-only remount allowed here: " << strerror(errno) << Qt::endl;
    }
    out << "FIGURES " << failedSaves << " saves failed and " << saves << " went through, from a full disk up to "
        << (failedSaves + saves) * 4 << " KiB free" << Qt::endl;
    out << "done" << Qt::endl;
    return 0;
}

// File systems that swap two folders in one step, and those that cannot.
void exchangeRows()
{
    QTest::addColumn<bool>("exchange");
    QTest::newRow("folders swapped in one step") << true;
    QTest::newRow("folders renamed in turn") << false;
}

}

class TestDocumentSave : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    std::unique_ptr<References> references;

    QString sig(int version) const { return references->signatures.at(version); }


private slots:
    void initTestCase()
    {
        guitest::installConnectionGuard();
        QVERIFY(dir.isValid());
        references = std::make_unique<References>(dir.path());
        QVERIFY(references->ok);
    }

    void init()
    {
        guitest::resetSettings();
        FolderSwap::simulateNoExchange(false);
        SafeFile::simulateFullDisk(-1);
    }

    void cleanup()
    {
        FolderSwap::simulateNoExchange(false);
        SafeFile::simulateFullDisk(-1);
    }

    void saveAgainAndAgain_data() { exchangeRows(); }

    // Each save replaces the whole document; a key left empty loses its old
    // file, and nothing of the save is left beside the data folder.
    void saveAgainAndAgain()
    {
        QFETCH(bool, exchange);
        FolderSwap::simulateNoExchange(!exchange);
        const QString path = dir.filePath(QStringLiteral("again-%1.tvk").arg(exchange));
        MainWindow2 window;
        for (int version : {0, 1, 0, 1}) {
            documentversions::draw(window.object, version, dir.path());
            QVERIFY(documentversions::save(window, path));
            QCOMPARE(reopened(path), sig(version));
            QVERIFY2(leftoversBeside(path).isEmpty(), qPrintable(leftoversBeside(path).join(", ")));
            QVERIFY(!QFile::exists(path + ".data/" + StagedSave::pendingName()));
            QCOMPARE(QFile::exists(path + ".data/001.006.png"), version == 0);
        }
    }

    // Sound keys name the copy in the final data folder after every save; a
    // save that fails leaves them where they were.
    void soundKeysFollowTheSave()
    {
        const QString path = dir.filePath("sound.tvk");
        const QString other = dir.filePath("sound-as.tvk");
        MainWindow2 window;
        documentversions::draw(window.object, 0, dir.path());
        auto* sound = static_cast<LayerSound*>(window.object->getLayer(4));
        const QByteArray tone = read(dir.filePath("tone.wav"));
        for (const QString& target : {path, path, other}) {
            QVERIFY(documentversions::save(window, target));
            QCOMPARE(sound->getSoundFilepathAt(0), target + ".data/tone.wav");
            QCOMPARE(read(sound->getSoundFilepathAt(0)), tone);
        }
        DialogAnswers answers;
        answers.button(QMessageBox::Ok);
        window.object->modification();
        SafeFile::simulateFullDisk(40000);
        QVERIFY(!documentversions::save(window, path));
        SafeFile::simulateFullDisk(-1);
        QCOMPARE(sound->getSoundFilepathAt(0), other + ".data/tone.wav");
        QCOMPARE(read(sound->getSoundFilepathAt(0)), tone);
        QVERIFY(sound->frameModified.at(0) == false);
        QVERIFY(window.object->modified);
    }

    // What the user keeps in the data folder stays there.
    void filesOfTheUserStay()
    {
        const QString path = dir.filePath("kept.tvk");
        MainWindow2 window;
        documentversions::draw(window.object, 0, dir.path());
        QVERIFY(documentversions::save(window, path));
        QVERIFY(write(path + ".data/notes.txt", "my notes"));
        QVERIFY(QDir().mkpath(path + ".data/references/old"));
        QVERIFY(write(path + ".data/references/old/sketch.png", "sketch"));
        QVERIFY(QFile::link("notes.txt", path + ".data/notes link"));
        documentversions::draw(window.object, 1, dir.path());
        QVERIFY(documentversions::save(window, path));
        QCOMPARE(read(path + ".data/notes.txt"), QByteArray("my notes"));
        QCOMPARE(read(path + ".data/references/old/sketch.png"), QByteArray("sketch"));
        QCOMPARE(QFileInfo(path + ".data/notes link").symLinkTarget(), QFileInfo(path + ".data/notes.txt").absoluteFilePath());
        QVERIFY(leftoversBeside(path).isEmpty());
        QCOMPARE(reopened(path), sig(1));
    }

    void fullDiskAtEveryPoint_data() { exchangeRows(); }

    // The disk fills at points spread over the save, at its last byte and at
    // the sync of the document file (the last write, after the swap): every
    // failure is shown, keeps the document modified and leaves version 0 on
    // disk; with room enough version 1 is there.
    void fullDiskAtEveryPoint()
    {
        QFETCH(bool, exchange);
        FolderSwap::simulateNoExchange(!exchange);
        const QString path = dir.filePath(QStringLiteral("full-%1.tvk").arg(exchange));
        MainWindow2 window;
        DialogAnswers answers;
        auto restart = [&] {
            documentversions::draw(window.object, 0, dir.path());
            return documentversions::save(window, path);
        };
        QVERIFY(restart());
        const qint64 plenty = qint64(1) << 40;
        documentversions::draw(window.object, 1, dir.path());
        SafeFile::simulateFullDisk(plenty);
        QVERIFY(documentversions::save(window, path));
        const qint64 used = plenty - SafeFile::simulateFullDisk(-1);
        QVERIFY(used > 0);

        struct Point { qint64 space; bool failSync; bool succeeds; };
        QList<Point> points;
        const int steps = 16;
        for (int k = 0; k < steps; ++k)
            points << Point{used * k / steps, false, false};
        // The data folder's one sync comes right before the document file,
        // whose bytes are the last written.
        const qint64 documentFile = QFileInfo(path).size();
        points << Point{used - documentFile, true, false} << Point{used - 1, false, false}
               << Point{used, true, false} << Point{used, false, true};
        for (const Point& point : points) {
            QVERIFY(restart());
            const QString title = window.windowTitle();
            documentversions::draw(window.object, 1, dir.path());
            const int shown = answers.messages.size();
            if (!point.succeeds)
                answers.button(QMessageBox::Ok);
            SafeFile::simulateFullDisk(point.space, point.failSync);
            const bool saved = documentversions::save(window, path);
            SafeFile::simulateFullDisk(-1);
            const QString at = QStringLiteral("%1 of %2 bytes%3").arg(point.space).arg(used)
                                   .arg(point.failSync ? ", the sync failing" : "");
            QVERIFY2(saved == point.succeeds, qPrintable(at));
            QCOMPARE(reopened(path), sig(saved ? 1 : 0));
            QCOMPARE(window.object->modified, !saved);
            QCOMPARE(window.object->filePath, path);
            QCOMPARE(window.windowTitle(), title);
            QVERIFY2(leftoversBeside(path).isEmpty(), qPrintable(at + ": " + leftoversBeside(path).join(", ")));
            QCOMPARE(answers.messages.size(), shown + (saved ? 0 : 1));
            if (!saved)
                QVERIFY2(answers.messages.last().contains("could not be saved"), qPrintable(answers.messages.last()));
            QVERIFY(answers.done() && answers.unexpected.isEmpty());
        }
    }

    void interruptedSaves_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<int>("version");
        QTest::newRow("data swapped in, document file old") << "swapped" << 1;
        QTest::newRow("document file written, its copy left") << "written" << 1;
        QTest::newRow("data folder moved aside, the new one complete") << "aside, complete" << 1;
        QTest::newRow("data folder moved aside, the new one incomplete") << "aside, incomplete" << 0;
        QTest::newRow("staging incomplete") << "staging" << 0;
    }

    // The states a save passes through, as a crash would leave them: the
    // document reads as one version, and the next save puts things right.
    void interruptedSaves()
    {
        QFETCH(QString, state);
        QFETCH(int, version);
        const QString path = dir.filePath("interrupted.tvk");
        const QString data = path + ".data";
        const QString newer = dir.filePath("newer.tvk");
        QFile::remove(path);
        QDir(data).removeRecursively();
        for (const QString& leftover : leftoversBeside(path))
            QDir(dir.filePath(leftover)).removeRecursively();
        {
            MainWindow2 window;
            documentversions::draw(window.object, 0, dir.path());
            QVERIFY(documentversions::save(window, path));
            documentversions::draw(window.object, 1, dir.path());
            QVERIFY(documentversions::save(window, newer));
        }
        const QString staging = dir.filePath(".interrupted.tvk.data.saving-abc123");
        const QString old = dir.filePath(".interrupted.tvk.data.old-xyz789");
        auto copyFolder = [](const QString& from, const QString& to) {
            QDir().mkpath(to);
            for (const QString& name : QDir(from).entryList(QDir::Files | QDir::Hidden))
                QFile::copy(from + "/" + name, to + "/" + name);
        };
        const QByteArray newerXml = read(newer);
        if (state == "swapped" || state == "written") {
            QVERIFY(QFile::rename(data, staging));
            copyFolder(newer + ".data", data);
            QVERIFY(write(data + "/" + StagedSave::pendingName(), newerXml));
            if (state == "written")
                QVERIFY(write(path, newerXml));
        } else if (state.startsWith("aside")) {
            QVERIFY(QFile::rename(data, old));
            copyFolder(newer + ".data", staging);
            if (state == "aside, complete")
                QVERIFY(write(staging + "/" + StagedSave::pendingName(), newerXml));
        } else {
            copyFolder(newer + ".data", staging);
        }

        QCOMPARE(reopened(path), sig(version));
        QVERIFY(QFileInfo(data).isDir());
        // Reading completed what it could; the next save clears the rest.
        QCOMPARE(read(path), version == 1 ? newerXml : read(path));
        QVERIFY(!QFile::exists(data + "/" + StagedSave::pendingName()));
        MainWindow2 window;
        QVERIFY(window.openObject(path));
        window.object->modification();
        QVERIFY(documentversions::save(window, path));
        QVERIFY2(leftoversBeside(path).isEmpty(), qPrintable(leftoversBeside(path).join(", ")));
        QCOMPARE(reopened(path), sig(version));
    }

    // A child saving the two versions in turn is killed at random moments.
    void killedWhileSaving()
    {
        const QString path = dir.filePath("killed.tvk");
        const int trials = qEnvironmentVariableIsSet("TARVIK_KILL_TRIALS")
                               ? qEnvironmentVariableIntValue("TARVIK_KILL_TRIALS") : 8;
        QRandomGenerator random(19);
        int leftovers = 0;
        QMap<int, int> seen;
        for (int trial = 0; trial < trials; ++trial) {
            KillableChild child;
            child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            child.start(QCoreApplication::applicationFilePath(), {"--child-save-loop", path});
            QVERIFY(child.waitForStarted(60000));
            QDeadlineTimer deadline(120000);
            while (!child.canReadLine() && !deadline.hasExpired())
                child.waitForReadyRead(50);
            QCOMPARE(child.readLine().trimmed(), QByteArray("started"));
            const int wait = random.bounded(1500);
            QThread::msleep(ulong(wait));
            child.killGroup();
            QVERIFY(child.waitForFinished(60000));
            const QByteArray output = child.readAllStandardOutput();
            QVERIFY2(!output.contains("failed"), output.constData());
            leftovers += leftoversBeside(path).size();
            if (!QFile::exists(path))
                continue; // killed before the first save
            const QString got = reopened(path);
            const int version = references->signatures.indexOf(got);
            QVERIFY2(version >= 0, qPrintable(QString("killed after %1 ms: %2").arg(wait).arg(got.left(300))));
            ++seen[version];
        }
        qInfo("%d kills: read as version 0 %d times, as version 1 %d times; %d leftovers cleared by later saves",
              trials, seen.value(0), seen.value(1), leftovers);
    }

    // A real small file system filled up, then made read-only (where the
    // machine allows a private mount).
    void smallFileSystem()
    {
        const QString mountPoint = dir.filePath("small");
        QDir().mkpath(mountPoint);
        const privatemount::Run child = privatemount::run({"--child-small-disk", mountPoint, "1200k"}, 280000);
        if (!child.ran)
            QSKIP(qPrintable("cannot mount a small file system here (" + child.reasons + ")"));
        QVERIFY(child.finished);
        for (const QString& line : child.figures())
            qInfo("%s", qPrintable(line.mid(8)));
        QVERIFY2(child.faults().isEmpty(), qPrintable(child.faults().join('\n')));
        QCOMPARE(child.status, QProcess::NormalExit);
        QCOMPARE(child.exitCode, 0);
        QVERIFY(child.lines.contains("done"));
    }

    // A data folder given as a link is saved where it leads; a file in its
    // place stops the save before anything is written.
    void dataFolderLinkAndObstacle()
    {
        const QString path = dir.filePath("linked.tvk");
        const QString elsewhere = dir.filePath("elsewhere/linked data");
        QVERIFY(QDir().mkpath(elsewhere));
        QVERIFY(QFile::link(elsewhere, path + ".data"));
        MainWindow2 window;
        for (int version : {0, 1}) {
            documentversions::draw(window.object, version, dir.path());
            QVERIFY(documentversions::save(window, path));
            QVERIFY(QFileInfo(path + ".data").isSymLink());
            QVERIFY(QFile::exists(elsewhere + "/001.001.png"));
            QCOMPARE(reopened(path), sig(version));
        }
        StagedSave::waitForRemovals();
        QCOMPARE(QDir(dir.filePath("elsewhere")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{"linked data"});

        const QString blocked = dir.filePath("blocked.tvk");
        QVERIFY(write(blocked + ".data", "not a folder"));
        window.object->modification();
        DialogAnswers answers;
        answers.button(QMessageBox::Ok);
        QVERIFY(!documentversions::save(window, blocked));
        QCOMPARE(answers.messages.size(), 1);
        QVERIFY(!QFile::exists(blocked));
        QCOMPARE(read(blocked + ".data"), QByteArray("not a folder"));
        QVERIFY(window.object->modified);
    }
};

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    Q_INIT_RESOURCE(tarvik);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    const QStringList arguments = app.arguments();
    if (arguments.value(1) == QLatin1String("--child-save-loop"))
        return childSaveLoop(arguments.value(2));
    if (arguments.value(1) == QLatin1String("--child-small-disk"))
        return childSmallDisk(arguments.value(2), arguments.value(3));
    TestDocumentSave test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_documentsave.moc"
