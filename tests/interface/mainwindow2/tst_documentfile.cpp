#include <QAction>
#include <QListWidget>
#include <QMenu>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include "dialoganswers.h"
#include "documentversions.h"
#include "editor.h"
#include "guitestutil.h"
#include "layerbitmap.h"
#include "layervector.h"
#include "mainwindow2.h"
#include "object.h"
#include "palette.h"
#include "safefile.h"
#include "scribblearea.h"

// The document commands of the main window: the document file it writes and
// reads, the editor state in it, the save question, New, Open, Save As, the
// recent-file entry, autosave and the palette files.
class TestDocumentFile : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;

    QString path(const QString& name) const { return dir.filePath(name); }

    static QByteArray read(const QString& file)
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static void write(const QString& file, const QByteArray& data)
    {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(data);
    }
    static QString stored(const char* key)
    {
        return QSettings(QStringLiteral("Tarvik"), QStringLiteral("Tarvik")).value(QLatin1String(key)).toString();
    }
    static void store(const char* key, const QVariant& value)
    {
        QSettings(QStringLiteral("Tarvik"), QStringLiteral("Tarvik")).setValue(QLatin1String(key), value);
    }

    // A saved document: the window's default one with a key drawn at 5.
    QString savedDocument(const QString& name)
    {
        MainWindow2 window;
        auto* bitmap = static_cast<LayerBitmap*>(window.object->getLayer(0));
        bitmap->addImageAtFrame(5);
        *bitmap->getBitmapImageAtFrame(5) = BitmapImage(window.object, QRect(0, 0, 8, 8), QColor(Qt::red));
        const QString file = path(name);
        if (!documentversions::save(window, file))
            return QString();
        return file;
    }

    // The document of a fresh window, modified.
    static void modify(MainWindow2& window) { window.editor->newBitmapLayer(); }

private slots:
    void initTestCase()
    {
        guitest::installConnectionGuard();
        QVERIFY(dir.isValid());
    }

    void init() { guitest::resetSettings(); }

    void wrapperWrittenAndRead()
    {
        const QString file = path("film.tvk");
        {
            MainWindow2 window;
            Editor* editor = window.editor;
            editor->setCurrentLayer(1);
            editor->scrubTo(7);
            editor->changeFps(24);
            window.scribbleArea->setMyView(QTransform(2, 0, 0, 2, 10, -5));
            editor->newBitmapLayer();
            editor->setCurrentLayer(1);
            QVERIFY(window.object->modified);
            QVERIFY(documentversions::save(window, file));
            QVERIFY(!window.object->modified);
            QCOMPARE(window.object->filePath, file);
            QCOMPARE(window.windowTitle(), file);
        }
        const QByteArray text = read(file);
        QVERIFY2(text.startsWith("<!DOCTYPE TarvikDocument>\n<document>\n  <editor>\n"
                                 "    <currentLayer value=\"1\"/>\n    <currentFrame value=\"7\"/>\n"
                                 "    <currentFps value=\"24\"/>\n    <currentView "),
                 text.left(300).constData());
        QVERIFY(text.contains("\n  </editor>\n  <object>\n    <layer "));
        QVERIFY(text.endsWith("  </object>\n</document>\n"));
        for (const char* attribute : {"m11=\"2\"", "m12=\"0\"", "m21=\"0\"", "m22=\"2\"", "dx=\"10\"", "dy=\"-5\""})
            QVERIFY2(text.contains(attribute), attribute);

        MainWindow2 window;
        QVERIFY(window.openObject(file));
        QCOMPARE(window.object->getLayerCount(), 4);
        QCOMPARE(window.editor->object, window.object);
        QCOMPARE(window.editor->currentLayer, 1);
        QCOMPARE(window.editor->currentFrame, 7);
        QCOMPARE(window.editor->fps, 24);
        QCOMPARE(window.editor->timer->interval(), 1000 / 24);
        QCOMPARE(window.scribbleArea->getMyView(), QTransform(2, 0, 0, 2, 10, -5));
        QCOMPARE(window.object->filePath, file);
        QVERIFY(!window.object->modified);
        QCOMPARE(window.windowTitle(), file);
    }

    void otherFormsAndRefusals_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("layers");
        QTest::addColumn<int>("frame");
        QTest::addColumn<QString>("reason");
        const QByteArray layer = "<layer type=\"2\" id=\"4\" name=\"V\"/>";
        QTest::newRow("older document type") << "<!DOCTYPE MyObject><document><editor><currentFrame value=\"3\"/>"
                                                "</editor><object>" + layer + "</object></document>"
                                             << 1 << 3 << QString();
        QTest::newRow("root object") << "<!DOCTYPE TarvikDocument><object>" + layer + layer + "</object>" << 2 << 1
                                     << QString();
        QTest::newRow("root MyOject") << "<!DOCTYPE MyObject><MyOject>" + layer + "</MyOject>" << 1 << 1 << QString();
        QTest::newRow("root MyObject") << "<!DOCTYPE MyObject><MyObject>" + layer + "</MyObject>" << 0 << 0
                                       << "It holds no layer.";
        QTest::newRow("document without object") << QByteArray("<!DOCTYPE TarvikDocument><document><editor/></document>")
                                                 << 0 << 0 << "It holds no layer.";
        QTest::newRow("only unknown layers")
            << QByteArray("<!DOCTYPE TarvikDocument><document><object><layer type=\"3\"/></object></document>") << 0
            << 0 << "It holds no layer.";
        QTest::newRow("object without layers")
            << QByteArray("<!DOCTYPE TarvikDocument><document><object><image/></object></document>") << 0 << 0
            << "Its layers cannot be read.";
        QTest::newRow("other type") << "<!DOCTYPE TarvikPalette><document><object>" + layer + "</object></document>"
                                    << 0 << 0 << "It is not a Tarvik document.";
        QTest::newRow("no type") << "<document><object>" + layer + "</object></document>" << 0 << 0
                                 << "It is not a Tarvik document.";
        QTest::newRow("not XML") << QByteArray("Tarvik? <<") << 0 << 0 << "It is not an XML file";
        QTest::newRow("nested too deeply") << "<!DOCTYPE TarvikDocument>" + QByteArray("<a>").repeated(100) << 0 << 0
                                           << "Its elements are nested too deeply.";
        QTest::newRow("missing") << QByteArray() << 0 << 0 << "The file cannot be read";
    }

    // A refused file changes nothing: the window keeps its document, its
    // path and its title.
    void otherFormsAndRefusals()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, layers);
        QFETCH(int, frame);
        QFETCH(QString, reason);
        const QString file = path(QStringLiteral("form-%1.tvk").arg(QTest::currentDataTag()));
        QFile::remove(file);
        if (!content.isEmpty())
            write(file, content);

        MainWindow2 window;
        Object* before = window.object;
        before->filePath = path("kept.tvk");
        window.setWindowTitle("kept");
        const bool opened = window.openObject(file);
        QCOMPARE(opened, reason.isEmpty());
        if (!opened) {
            QVERIFY2(window.openError().startsWith(reason), qPrintable(window.openError()));
            QCOMPARE(window.object, before);
            QCOMPARE(window.editor->object, before);
            QCOMPARE(before->filePath, path("kept.tvk"));
            QCOMPARE(window.windowTitle(), QStringLiteral("kept"));
            return;
        }
        QCOMPARE(window.object->getLayerCount(), layers);
        QCOMPARE(window.editor->currentFrame, frame);
        QCOMPARE(window.editor->currentLayer, 0);
        QCOMPARE(window.object->filePath, file);
        QVERIFY(!window.object->modified);
    }

    void editorStateHeldInRange_data()
    {
        QTest::addColumn<QByteArray>("state");
        QTest::addColumn<int>("layer");
        QTest::addColumn<int>("frame");
        QTest::addColumn<int>("fps");
        QTest::addColumn<QTransform>("view");
        QTest::newRow("as stored") << QByteArray("<currentLayer value=\"2\"/><currentFrame value=\"9\"/>"
                                                 "<currentFps value=\"30\"/>"
                                                 "<currentView m11=\"1\" m12=\"0\" m21=\"0\" m22=\"-1\" dx=\"4\" dy=\"5\"/>")
                                   << 2 << 9 << 30 << QTransform(1, 0, 0, -1, 4, 5);
        QTest::newRow("any order") << QByteArray("<currentView m11=\"3\" m12=\"0\" m21=\"0\" m22=\"3\" dx=\"1\" dy=\"2\"/>"
                                                 "<currentFps value=\"6\"/><currentFrame value=\"4\"/>"
                                                 "<currentLayer value=\"1\"/>")
                                   << 1 << 4 << 6 << QTransform(3, 0, 0, 3, 1, 2);
        QTest::newRow("layer above the stack") << QByteArray("<currentLayer value=\"99\"/>") << 2 << 1 << 12 << QTransform();
        QTest::newRow("negative layer") << QByteArray("<currentLayer value=\"-3\"/>") << 0 << 1 << 12 << QTransform();
        QTest::newRow("frame 0") << QByteArray("<currentFrame value=\"0\"/>") << 0 << 1 << 12 << QTransform();
        QTest::newRow("negative frame") << QByteArray("<currentFrame value=\"-7\"/>") << 0 << 1 << 12 << QTransform();
        QTest::newRow("fps 0") << QByteArray("<currentFps value=\"0\"/>") << 0 << 1 << 1 << QTransform();
        QTest::newRow("fps 80") << QByteArray("<currentFps value=\"80\"/>") << 0 << 1 << 50 << QTransform();
        QTest::newRow("fps not a number") << QByteArray("<currentFps value=\"fast\"/>") << 0 << 1 << 1 << QTransform();
        QTest::newRow("view without dx") << QByteArray("<currentView m11=\"1\" m12=\"0\" m21=\"0\" m22=\"1\" dy=\"7\"/>")
                                         << 0 << 1 << 12 << QTransform(1, 0, 0, 1, 0, 7);
        QTest::newRow("singular view") << QByteArray("<currentView m11=\"1\" m12=\"2\" m21=\"2\" m22=\"4\" dx=\"3\" dy=\"3\"/>")
                                       << 0 << 1 << 12 << QTransform();
        QTest::newRow("empty view") << QByteArray("<currentView/>") << 0 << 1 << 12 << QTransform();
        QTest::newRow("view not finite") << QByteArray("<currentView m11=\"inf\" m12=\"0\" m21=\"0\" m22=\"1\" dx=\"nan\" dy=\"0\"/>")
                                         << 0 << 1 << 12 << QTransform();
    }

    void editorStateHeldInRange()
    {
        QFETCH(QByteArray, state);
        QFETCH(int, layer);
        QFETCH(int, frame);
        QFETCH(int, fps);
        QFETCH(QTransform, view);
        const QString file = path("state.tvk");
        write(file, "<!DOCTYPE TarvikDocument><document><editor>" + state
                        + "</editor><object><layer type=\"1\" id=\"1\"/><layer type=\"2\" id=\"2\"/>"
                          "<layer type=\"5\" id=\"3\"/></object></document>");
        store("fps", 12);
        MainWindow2 window;
        window.scribbleArea->setMyView(QTransform(5, 0, 0, 5, 0, 0));
        QVERIFY(window.openObject(file));
        QCOMPARE(window.editor->currentLayer, layer);
        QCOMPARE(window.editor->currentFrame, frame);
        QCOMPARE(window.editor->fps, fps);
        QCOMPARE(window.editor->timer->interval(), 1000 / fps);
        if (state.contains("currentView"))
            QCOMPARE(window.scribbleArea->getMyView(), view);
        else
            QCOMPARE(window.scribbleArea->getMyView(), QTransform(5, 0, 0, 5, 0, 0));
    }

    // The Editor's key-frame list (the canvas's cache keys) is the one
    // reading the file into the Editor's document gives.
    void keyFrameListOfAnOpenedDocument()
    {
        const QString file = path("keys.tvk");
        {
            MainWindow2 window;
            for (int frame : {5, 9})
                static_cast<LayerBitmap*>(window.object->getLayer(0))->addImageAtFrame(frame);
            static_cast<LayerVector*>(window.object->getLayer(1))->addImageAtFrame(3);
            QVERIFY(documentversions::save(window, file));
        }
        MainWindow2 window;
        QVERIFY(window.openObject(file));

        Editor reference(nullptr);
        auto* object = new Object();
        reference.setObject(object);
        QDomDocument doc;
        QVERIFY(doc.setContent(read(file)));
        QVERIFY(object->loadDomElement(doc.documentElement().firstChildElement("object"), file));
        QCOMPARE(window.editor->frameList, reference.frameList);
        QCOMPARE(window.editor->getLastFrameAtFrame(4), 3);
        QCOMPARE(window.editor->getLastFrameAtFrame(7), 5);
        QCOMPARE(window.editor->getLastFrameAtFrame(20), 9);
    }

    void saveQuestion_data()
    {
        QTest::addColumn<bool>("modified");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("filePath");
        QTest::addColumn<bool>("result");
        QTest::addColumn<bool>("saved");
        QTest::newRow("not modified") << false << 0 << QString() << true << false;
        QTest::newRow("yes") << true << int(QMessageBox::Yes) << "question.tvk" << true << true;
        QTest::newRow("yes, the save fails") << true << int(QMessageBox::Yes) << "blocked.tvk" << false << false;
        QTest::newRow("yes, no file chosen") << true << int(QMessageBox::Yes) << QString() << false << false;
        QTest::newRow("no") << true << int(QMessageBox::No) << "question.tvk" << true << false;
        QTest::newRow("cancel") << true << int(QMessageBox::Cancel) << "question.tvk" << false << false;
    }

    // Only a save that succeeded lets the caller discard the document.
    void saveQuestion()
    {
        QFETCH(bool, modified);
        QFETCH(int, answer);
        QFETCH(QString, filePath);
        QFETCH(bool, result);
        QFETCH(bool, saved);
        const QString file = filePath.isEmpty() ? QString() : path(filePath);
        QFile::remove(file);
        QDir(file + ".data").removeRecursively();
        if (filePath == "blocked.tvk")
            write(file + ".data", "in the way"); // the data folder cannot be made

        MainWindow2 window;
        window.object->filePath = file;
        if (modified)
            modify(window);
        DialogAnswers answers;
        if (modified)
            answers.button(QMessageBox::StandardButton(answer));
        if (answer == QMessageBox::Yes && file.isEmpty())
            answers.cancel(); // the Save As dialog
        if (filePath == "blocked.tvk")
            answers.button(QMessageBox::Ok); // the failure
        QCOMPARE(window.maybeSave(), result);
        QVERIFY(answers.done());
        QVERIFY2(answers.unexpected.isEmpty(), qPrintable(answers.unexpected.join("; ")));
        if (modified)
            QCOMPARE(answers.messages.first(),
                     QStringLiteral("Warning | This animation has been modified.\nDo you want to save your changes? | "));
        QCOMPARE(QFile::exists(file), saved);
        QCOMPARE(window.object->modified, modified && !saved);
        if (filePath == "blocked.tvk") {
            QCOMPARE(answers.messages.size(), 2);
            QVERIFY2(answers.messages.at(1).contains("could not be saved"), qPrintable(answers.messages.at(1)));
            QVERIFY2(answers.messages.at(1).contains("is in the way of the data folder"), qPrintable(answers.messages.at(1)));
            QCOMPARE(read(file + ".data"), QByteArray("in the way"));
        }
    }

    void closing_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("closed");
        QTest::newRow("cancel") << int(QMessageBox::Cancel) << false;
        QTest::newRow("no") << int(QMessageBox::No) << true;
    }

    // Closing asks first; Cancel keeps the window and writes no settings.
    void closing()
    {
        QFETCH(int, answer);
        QFETCH(bool, closed);
        MainWindow2 window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        modify(window);
        DialogAnswers answers;
        answers.button(QMessageBox::StandardButton(answer));
        QCOMPARE(window.close(), closed);
        QCOMPARE(window.isVisible(), !closed);
        QCOMPARE(answers.messages.size(), 1);
        QCOMPARE(QSettings(QStringLiteral("Tarvik"), QStringLiteral("Tarvik")).contains("editorPosition"), closed);
    }

    void newAndOpenWithUnsavedChanges()
    {
        const QString file = savedDocument("saved.tvk");
        QVERIFY(!file.isEmpty());
        MainWindow2 window;
        {
            modify(window);
            Object* before = window.object;
            DialogAnswers answers;
            answers.button(QMessageBox::Cancel);
            window.newDocument();
            QCOMPARE(window.object, before);
            answers.button(QMessageBox::No);
            window.newDocument();
            QVERIFY(window.object != before);
            QCOMPARE(window.editor->object, window.object);
            QCOMPARE(window.object->getLayerCount(), 3);
            QVERIFY(!window.object->modified);
            QCOMPARE(window.windowTitle(), MainWindow2::defaultTitle());
            QCOMPARE(answers.messages.size(), 2);
            // The replaced document goes once the event loop runs.
            QPointer<Object> old(before);
            QTRY_VERIFY_WITH_TIMEOUT(old.isNull(), 30000);
        }
        {
            modify(window);
            Object* before = window.object;
            DialogAnswers answers;
            answers.button(QMessageBox::Cancel);
            window.openDocument();
            QCOMPARE(window.object, before);
            QVERIFY(answers.fileDialogTitles.isEmpty());
            answers.button(QMessageBox::No).file(file);
            window.openDocument();
            QVERIFY(answers.done());
            QCOMPARE(answers.fileDialogTitles, QStringList{"Open File..."});
            QCOMPARE(window.object->filePath, file);
            QCOMPARE(window.editor->maxFrame, 5);
            QVERIFY(!window.object->modified);
        }
        {
            // A document that is not modified goes without a question.
            DialogAnswers answers;
            window.newDocument();
            QVERIFY(answers.messages.isEmpty());
            QVERIFY(window.object->filePath.isEmpty());
        }
    }

    // A file that cannot be read is named in the warning with the reason,
    // and the document in the window stays as it was.
    void failedOpenKeepsTheDocument()
    {
        const QString file = path("layerless.tvk");
        write(file, "<!DOCTYPE TarvikDocument><document><object/></document>");
        MainWindow2 window;
        modify(window);
        window.object->filePath = path("mine.tvk");
        Object* before = window.object;
        DialogAnswers answers;
        answers.button(QMessageBox::No).file(file).button(QMessageBox::Ok);
        window.openDocument();
        QVERIFY(answers.done());
        QCOMPARE(answers.messages.last(),
                 "Warning | Tarvik cannot read this file. If you want to import images, use the command import. | "
                     + file + ": Its layers cannot be read.");
        QCOMPARE(window.object, before);
        QCOMPARE(window.object->filePath, path("mine.tvk"));
        QVERIFY(window.object->modified);
    }

    void saveAs_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("existing");
        QTest::addColumn<QString>("answers"); // Y, N: the question whether to replace; C: cancel the dialog
        QTest::addColumn<QString>("written");
        QTest::newRow("name without ending") << "film" << QString() << QString() << "film.tvk";
        QTest::newRow("replacing, yes") << "film.tvk" << "film.tvk" << "Y" << "film.tvk";
        // The ending is added before the dialog asks about an existing file.
        QTest::newRow("name of an existing file without ending, no") << "film" << "film.tvk" << "NC" << QString();
        QTest::newRow("upper-case ending") << "film.TVK" << QString() << QString() << "film.TVK.tvk";
        QTest::newRow("upper-case ending, the longer name exists, no") << "film.TVK" << "film.TVK.tvk" << "N"
                                                                      << QString();
        QTest::newRow("upper-case ending, the longer name exists, yes") << "film.TVK" << "film.TVK.tvk" << "Y"
                                                                       << "film.TVK.tvk";
        QTest::newRow("cancelled") << QString() << QString() << "C" << QString();
    }

    void saveAs()
    {
        QFETCH(QString, typed);
        QFETCH(QString, existing);
        QFETCH(QString, answers);
        QFETCH(QString, written);
        QTemporaryDir folder;
        if (!existing.isEmpty())
            write(folder.filePath(existing), "old");
        store("lastFilePath", folder.filePath("start.tvk"));
        MainWindow2 window;
        DialogAnswers dialogs;
        if (!typed.isEmpty())
            dialogs.file(folder.filePath(typed));
        for (QChar answer : answers) {
            if (answer == 'C')
                dialogs.cancel();
            else
                dialogs.button(answer == 'Y' ? QMessageBox::Yes : QMessageBox::No);
        }
        const bool saved = window.saveAsNewDocument();
        QVERIFY(dialogs.done());
        QVERIFY2(dialogs.unexpected.isEmpty(), qPrintable(dialogs.unexpected.join("; ")));
        QCOMPARE(dialogs.fileDialogTitles.first(), QStringLiteral("Save As..."));
        QCOMPARE(saved, !written.isEmpty());
        if (!written.isEmpty()) {
            QVERIFY(read(folder.filePath(written)).startsWith("<!DOCTYPE TarvikDocument>"));
            QCOMPARE(window.object->filePath, folder.filePath(written));
            QCOMPARE(stored("lastFilePath"), folder.filePath(written));
        } else {
            if (!existing.isEmpty())
                QCOMPARE(read(folder.filePath(existing)), QByteArray("old"));
            QCOMPARE(QDir(folder.path()).entryList(QDir::Files).size(), existing.isEmpty() ? 0 : 1);
        }
        if (typed.isEmpty())
            QCOMPARE(stored("lastFilePath"), folder.filePath("start.tvk"));
    }

    // The start folder of the next Open moves even when the write fails.
    void saveAsStoresThePathFirst()
    {
        QTemporaryDir folder;
        write(folder.filePath("film.tvk.data"), "in the way");
        MainWindow2 window;
        DialogAnswers dialogs;
        dialogs.file(folder.filePath("film.tvk")).button(QMessageBox::Ok);
        QVERIFY(!window.saveAsNewDocument());
        QCOMPARE(stored("lastFilePath"), folder.filePath("film.tvk"));
        QVERIFY(window.object->filePath.isEmpty());
        QVERIFY(dialogs.done());
    }

    void startFolderOfSaveAs_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("name");
        QTest::newRow("nothing stored") << QVariant() << QString();
        QTest::newRow("empty text") << QVariant(QString()) << "untitled.tvk";
    }

    // The home folder, and a default name when the stored path is empty.
    void startFolderOfSaveAs()
    {
        QFETCH(QVariant, stored);
        QFETCH(QString, name);
        if (stored.isValid())
            store("lastFilePath", stored);
        MainWindow2 window;
        DialogAnswers dialogs;
        QString folder;
        QString selected;
        dialogs.then([&](QWidget* dialog) {
            auto* files = static_cast<QFileDialog*>(dialog);
            folder = files->directory().absolutePath();
            if (!files->selectedFiles().isEmpty())
                selected = QFileInfo(files->selectedFiles().first()).fileName();
            files->reject();
        });
        QVERIFY(!window.saveAsNewDocument());
        QCOMPARE(folder, QDir::homePath());
        if (!name.isEmpty())
            QCOMPARE(selected, name);
    }

    void failedSaveKeepsTheDocumentModified()
    {
        const QString file = path("kept.tvk");
        MainWindow2 window;
        QVERIFY(documentversions::save(window, file));
        const QByteArray before = read(file);
        modify(window);
        window.editor->scrubTo(3);
        DialogAnswers answers;
        answers.button(QMessageBox::Ok);
        SafeFile::simulateFullDisk(0);
        const bool saved = window.saveDocument();
        SafeFile::simulateFullDisk(-1);
        QVERIFY(!saved);
        QVERIFY(answers.done());
        QVERIFY2(answers.messages.first().startsWith("Warning | The document could not be saved to " + file),
                 qPrintable(answers.messages.first()));
        QVERIFY2(answers.messages.first().contains("No space left on device"), qPrintable(answers.messages.first()));
        QVERIFY(window.object->modified);
        QCOMPARE(window.object->filePath, file);
        QCOMPARE(read(file), before);
    }

    void autosave()
    {
        store("autosave", true);
        store("autosaveNumber", 2);
        const QString file = path("autosaved.tvk");
        MainWindow2 window;
        QVERIFY(documentversions::save(window, file));
        const QByteArray before = read(file);
        for (int i = 0; i < 2; ++i)
            window.editor->modification();
        QVERIFY(window.object->modified);
        window.editor->newBitmapLayer();
        window.editor->modification(); // the third modification asks for a save
        QVERIFY(!window.object->modified);
        QVERIFY(read(file) != before);

        // Without a file the save asks for one.
        window.newDocument();
        DialogAnswers answers;
        answers.cancel();
        for (int i = 0; i < 3; ++i)
            window.editor->modification();
        QCOMPARE(answers.fileDialogTitles, QStringList{"Save As..."});
        QVERIFY(window.object->modified);
    }

    void recentFile()
    {
        const QString file = savedDocument("recent.tvk");
        store("lastFilePath", file);
        MainWindow2 window;
        QVERIFY(window.recentFileMenu);
        QCOMPARE(window.recentFileMenu->actions().size(), 1);
        QAction* entry = window.recentFileMenu->actions().first();
        QCOMPARE(entry->text(), file);
        modify(window);
        DialogAnswers answers;
        answers.button(QMessageBox::No);
        entry->trigger();
        QCOMPARE(answers.messages.size(), 1); // unsaved work is not dropped without a question
        QCOMPARE(window.object->filePath, file);
        QCOMPARE(window.editor->maxFrame, 5);
    }

    void paletteFiles()
    {
        MainWindow2 window;
        const QString exported = path("colours.xml");
        const QString notPalette = path("notes.xml");
        write(notPalette, "<!DOCTYPE TarvikDocument><document/>");
        DialogAnswers answers;
        answers.file(exported);
        window.object->addColour(QColor(1, 2, 3));
        const int colours = window.object->getColourCount();
        QMetaObject::invokeMethod(&window, "exportPalette", Qt::DirectConnection);
        QVERIFY(read(exported).startsWith("<!DOCTYPE TarvikPalette>"));
        QCOMPARE(stored("lastPalettePath"), exported);

        answers.file(notPalette).button(QMessageBox::Ok);
        QMetaObject::invokeMethod(&window, "importPalette", Qt::DirectConnection);
        QCOMPARE(window.object->getColourCount(), colours);
        QCOMPARE(answers.messages.last(),
                 "Warning | " + notPalette + " is not a palette file Tarvik can read. The palette is unchanged. | ");
        QCOMPARE(stored("lastPalettePath"), notPalette);

        window.object->loadDefaultPalette();
        answers.file(exported);
        QMetaObject::invokeMethod(&window, "importPalette", Qt::DirectConnection);
        QCOMPARE(window.object->getColourCount(), colours);
        QCOMPARE(window.palette->findChild<QListWidget*>()->count(), colours);

        // A place that cannot be written to is said so.
        answers.file(path("no folder/colours.xml")).button(QMessageBox::Ok);
        QMetaObject::invokeMethod(&window, "exportPalette", Qt::DirectConnection);
        QVERIFY(answers.done());
        QVERIFY2(answers.messages.last().contains("could not be written"), qPrintable(answers.messages.last()));
    }
};

TARVIK_GUI_TEST_MAIN(TestDocumentFile)
#include "tst_documentfile.moc"
