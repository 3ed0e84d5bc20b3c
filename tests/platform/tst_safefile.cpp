/*
 * Checks that SafeFile's writes and copies either replace a file whole or leave the old one as it
 * was, with no temporary file left over. Helpers outside the class prepare and read files with
 * QFile, so the results do not depend on the code under test. Failures of the disk come from
 * simulateFullDisk(), which sets one state shared by all threads: a test sets the space before a
 * write and passes -1 to switch the simulation off, and cleanup() does so again in case a test
 * ended early.
 */
#include <QtTest>

#include <thread>

#include <sys/stat.h>
#include <unistd.h>

#include "safefile.h"

namespace {

QByteArray content(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

bool put(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Every name in the folder; a temporary file left behind would show here.
QStringList entries(const QString& folder)
{
    // Hidden is needed because temporary names begin with a dot, and System because links that
    // lead nowhere are listed only with it. Folders are left out.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

mode_t modeOf(const QString& path)
{
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

QByteArray pattern(int size)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char('a' + i % 26);
    return bytes;
}

}

class TestSafeFile : public QObject
{
    Q_OBJECT

private slots:
    void cleanup()
    {
        SafeFile::simulateFullDisk(-1);
    }

    void writesNewAndReplacesOld()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("a.png");
        QVERIFY(SafeFile::writeFile(path, "first"));
        QCOMPARE(content(path), QByteArray("first"));
        // The mask can be read only by setting another, so the next call puts it back. With a mask
        // of 022 a new file gets 0666 & ~022, which is 0644.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        QCOMPARE(modeOf(path), mode_t(0666 & ~mask));

        // An existing file's permissions stay.
        QVERIFY(::chmod(QFile::encodeName(path).constData(), 0640) == 0);
        QVERIFY(SafeFile::writeFile(path, "second, longer"));
        QCOMPARE(content(path), QByteArray("second, longer"));
        QCOMPARE(modeOf(path), mode_t(0640));
        QVERIFY(SafeFile::writeFile(path, QByteArray()));
        QCOMPARE(content(path), QByteArray());
        QCOMPARE(entries(dir.path()), QStringList{"a.png"});

        // Piece by piece, as a copy writes.
        SafeFile file(path);
        QVERIFY(file.open());
        QVERIFY(file.isOpen());
        QCOMPARE(file.targetPath(), path);
        QVERIFY(file.write("one ") && file.write(QByteArray("two")));
        QCOMPARE(content(path), QByteArray()); // nothing changes before commit
        QVERIFY(file.commit());
        QVERIFY(!file.isOpen());
        QCOMPARE(content(path), QByteArray("one two"));
    }

    void uncommittedWriteChangesNothing()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("keep.vec");
        QVERIFY(put(path, "old"));
        {
            SafeFile file(path);
            QVERIFY(file.open());
            QVERIFY(file.write("new"));
        } // destroyed without commit
        SafeFile cancelled(path);
        QVERIFY(cancelled.open());
        QVERIFY(cancelled.write("new"));
        cancelled.cancel();
        // commit() after cancel() must report failure, or a caller would believe the new content
        // is in place.
        QVERIFY(!cancelled.commit());
        QCOMPARE(content(path), QByteArray("old"));
        QCOMPARE(entries(dir.path()), QStringList{"keep.vec"});
    }

    void refusals_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("a folder") << "folder";
        QTest::newRow("in a missing folder") << "missing/x.png";
        QTest::newRow("no name") << "";
    }

    void refusals()
    {
        QFETCH(QString, name);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir("folder"));
        QString error;
        // An empty name is passed on as an empty path, because joined to the folder it would name
        // the folder itself, a case the first row covers.
        QVERIFY(!SafeFile::writeFile(name.isEmpty() ? QString() : dir.filePath(name), "x",
                                     SafeFile::ReplaceLink, &error));
        QVERIFY(!error.isEmpty());
        QCOMPARE(entries(dir.path()), QStringList());
        QVERIFY(QFileInfo(dir.filePath("folder")).isDir());
    }

    void protectedFileIsRefused()
    {
        if (::geteuid() == 0)
            QSKIP("root may write any file");
        QTemporaryDir dir;
        const QString path = dir.filePath("locked.png");
        QVERIFY(put(path, "old"));
        // Renaming a new file over this one needs rights on the folder only, so mode 0444 would
        // not stop it; writeFile has to refuse on its own.
        QVERIFY(::chmod(QFile::encodeName(path).constData(), 0444) == 0);
        QVERIFY(!SafeFile::writeFile(path, "new"));
        QCOMPARE(content(path), QByteArray("old"));
    }

    // A link at a made-up name is replaced and nothing outside changes; a path
    // the user chose writes where its link leads. A hard link is always
    // replaced by a new file, so the other name keeps the old content.
    void links_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("links");
        QTest::addColumn<bool>("outsideWritten");
        // Each kind gives two rows. Followed, all but the hard link write outside: a hard link is
        // no pointer to a name that could be followed, just a second name of the same file.
        for (const char* kind : {"symbolic", "dangling", "relative", "chain", "hard"}) {
            QTest::addRow("%s, replaced", kind) << kind << int(SafeFile::ReplaceLink) << false;
            QTest::addRow("%s, followed", kind) << kind << int(SafeFile::FollowLink)
                                                << (qstrcmp(kind, "hard") != 0);
        }
    }

    // The link at data/001.001.png is built by kind: a relative target is read from the link's own
    // folder, so ../outside leads out of data; the chain goes through data/step first; the
    // dangling one points at a file that is not made.
    void links()
    {
        QFETCH(QString, kind);
        QFETCH(int, links);
        QFETCH(bool, outsideWritten);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir("data") && QDir(dir.path()).mkdir("outside"));
        const QString outside = dir.filePath("outside/target.png");
        const QString name = dir.filePath("data/001.001.png");
        if (kind != "dangling")
            QVERIFY(put(outside, "outside"));
        if (kind == "hard")
            QVERIFY(::link(QFile::encodeName(outside).constData(), QFile::encodeName(name).constData()) == 0);
        else if (kind == "relative")
            QVERIFY(QFile::link("../outside/target.png", name));
        else if (kind == "chain")
            QVERIFY(QFile::link(outside, dir.filePath("data/step")) && QFile::link(dir.filePath("data/step"), name));
        else
            QVERIFY(QFile::link(outside, name));

        QVERIFY(SafeFile::writeFile(name, "new", SafeFile::Links(links)));
        const QByteArray before = kind == "dangling" ? QByteArray("<missing>") : QByteArray("outside");
        QCOMPARE(content(outside), outsideWritten ? QByteArray("new") : before);
        QCOMPARE(content(name), QByteArray("new"));
        // Replaced: the name is a file of its own now; followed: still the link.
        QCOMPARE(QFileInfo(name).isSymLink(), outsideWritten);
        // The chain leaves data/step in the folder too, so the check looks for temporary names and
        // not for a fixed list.
        const QStringList left = entries(dir.filePath("data"));
        QVERIFY(std::none_of(left.cbegin(), left.cend(), &SafeFile::isTemporaryName));
    }

    void loopOfLinksIsRefused()
    {
        QTemporaryDir dir;
        QVERIFY(QFile::link(dir.filePath("b"), dir.filePath("a")));
        QVERIFY(QFile::link(dir.filePath("a"), dir.filePath("b")));
        // Following a to b to a never reaches a file, so it must fail, while replacing looks only
        // at the name a.
        QVERIFY(!SafeFile::writeFile(dir.filePath("a"), "x", SafeFile::FollowLink));
        QVERIFY(SafeFile::writeFile(dir.filePath("a"), "x", SafeFile::ReplaceLink));
        QCOMPARE(content(dir.filePath("a")), QByteArray("x"));
    }

    // The disk fills at every point of the write, down to the sync: the call
    // fails, the old file stays whole and no temporary file is left.
    void fullDisk_data()
    {
        QTest::addColumn<qint64>("space");
        QTest::addColumn<bool>("failSync");
        QTest::addColumn<bool>("succeeds");
        // Must match the 300000 bytes the test writes, since the rows are placed around that size.
        const qint64 size = 300000;
        QTest::newRow("no space") << qint64(0) << false << false;
        QTest::newRow("one byte") << qint64(1) << false << false;
        QTest::newRow("a block") << qint64(4096) << false << false;
        QTest::newRow("half") << size / 2 << false << false;
        QTest::newRow("all but one byte") << size - 1 << false << false;
        QTest::newRow("all, then the sync fails") << size << true << false;
        QTest::newRow("just enough") << size << false << true;
        // A write of 300000 bytes into 300001 leaves one free, and the failing sync strikes only
        // when none is left, so this row succeeds while the one with exactly 300000 and failSync
        // fails.
        QTest::newRow("plenty, sync failing later") << size + 1 << true << true;
    }

    void fullDisk()
    {
        QFETCH(qint64, space);
        QFETCH(bool, failSync);
        QFETCH(bool, succeeds);
        QTemporaryDir dir;
        const QString path = dir.filePath("sheet0.jpg");
        const QByteArray old("the sheet of yesterday");
        const QByteArray fresh = pattern(300000);
        QVERIFY(put(path, old));
        for (bool copy : {false, true}) {
            const QString source = dir.filePath("source");
            if (copy)
                QVERIFY(put(source, fresh));
            SafeFile::simulateFullDisk(space, failSync);
            QString error;
            const bool ok = copy ? SafeFile::copyFile(source, path, SafeFile::ReplaceLink, &error)
                                 : SafeFile::writeFile(path, fresh, SafeFile::ReplaceLink, &error);
            SafeFile::simulateFullDisk(-1);
            QCOMPARE(ok, succeeds);
            QCOMPARE(content(path), succeeds ? fresh : old);
            QCOMPARE(error.isEmpty(), succeeds);
            QFile::remove(source);
            QCOMPARE(entries(dir.path()), QStringList{"sheet0.jpg"});
            QVERIFY(put(path, old));
        }
    }

    // Several threads share the one simulated disk, as the sequence export's writers do.
    void fullDiskAcrossThreads()
    {
        QTemporaryDir dir;
        // 10500 bytes hold ten files of 1000 and leave 500, too few for another, so ten of the
        // twenty writes succeed, whichever they are.
        SafeFile::simulateFullDisk(10 * 1000 + 500);
        QVector<bool> results(20);
        QThreadPool pool;
        pool.setMaxThreadCount(4);
        for (int i = 0; i < 20; ++i)
            pool.start(QRunnable::create([&, i] {
                // Each task writes its own element. A QVector of bool keeps one bool per element,
                // where std::vector packs them into shared words that threads would overwrite for
                // each other.
                results[i] = SafeFile::writeFile(dir.filePath(QString("f%1").arg(i)), pattern(1000));
            }));
        pool.waitForDone();
        SafeFile::simulateFullDisk(-1);
        QCOMPARE(results.count(true), 10);
        const QStringList written = entries(dir.path());
        QCOMPARE(written.size(), 10);
        for (const QString& f : written)
            QCOMPARE(content(dir.filePath(f)), pattern(1000));
    }

    // Commits made while a deferral lives are in place at once and synced
    // together by flush(), which reports a failed sync; the deferral belongs
    // to its thread and ends with flush().
    void deferredSync()
    {
        QTemporaryDir dir;
        {
            SafeFile::DeferredSync deferral;
            QVERIFY(SafeFile::writeFile(dir.filePath("a"), "one"));
            QVERIFY(SafeFile::writeFile(dir.filePath("b"), "two"));
            QCOMPARE(content(dir.filePath("a")), QByteArray("one"));
            QCOMPARE(entries(dir.path()), (QStringList{"a", "b"}));
            // Set in the thread but checked after join(), because a QVERIFY inside the lambda
            // would only leave the lambda.
            bool otherThread = false;
            std::thread([&] {
                // Another thread's commits sync as ever: a failing sync fails.
                SafeFile::simulateFullDisk(3, true);
                // The three letters fill the 3 bytes exactly, so the sync fails and, not being
                // deferred in this thread, fails the write at once.
                otherThread = !SafeFile::writeFile(dir.filePath("c"), "abc");
                SafeFile::simulateFullDisk(-1);
            }).join();
            QVERIFY(otherThread);
            QVERIFY(deferral.flush());
            QVERIFY(deferral.flush()); // nothing left
        }
        SafeFile::DeferredSync failing;
        SafeFile::simulateFullDisk(3, true);
        QVERIFY(SafeFile::writeFile(dir.filePath("d"), "abc")); // the sync is deferred
        QString error;
        QVERIFY(!failing.flush(&error));
        QVERIFY2(error.contains("No space left"), qPrintable(error));
        SafeFile::simulateFullDisk(-1);
        // After flush() commits sync on their own again.
        SafeFile::simulateFullDisk(1, true);
        // The deferral object still lives, but its flush() ended the deferral, so the byte that
        // uses up the space makes this write fail at its sync. cleanup() switches the simulation
        // off.
        QVERIFY(!SafeFile::writeFile(dir.filePath("e"), "x"));
    }

    void copyFromUnreadableSourceChangesNothing()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("movie.avi");
        QVERIFY(put(path, "old movie"));
        QString error;
        QVERIFY(!SafeFile::copyFile(dir.filePath("none"), path, SafeFile::FollowLink, &error));
        QVERIFY(error.contains("none"));
        QVERIFY(!SafeFile::copyFile(dir.path(), path, SafeFile::FollowLink, &error)); // a folder
        QCOMPARE(content(path), QByteArray("old movie"));
        QCOMPARE(entries(dir.path()), QStringList{"movie.avi"});
    }

    void longNames()
    {
        QTemporaryDir dir;
        const QString name = QString(250, QChar(0x00e9)); // 500 bytes in UTF-8: too long
        QVERIFY(!SafeFile::writeFile(dir.filePath(name), "x"));
        // 255 bytes is the usual limit for one name. A temporary name in the form below adds 13
        // characters, two dots, six letters or digits and .part, so it cannot hold this name
        // whole, yet the write must succeed.
        const QString longest = QString(255, 'n');
        QVERIFY(SafeFile::writeFile(dir.filePath(longest), "x"));
        QCOMPARE(entries(dir.path()), QStringList{longest});
    }

    void temporaryNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("temporary");
        // The form is a dot, the file's name, a dot, six letters or digits and .part. The hidden
        // file has six letters before .part but no name in front, the next row has five
        // characters, and the last has signs among its six.
        QTest::newRow("made") << ".anim0001.png.aZ09xy.part" << true;
        QTest::newRow("plain file") << "anim0001.png" << false;
        QTest::newRow("hidden file") << ".hidden.part" << false;
        QTest::newRow("wrong length") << ".a.png.abcde.part" << false;
        QTest::newRow("not letters") << ".a.png.ab-de_.part" << false;
    }

    void temporaryNames()
    {
        QFETCH(QString, name);
        // QTEST compares with the named column of the row, so temporary needs no fetch.
        QTEST(SafeFile::isTemporaryName(name), "temporary");
    }
};

QTEST_GUILESS_MAIN(TestSafeFile)
#include "tst_safefile.moc"
