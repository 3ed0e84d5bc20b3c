/*
 * Runs the Editor's exports against temporary folders and reads the results back from the files,
 * the lastExportPath setting and the recorded dialog titles and messages. A slot builds a Host,
 * whose document has a red 10 by 10 square at the origin on frame 1 and a second key on frame 2.
 * Where dialogs appear, their answers are queued in DialogAnswers in the order the dialogs open,
 * and before the export is called, because the call returns only after they are closed.
 */
#include <QComboBox>
#include <QImage>
#include <QImageReader>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>

#include "bitmapimage.h"
#include "dialoganswers.h"
#include "editor.h"
#include "guitestutil.h"
#include "layerbitmap.h"
#include "layercamera.h"
#include "object.h"
#include "scribblearea.h"

// The export commands as the File > Export entries run them: the file and
// Options dialogs, the sizes offered, what is remembered, the files written,
// and the warning when an export fails.
class TestExports : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;

    struct Host
    {
        Host()
        {
            editor.setObject(guitest::newDocument());
            editor.resetUI();
            auto* layer = static_cast<LayerBitmap*>(editor.object->getLayer(0));
            *layer->getBitmapImageAtFrame(1) = BitmapImage(editor.object, QRect(0, 0, 10, 10), QColor(Qt::red));
            // The second key makes the sequence two frames long, hence the two files
            // imageSequence() expects.
            layer->addImageAtFrame(2);
            editor.resize(400, 300);
            editor.show();
        }
        // Slots that expect the 400 by 300 view wait for this first, since the canvas gets its
        // size when the window is laid out and shown.
        bool shown() { return QTest::qWaitForWindowExposed(&editor); }
        Editor editor{nullptr};
    };

    static QString stored()
    {
        return QSettings(QStringLiteral("Tarvik"), QStringLiteral("Tarvik")).value("lastExportPath").toString();
    }
    static QStringList filesIn(const QString& folder) { return QDir(folder).entryList(QDir::Files, QDir::Name); }

    // Reads the Options dialog's size boxes and format before accepting it,
    // choosing `format` (and `fps` for a movie) when given.
    static DialogAnswers::Answer options(QSize* offered, const QString& format = QString(), int fps = 0,
                                         QString* offeredFormat = nullptr, int* offeredFps = nullptr)
    {
        // Runs later, when the dialog opens, so format and fps are captured by value. The pointers
        // are copied too, and what they point at must live until the export returns; `offered` is
        // required, the other two may be null.
        return [=](QWidget* widget) {
            auto* dialog = static_cast<QDialog*>(widget);
            const QList<QSpinBox*> boxes = dialog->findChildren<QSpinBox*>();
            QSpinBox* fpsBox = nullptr;
            QList<QSpinBox*> sizes;
            for (QSpinBox* box : boxes) {
                // The rate box is recognised by its maximum of 60. The remaining boxes are taken
                // in child order, width first and then height, so a change to that limit or order
                // in the dialog breaks this.
                if (box->maximum() == 60)
                    fpsBox = box;
                else
                    sizes << box;
            }
            *offered = QSize(sizes.at(0)->value(), sizes.at(1)->value());
            auto* combo = dialog->findChild<QComboBox*>();
            // The offered values are read before any choice is applied; otherwise they would
            // report the test's own input.
            if (offeredFormat)
                *offeredFormat = combo->currentText();
            if (offeredFps && fpsBox)
                *offeredFps = fpsBox->value();
            if (!format.isEmpty())
                combo->setCurrentText(format);
            if (fps && fpsBox)
                fpsBox->setValue(fps);
            dialog->accept();
        };
    }

private slots:
    void initTestCase()
    {
        guitest::installConnectionGuard();
        QVERIFY(dir.isValid());
    }

    void init() { guitest::resetSettings(); }

    // The Options dialog offers the canvas's view size, remembers the format
    // chosen, and the path is stored once chosen, even when the Options are
    // cancelled.
    void imageSequence()
    {
        Host host;
        QVERIFY(host.shown());
        QTemporaryDir out;
        DialogAnswers answers;
        QSize offered;
        QString format;
        // The first answer serves the file dialog, the chained one the Options dialog after it.
        // The extension comes from the format chosen: "anim" with TIF gives anim0001.tif.
        answers.file(out.filePath("anim")).then(options(&offered, "TIF", 0, &format));
        QVERIFY(host.editor.exportSeq());
        QCOMPARE(answers.fileDialogTitles, QStringList{"Save Image Sequence"});
        QCOMPARE(offered, QSize(400, 300));
        QCOMPARE(format, QStringLiteral("PNG"));
        QCOMPARE(filesIn(out.path()), (QStringList{"anim0001.tif", "anim0002.tif"}));
        QCOMPARE(QImage(out.filePath("anim0001.tif")).size(), QSize(400, 300));
        QCOMPARE(stored(), out.filePath("anim"));

        // With no format given, the dialog's offer is kept, so this run shows TIF remembered. It
        // also overrides the .png typed in the name.
        answers.file(out.filePath("again.png")).then(options(&offered, QString(), 0, &format));
        QVERIFY(host.editor.exportSeq());
        QCOMPARE(format, QStringLiteral("TIF"));
        QVERIFY(QFile::exists(out.filePath("again0001.tif")));

        answers.file(out.filePath("cancelled.png")).cancel();
        QVERIFY(!host.editor.exportSeq());
        QCOMPARE(stored(), out.filePath("cancelled.png"));
        QVERIFY(!QFile::exists(out.filePath("cancelled0001.png")));

        // Cancelling the file dialog itself stores nothing, so the path of the run before remains.
        answers.cancel();
        QVERIFY(!host.editor.exportSeq());
        QCOMPARE(stored(), out.filePath("cancelled.png"));

        // A failure is said: the folder is not there.
        answers.file(out.filePath("gone/anim.png")).then(options(&offered)).button(QMessageBox::Ok);
        QVERIFY(!host.editor.exportSeq());
        QVERIFY(answers.done());
        // The list covers the whole slot, so a single entry also shows that the cancelled runs
        // gave no warning.
        QCOMPARE(answers.messages, QStringList{"Warning | Unable to export image sequence. | "});
        QVERIFY(answers.unexpected.isEmpty());
    }

    // An invalid QVariant means the key is left out altogether, which differs from storing an
    // empty text. Its empty name skips the check on the suggested file.
    void startPath_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("name");
        QTest::newRow("nothing stored") << QVariant() << QString();
        QTest::newRow("empty text") << QVariant(QString()) << "untitled.png";
    }

    void startPath()
    {
        QFETCH(QVariant, stored);
        QFETCH(QString, name);
        if (stored.isValid())
            QSettings(QStringLiteral("Tarvik"), QStringLiteral("Tarvik")).setValue("lastExportPath", stored);
        Host host;
        DialogAnswers answers;
        QString folder;
        QString selected;
        answers.then([&](QWidget* dialog) {
            auto* files = static_cast<QFileDialog*>(dialog);
            folder = files->directory().absolutePath();
            selected = files->selectedFiles().isEmpty() ? QString() : QFileInfo(files->selectedFiles().first()).fileName();
            files->reject();
        });
        QVERIFY(!host.editor.exportImage());
        QCOMPARE(folder, QDir::homePath());
        if (!name.isEmpty())
            QCOMPARE(selected, name);
        // Rejecting the dialog must leave the store as it was; for the first row, value() of the
        // absent key is an invalid QVariant, equal to `stored`.
        QCOMPARE(QSettings(QStringLiteral("Tarvik"), QStringLiteral("Tarvik")).value("lastExportPath"), stored);
    }

    void singleImage()
    {
        Host host;
        QVERIFY(host.shown());
        QTemporaryDir out;
        DialogAnswers answers;
        answers.file(out.filePath("shot"));
        QVERIFY(host.editor.exportImage());
        QCOMPARE(stored(), out.filePath("shot.png"));
        QImage shot(out.filePath("shot.png"));
        // In a 400 by 300 view the origin falls on pixel 200,150, so the red square covers 200 to
        // 209 across and 150 to 159 down, and 205,155 lies inside it.
        QCOMPARE(shot.size(), QSize(400, 300));
        // The canvas view rectangle is centred on the origin.
        QCOMPARE(QColor(shot.pixel(205, 155)), QColor(Qt::red));

        answers.file(out.filePath("shot.jpg"));
        QVERIFY(host.editor.exportImage());
        QCOMPARE(QImageReader(out.filePath("shot.jpg")).format(), QByteArray("jpeg"));

        answers.file(out.filePath("gone/shot.png")).button(QMessageBox::Ok);
        QVERIFY(!host.editor.exportImage());
        QCOMPARE(answers.messages, QStringList{"Warning | Unable to export image. | "});
    }

    // The name given is only a stem: the export appends a page number and .jpg.
    void exposureSheet()
    {
        Host host;
        QVERIFY(host.shown());
        QTemporaryDir out;
        DialogAnswers answers;
        answers.file(out.filePath("sheet"));
        QVERIFY(host.editor.exportX());
        QCOMPARE(answers.fileDialogTitles, QStringList{"Save As"});
        QCOMPARE(filesIn(out.path()), QStringList{"sheet0.jpg"});

        answers.file(out.filePath("gone/sheet")).button(QMessageBox::Ok);
        QVERIFY(!host.editor.exportX());
        QCOMPARE(answers.messages, QStringList{"Warning | Unable to export image. | "});
    }

    // The movie Options keep the rate chosen; a movie that cannot be made
    // (no converter here) is said.
    void movie()
    {
        Host host;
        QVERIFY(host.shown());
        const QByteArray path = qgetenv("PATH");
        QTemporaryDir empty;
        // An empty folder as PATH keeps a converter from being found by name. PATH is restored
        // before the results are checked, because a failing QVERIFY returns at once and would
        // leave later slots with the empty one; hence the two bools.
        qputenv("PATH", QFile::encodeName(empty.path()));
        DialogAnswers answers;
        QSize offered;
        int fps = 0;
        answers.file(dir.filePath("film.avi")).then(options(&offered, "MOV", 30, nullptr, &fps)).button(QMessageBox::Ok);
        const bool made = host.editor.exportMov();
        // No rate is chosen this time, so `fps` ends up holding the dialog's own offer, the 30
        // picked in the first run.
        answers.file(dir.filePath("film.avi")).then(options(&offered, QString(), 0, nullptr, &fps)).button(QMessageBox::Ok);
        const bool again = host.editor.exportMov();
        qputenv("PATH", path);
        QVERIFY(!made && !again);
        QCOMPARE(answers.fileDialogTitles.first(), QStringLiteral("Export Movie As..."));
        QCOMPARE(offered, QSize(400, 300));
        QCOMPARE(fps, 30);
        QCOMPARE(answers.messages, (QStringList{"Warning | Unable to export movie. | ", "Warning | Unable to export movie. | "}));
        QVERIFY(answers.unexpected.isEmpty());
    }

    // A camera layer current: the boxes offer its rectangle, at most 10000.
    void cameraSizeOffered()
    {
        Host host;
        auto* camera = static_cast<LayerCamera*>(host.editor.object->getLayer(2));
        QDomDocument doc;
        // The size is set by a round trip through the layer's XML, changing just the two
        // attributes. 12000 exceeds the box limit and 90 does not, so one slot shows both cases.
        QDomElement element = camera->createDomElement(doc);
        element.setAttribute("width", 12000);
        element.setAttribute("height", 90);
        camera->loadDomElement(element, QString());
        host.editor.setCurrentLayer(2);
        DialogAnswers answers;
        QSize offered;
        // options() would accept the dialog and start an export at this size; rejecting it ends
        // the run once the boxes are read.
        answers.file(dir.filePath("camera.png")).then([&](QWidget* widget) {
            const QList<QSpinBox*> boxes = widget->findChildren<QSpinBox*>();
            offered = QSize(boxes.at(0)->value(), boxes.at(1)->value());
            static_cast<QDialog*>(widget)->reject();
        });
        QVERIFY(!host.editor.exportSeq());
        QCOMPARE(offered, QSize(10000, 90));
    }

    // The command-line export: its own size, its result.
    void commandLineExport()
    {
        Host host;
        QTemporaryDir out;
        // The doubled view does not alter the output size but does scale the drawing: around the
        // centre 320,240 the square grows from 10 to 20 pixels, so 335,255 is red only with the
        // zoom applied.
        host.editor.getScribbleArea()->setMyView(QTransform::fromScale(2, 2));
        QVERIFY(host.editor.exportSeqCLI(out.filePath("cli.png"), "PNG"));
        const QImage frame(out.filePath("cli0001.png"));
        QCOMPARE(frame.size(), QSize(640, 480));
        QCOMPARE(QColor(frame.pixel(335, 255)), QColor(Qt::red));
        QVERIFY(!host.editor.exportSeqCLI(out.filePath("gone/cli.png"), "PNG"));
    }
};

TARVIK_GUI_TEST_MAIN(TestExports)
#include "tst_exports.moc"
