/*
 * Drives an editor through bringing in pictures, image sequences, dropped files, sounds and
 * movies, then compares keys, undo steps, change counts, messages and stored settings. A test
 * builds its own host, so documents are not shared, but the test object's temporary folder and the
 * process's PATH are. Settings are reset before a test and PATH is put back after it. Dialogs are
 * answered in advance: the host's chooser supplies file names and queued answers press message box
 * buttons, so an answer has to be in place before the import that raises the dialog.
 */
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include "backupelement.h"
#include "beziercurve.h"
#include "bitmapimage.h"
#include "editor.h"
#include "choosinghost.h"
#include "guitestutil.h"
#include "dialoganswers.h"
#include "layerbitmap.h"
#include "layerimage.h"
#include "layersound.h"
#include "layervector.h"
#include "object.h"
#include "platform/ffmpegstandin.h"
#include "scribblearea.h"
#include "vectorimage.h"
#include "wavfile.h"

namespace {

// A picture whose pixels differ everywhere, opaque or with straight alpha.
QImage pattern(QSize size, bool translucent)
{
    // ARGB32 keeps straight alpha, so the colour values stay as written here and a comparison with
    // a key's image has to convert to the premultiplied format first.
    QImage image(size, QImage::Format_ARGB32);
    // For example, pixel (10, 2) gets red 70, green 26 and blue 16, with alpha 56 when
    // translucent. The factors make a shifted, mirrored or swapped picture compare unequal, and
    // the translucent one starts fully transparent at (0, 0).
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, qRgba((x * 7) % 256, (y * 13) % 256, (x + 3 * y) % 256,
                                       translucent ? (x * 5 + y * 3) % 256 : 255));
    return image;
}

QString settingValue(const char* key)
{
    // Opened afresh for each read instead of being held between tests. A key that was never stored
    // reads as an empty string, the same as one stored empty.
    QSettings settings(QStringLiteral("Tarvik"), QStringLiteral("Tarvik"));
    return settings.value(QLatin1String(key)).toString();
}

// Clicks the message box button of that text.
DialogAnswers::Answer click(const QString& text)
{
    // The text is captured by value because the answer runs later, when click() has returned. The
    // cast is unchecked, so this answer fits only where a message box is expected; if no button
    // carries the text, nothing is pressed.
    return [text](QWidget* dialog) {
        for (QAbstractButton* button : static_cast<QMessageBox*>(dialog)->buttons())
            if (button->text() == text)
                button->click();
    };
}

void storeSetting(const char* key, const QString& value)
{
    // The local QSettings goes out of scope at once, so the value is handed over before the import
    // under test opens its own settings.
    QSettings settings(QStringLiteral("Tarvik"), QStringLiteral("Tarvik"));
    settings.setValue(QLatin1String(key), value);
}

}

// Pictures, sequences, drops, sounds and movies brought into the document.
class TestImports : public QObject
{
    Q_OBJECT

    struct Host : ChoosingHost
    {
        // The unchecked casts here rely on the starting document's order: bitmap layer at index 0,
        // vector layer at 1, camera at 2. Layers a test adds come after these, from index 3.
        LayerBitmap* bitmaps() const { return static_cast<LayerBitmap*>(editor.object->getLayer(0)); }
        LayerVector* vectors() const { return static_cast<LayerVector*>(editor.object->getLayer(1)); }
        BitmapImage* bitmapKey(int frame) const { return bitmaps()->getBitmapImageAtFrame(frame); }
        QStringList labels() const
        {
            // Collects the undo texts in stack order, oldest first, so one comparison covers both
            // the number of steps and their names. An empty list means nothing can be undone.
            QStringList list;
            for (const BackupElement* element : editor.backupList)
                list << element->undoText;
            return list;
        }
        static bool hasPixels(const BitmapImage* key)
        {
            // A missing key, a key without an image and a key with an empty image all count as
            // having no pixels. Tests that need to know whether the key exists compare
            // framePositions as well.
            return key && key->image && !key->image->isNull() && key->width() > 0;
        }
    };

    // Shared by all tests, so files stay until the test object goes and a later test may overwrite
    // an earlier one: a.png is 30 x 20 in sequence() and 12 x 12 in droppedFiles(). Tests write
    // what they need themselves and do not rely on each other's files.
    QTemporaryDir dir;
    // PATH as it was at the start. Movie tests replace the variable to hide or substitute ffmpeg,
    // and cleanup() restores it from here.
    QByteArray searchPath;

    QString savePicture(const QString& name, const QImage& image, const char* format = nullptr)
    {
        // With no format given, QImage picks one from the suffix. A failed write only warns, and
        // the test then fails at its import, with the warning in the log to explain it.
        const QString path = dir.filePath(name);
        if (!image.save(path, format))
            qWarning("cannot write %s", qPrintable(path));
        return path;
    }
    QString tone(const QString& name)
    {
        const QString path = dir.filePath(name);
        // A constant level is enough, as no test listens to the sound. The buffer holds 8820
        // values for a length of 4410, two for each unit of length passed to write().
        const QVector<qint16> samples(2 * 4410, 1000);
        WavFile::write(path, samples.constData(), 4410);
        return path;
    }
    static void drop(Editor& editor, const QList<QUrl>& urls, const QString& text = QString())
    {
        // Both events only point to this data, so it has to outlive them. It does, because
        // sendEvent() returns after the event has been handled.
        QMimeData data;
        if (!urls.isEmpty())
            data.setUrls(urls);
        // Text is set only when given, so a drop can carry URLs, text, or both. A text-only drop
        // still has to be accepted on entering; it is the drop itself that then changes nothing.
        if (!text.isEmpty())
            data.setText(text);
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&editor, &enter);
        // QVERIFY returns from this helper alone: a refused enter marks the test as failed and
        // skips the drop, while the calling test runs on.
        QVERIFY(enter.isAccepted());
        QDropEvent dropped(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&editor, &dropped);
    }
    static bool runFfmpeg(const QStringList& arguments)
    {
        QProcess process;
        // The -y lets ffmpeg overwrite, which matters because the rows of movie() write the same
        // two files again. Without it, ffmpeg would not replace the files of the first row.
        process.start(QStringLiteral("ffmpeg"), QStringList{"-v", "error", "-y"} + arguments);
        // A program that cannot start makes waitForFinished() return false, as does one still
        // running after 120000 ms, two minutes. The exit code means something only after a normal
        // exit, hence the order of the checks.
        return process.waitForFinished(120000) && process.exitStatus() == QProcess::NormalExit
               && process.exitCode() == 0;
    }

private slots:
    void initTestCase()
    {
        guitest::installConnectionGuard();
        // A failure here makes Qt Test skip the test functions, which all depend on this folder or
        // on the saved PATH.
        QVERIFY(dir.isValid());
        searchPath = qgetenv("PATH");
    }
    // Imports store the chosen path as the next dialog's start. Without the reset, a test
    // expecting the home folder would depend on which tests ran before it.
    void init() { guitest::resetSettings(); }
    // Qt Test runs this after each data row, also when the row failed, so a row that hid ffmpeg
    // cannot affect the next.
    void cleanup() { qputenv("PATH", searchPath); }

    // --- Single pictures ------------------------------------------------------

    void placement_data()
    {
        QTest::addColumn<QPointF>("centre");
        QTest::addColumn<QRectF>("selection");
        QTest::addColumn<QRect>("placed");
        // The 200 x 100 picture is centred on the view's centre: half its size back from (0, 0)
        // gives the corner (-100, -50).
        QTest::newRow("identity view") << QPointF(0, 0) << QRectF() << QRect(-100, -50, 200, 100);
        // 10.4 - 100 = -89.6 and -3.6 - 50 = -53.6, so the corner has to be rounded to (-90, -54).
        // Cutting off the fractions would give (-89, -53).
        QTest::newRow("centre rounded") << QPointF(10.4, -3.6) << QRectF() << QRect(-90, -54, 200, 100);
        QTest::newRow("selection holds it") << QPointF(0, 0) << QRectF(5.6, 7.2, 300, 300)
                                            << QRect(6, 7, 200, 100);
        // A selection 150 wide cannot hold a picture 200 wide, so the picture is fitted to the
        // whole selection, 150 x 300, without keeping its proportions. In the row before, it fits
        // and keeps its size at the selection's rounded corner.
        QTest::newRow("selection too narrow") << QPointF(0, 0) << QRectF(0.4, 0, 150, 300)
                                              << QRect(0, 0, 150, 300);
    }
    void placement()
    {
        QFETCH(QPointF, centre);
        QFETCH(QRectF, selection);
        QFETCH(QRect, placed);
        const QImage picture = pattern(QSize(200, 100), true);
        const QString path = savePicture(QStringLiteral("placed.png"), picture);
        Host host;
        // The window is shown here because the expected places depend on the canvas's real view.
        QVERIFY(host.show());
        host.canvas()->setMyView(QTransform::fromTranslate(-centre.x(), -centre.y()));
        host.canvas()->setView(host.canvas()->getView());
        // Confirms the set-up before the import, so a wrong view is not mistaken for wrong
        // placing. Both sides are rounded, as the row with fractions would otherwise need an exact
        // match.
        QCOMPARE(host.canvas()->getCentralPoint().toPoint(), centre.toPoint());
        if (!selection.isNull())
            host.canvas()->setSelection(selection, true);

        host.editor.importImage(path);
        const BitmapImage* key = host.bitmapKey(1);
        QCOMPARE(key->boundaries, placed);
        // Pixels are compared only where the picture kept its size; the row fitted to the
        // selection checks the rectangle alone. The key's image starts at its own top left corner,
        // so document coordinates are shifted by that corner before copying.
        if (placed.size() == picture.size())
            QCOMPARE(key->image->copy(QRect(placed.topLeft() - key->topLeft(), placed.size())),
                     picture.convertToFormat(QImage::Format_ARGB32_Premultiplied));
        // One import is one undo step and one counted change, and it marks both the document and
        // the key, whose flag sits at index 0, as modified.
        QCOMPARE(host.labels(), QStringList{"ImportImg"});
        QVERIFY(host.editor.object->modified);
        QVERIFY(host.bitmaps()->frameModified.at(0));
        QCOMPARE(host.editor.modificationCount, 1);
    }

    void undoAndRedo()
    {
        const QString path = savePicture(QStringLiteral("undo.png"), pattern(QSize(40, 30), false));
        Host host;
        host.editor.importImage(path);
        QVERIFY(Host::hasPixels(host.bitmapKey(1)));
        // Kept by value, since undo and redo may replace the key's contents. The redone import has
        // to land in exactly this rectangle.
        const QRect placed = host.bitmapKey(1)->boundaries;
        host.editor.undo();
        QVERIFY(!Host::hasPixels(host.bitmapKey(1)));
        host.editor.redo();
        QCOMPARE(host.bitmapKey(1)->boundaries, placed);

        // A second import into another key undoes on its own.
        host.editor.scrubTo(4);
        host.editor.importImage(path);
        // The new key at frame 4 joins the one at frame 1. Undoing this import empties key 4 while
        // key 1 keeps the picture that redo put back.
        QCOMPARE(host.bitmaps()->framePositions, (QList<int>{1, 4}));
        host.editor.undo();
        QVERIFY(!Host::hasPixels(host.bitmapKey(4)));
        QCOMPARE(host.bitmapKey(1)->boundaries, placed);
    }

    // Between two keys a key is added at the current frame; the one before stays.
    void betweenKeys()
    {
        const QString path = savePicture(QStringLiteral("between.png"), pattern(QSize(20, 10), false));
        Host host;
        int frame = 6;
        // Sets up empty keys at frames 1 and 6, so that frame 3 lies between two keys and has none
        // of its own.
        host.editor.addKey(0, frame);
        host.editor.scrubTo(3);
        host.editor.importImage(path);
        QCOMPARE(host.bitmaps()->framePositions, (QList<int>{1, 3, 6}));
        QVERIFY(!Host::hasPixels(host.bitmapKey(1)));
        QVERIFY(Host::hasPixels(host.bitmapKey(3)));
        QVERIFY(!Host::hasPixels(host.bitmapKey(6)));
    }

    void refusedOnOtherLayers_data()
    {
        QTest::addColumn<bool>("sound");
        QTest::newRow("camera") << false;
        QTest::newRow("sound") << true;
    }
    void refusedOnOtherLayers()
    {
        QFETCH(bool, sound);
        Host host;
        if (sound)
            host.editor.newSoundLayer();
        else
            host.editor.setCurrentLayer(2);
        // Setting up the layer may itself mark the document as changed. Clearing the flag makes
        // the later check speak for the refused import alone.
        host.editor.object->modified = false;
        DialogAnswers answers;
        answers.button(QMessageBox::Ok);
        host.editor.importImage();
        QCOMPARE(answers.messages, QStringList{"Warning | Please select a Bitmap or Vector layer to import images. | "});
        // The layer is checked before a file is asked for, so the user does not choose a picture
        // only to have it refused. No undo step is made either.
        QVERIFY(host.chooser.asked.isEmpty());
        QVERIFY(host.editor.backupList.isEmpty());
        QVERIFY(!host.editor.object->modified);

        // No current layer: nothing at all.
        host.editor.setCurrentLayer(10);
        // Index 10 is beyond the document's layers. The message count stays at 1 from the refusal
        // above, which shows that this call returns silently.
        host.editor.importImage();
        QCOMPARE(answers.messages.size(), 1);
        QVERIFY(answers.unexpected.isEmpty());
    }

    void dialogAndItsFolder()
    {
        const QString path = savePicture(QStringLiteral("asked.png"), pattern(QSize(8, 8), false));
        Host host;
        // The chooser has no answer yet, which counts as cancelling. Nothing is stored at this
        // point, so the dialog starts at the home folder.
        host.editor.importImage();
        QCOMPARE(host.chooser.asked,
                 QStringList{"open | Import image... | " + QDir::homePath()
                             + " | PNG (*.png);;JPG(*.jpg *.jpeg);;TIFF(*.tiff);;TIF(*.tif);;BMP(*.bmp);;GIF(*.gif)"});
        QCOMPARE(host.chooser.lastParent, &host.editor);
        QVERIFY(host.editor.backupList.isEmpty()); // cancelled

        host.chooser.answer = path;
        // The word fromDialog is not taken as a file name: it makes the import ask, just as a call
        // without an argument does.
        host.editor.importImage(QStringLiteral("fromDialog"));
        QVERIFY(Host::hasPixels(host.bitmapKey(1)));
        // The whole file path is stored, not just its folder, and the next dialog starts from it.
        QCOMPARE(settingValue("lastImportPath"), path);
        host.editor.importImage();
        QVERIFY(host.chooser.asked.last().contains(" | " + path + " | "));

        // An empty stored path starts at the home folder.
        storeSetting("lastImportPath", QString());
        host.chooser.answer.clear();
        host.editor.importImage();
        QVERIFY(host.chooser.asked.last().contains(" | " + QDir::homePath() + " | "));
    }

    // With no chooser given, Qt's own dialog asks, with the same texts.
    void qtDialogByDefault()
    {
        Host host;
        host.editor.setFileChooser(nullptr);
        QStringList filters;
        DialogAnswers answers;
        // The filters have to be read while the dialog is open, and rejecting it stands for a
        // cancel. Capturing by reference works because importImage() returns only after the dialog
        // is closed, while these locals still exist.
        answers.then([&](QWidget* dialog) {
            filters = static_cast<QFileDialog*>(dialog)->nameFilters();
            static_cast<QDialog*>(dialog)->reject();
        });
        host.editor.importImage();
        QCOMPARE(answers.fileDialogTitles, QStringList{"Import image..."});
        // Qt splits the filter string at each double semicolon, so the one string the chooser
        // receives shows up here as six entries.
        QCOMPARE(filters, (QStringList{"PNG (*.png)", "JPG(*.jpg *.jpeg)", "TIFF(*.tiff)", "TIF(*.tif)",
                                       "BMP(*.bmp)", "GIF(*.gif)"}));
        QVERIFY(host.editor.backupList.isEmpty());
    }

    // What cannot be read leaves the undo step and the key it made, and says so.
    void unreadableFile_data()
    {
        QTest::addColumn<int>("layer");
        QTest::addColumn<QString>("message");
        QTest::newRow("broken picture on a bitmap layer")
            << 0 << "Warning | Unable to load bitmap image.<br><b>TIP:</b> Use Bitmap layer to import bitmaps. | ";
        QTest::newRow("picture on a vector layer")
            << 1 << "Warning | Unable to load vector image.<br><b>TIP:</b> Use Vector layer to import vectors. | ";
    }
    void unreadableFile()
    {
        QFETCH(int, layer);
        QFETCH(QString, message);
        // The bitmap row gets a damaged file, the vector row a perfectly good PNG: there it is the
        // kind of file that does not suit the layer.
        const QString path = layer == 0 ? dir.filePath(QStringLiteral("broken.png"))
                                        : savePicture(QStringLiteral("notvector.png"), pattern(QSize(8, 8), false));
        if (layer == 0) {
            // The file begins with a valid PNG signature and then breaks off into junk, so it
            // looks like a picture until it is decoded. The end of the block closes the file,
            // which puts the bytes on disk before the import reads them.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("\x89PNG\r\n\x1a\n not really");
        }
        Host host;
        host.editor.setCurrentLayer(layer);
        host.editor.scrubTo(3);
        DialogAnswers answers;
        answers.button(QMessageBox::Ok);
        host.editor.importImage(path);
        QCOMPARE(answers.messages, QStringList{message});
        auto* keys = static_cast<LayerImage*>(host.editor.object->getLayer(layer));
        // Frame 3 had no key, so the import made one before it tried to read. The key stays behind
        // empty, next to its undo step, but the change is not counted.
        QCOMPARE(keys->framePositions, (QList<int>{1, 3}));
        // Each of these two checks applies to one row: the first operand makes it pass at once for
        // the other layer, where the cast behind it would not fit.
        QVERIFY(layer != 0 || !Host::hasPixels(host.bitmapKey(3)));
        QVERIFY(layer != 1 || host.vectors()->getVectorImageAtFrame(3)->curves.isEmpty());
        QCOMPARE(host.labels(), QStringList{"ImportImg"});
        QCOMPARE(host.editor.modificationCount, 0);
    }

    void vectorFrames()
    {
        VectorImage drawing;
        // Colours 2 and 3 tell the two curves apart after they have been through the file, so both
        // their number and their order can be checked.
        for (int colour = 2; colour <= 3; ++colour) {
            BezierCurve curve(QList<QPointF>{QPointF(colour * 10, 0), QPointF(colour * 10 + 5, 8)});
            curve.setColourNumber(colour);
            drawing.curves.append(curve);
        }
        const QString vec = dir.filePath(QStringLiteral("two.vec"));
        QVERIFY(drawing.write(vec, QStringLiteral("VEC")));
        Host host;
        host.editor.setCurrentLayer(1);
        BezierCurve own(QList<QPointF>{QPointF(0, 0), QPointF(4, 4)});
        // Added straight to the key, past the editor, so it leaves no undo step. The import's step
        // is then the only one on the list.
        host.vectors()->getVectorImageAtFrame(1)->curves.append(own);

        host.editor.importImage(vec);
        const VectorImage* key = host.vectors()->getVectorImageAtFrame(1);
        // The import adds to the drawing instead of replacing it: the key's own curve stays at
        // index 0, and the two from the file follow at 1 and 2 in file order.
        QCOMPARE(key->curves.size(), 3);
        QCOMPARE(key->curves.at(1).getColourNumber(), 2);
        QCOMPARE(key->curves.at(2).getColourNumber(), 3);
        QCOMPARE(host.labels(), QStringList{"ImportImg"});
        QVERIFY(host.editor.object->modified);
        QVERIFY(host.vectors()->frameModified.at(0));
        host.editor.undo();
        // Undo takes away both imported curves together and leaves the one that was there before.
        QCOMPARE(host.vectors()->getVectorImageAtFrame(1)->curves.size(), 1);
    }

    // --- Sequences and drops --------------------------------------------------------

    void sequence()
    {
        const QString a = savePicture(QStringLiteral("a.png"), pattern(QSize(30, 20), false));
        const QString b = savePicture(QStringLiteral("b.png"), pattern(QSize(20, 30), true));
        const QString xpm = savePicture(QStringLiteral("notes.xpm"), pattern(QSize(5, 5), false));
        const QString upper = savePicture(QStringLiteral("C.PNG"), pattern(QSize(5, 5), false), "PNG");
        const QString d = savePicture(QStringLiteral("d.jpg"), pattern(QSize(16, 16), false));
        // This path has a suffix no picture has and the file is never made. It only has to appear
        // as the dialog's start and still be stored unchanged afterwards, as a sequence does not
        // store what was chosen.
        storeSetting("lastImportPath", dir.filePath(QStringLiteral("last.wav")));
        Host host;
        host.editor.scrubTo(2);
        host.chooser.answers = QStringList{a, b, xpm, upper, d};
        host.editor.importImageSequence();
        QCOMPARE(host.chooser.asked, QStringList{"open many | Select one or more files to open | "
                                                 + dir.filePath(QStringLiteral("last.wav"))
                                                 + " | Images (*.png *.xpm *.jpg *.jpeg)"});
        // The files take frames 2 to 6 in turn. The .xpm and the upper case .PNG are passed over
        // yet use up frames 4 and 5, so d.jpg lands on 6. This holds although the dialog's filter
        // offers *.xpm.
        QCOMPARE(host.bitmaps()->framePositions, (QList<int>{1, 2, 3, 6}));
        QCOMPARE(host.editor.currentFrame, 6);
        QCOMPARE(host.bitmapKey(2)->boundaries.size(), QSize(30, 20));
        QCOMPARE(host.bitmapKey(3)->boundaries.size(), QSize(20, 30));
        QCOMPARE(host.bitmapKey(6)->boundaries.size(), QSize(16, 16));
        // The number of steps is left open and only their names are checked. The count of changes
        // below is exact: 3, one for each picture that was brought in.
        QCOMPARE(host.labels().count(QStringLiteral("ImportImg")), host.labels().size());
        QCOMPARE(host.editor.modificationCount, 3);
        QCOMPARE(settingValue("lastImportPath"), dir.filePath(QStringLiteral("last.wav")));

        // Undo goes back through the imports, each key as undo does across
        // keys: first to the key as it was after its import, then before it.
        host.editor.undo();
        // From here the undo steps run backwards: the first empties key 6, the second only moves
        // to frame 3 with its picture still there, and the third empties key 3. Key 2 is not
        // touched.
        QVERIFY(!Host::hasPixels(host.bitmapKey(6)));
        host.editor.undo();
        QCOMPARE(host.editor.currentFrame, 3);
        QVERIFY(Host::hasPixels(host.bitmapKey(3)));
        host.editor.undo();
        QVERIFY(!Host::hasPixels(host.bitmapKey(3)));
        QVERIFY(Host::hasPixels(host.bitmapKey(2)));
    }

    // Read ahead on worker threads, the pictures are those of importing the
    // files one by one: every format, more files than the read-ahead holds.
    void sequenceMatchesOneByOne()
    {
        QStringList names;
        for (int i = 0; i < 40; ++i) {
            // Sizes run from 17 x 9 to 56 x 87 and no two are alike, so a picture delivered to the
            // wrong frame already shows in its boundaries.
            const QSize size(17 + i, 9 + 2 * i);
            QImage picture = pattern(size, i % 2 == 1);
            const char* format = "PNG";
            QString suffix = QStringLiteral("png");
            // Remainders 0 and 1 stay 32-bit PNG, 2 becomes a palette picture, 3 has 16 bits a
            // channel and 4 is a JPG. Odd numbers are translucent, and as five is odd, each kind
            // comes from both opaque and translucent pictures: 4 is an opaque JPG source, 9 a
            // translucent one.
            switch (i % 5) {
            case 2:
                picture = picture.convertToFormat(QImage::Format_Indexed8);
                break;
            case 3:
                picture = picture.convertToFormat(QImage::Format_RGBA64);
                break;
            case 4:
                format = "JPG";
                suffix = QStringLiteral("jpg");
                break;
            default:
                break;
            }
            names << savePicture(QStringLiteral("seq%1.%2").arg(i).arg(suffix), picture, format);
        }
        Host ahead;
        ahead.chooser.answers = names;
        ahead.editor.importImageSequence();
        Host single;
        for (int i = 0; i < names.size(); ++i) {
            // The first file goes to frame 1, where the editor starts, so only the later ones move
            // on. Forty files then end on frame 40, as in the sequence.
            if (i > 0)
                single.editor.scrubForward();
            single.editor.importImage(names.at(i));
        }
        QCOMPARE(ahead.bitmaps()->framePositions, single.bitmaps()->framePositions);
        // Guards against both hosts agreeing because both stopped early.
        QCOMPARE(ahead.bitmaps()->framePositions.size(), 40);
        for (int frame = 1; frame <= 40; ++frame) {
            const BitmapImage* a = ahead.bitmapKey(frame);
            const BitmapImage* b = single.bitmapKey(frame);
            QCOMPARE(a->boundaries, b->boundaries);
            // An exact comparison, for JPG as well: both sides decode the same file, so the loss
            // in the format cancels out.
            QCOMPARE(*a->image, *b->image);
        }
    }

    // Every file would fail on its own there, each with its own warning.
    void sequenceRefusedUpFront_data()
    {
        QTest::addColumn<int>("layer");
        QTest::addColumn<QString>("message");
        QTest::newRow("vector") << 1
                                << "Warning | Unable to load bitmap image.<br><b>TIP:</b> Use Bitmap layer to import bitmaps. | ";
        QTest::newRow("camera") << 2 << "Warning | Please select a Bitmap or Vector layer to import images. | ";
    }
    void sequenceRefusedUpFront()
    {
        QFETCH(int, layer);
        QFETCH(QString, message);
        Host host;
        host.editor.setCurrentLayer(layer);
        DialogAnswers answers;
        // One answer for one box: the whole sequence is refused with a single warning, before the
        // chooser is even asked.
        answers.button(QMessageBox::Ok);
        host.editor.importImageSequence();
        QCOMPARE(answers.messages, QStringList{message});
        QVERIFY(host.chooser.asked.isEmpty());
        QVERIFY(host.editor.backupList.isEmpty());
    }

    void droppedFiles()
    {
        const QString a = savePicture(QStringLiteral("a.png"), pattern(QSize(12, 12), false));
        // Only the name matters, so the text file is never written.
        const QString notes = dir.filePath(QStringLiteral("notes.txt"));
        const QString upper = savePicture(QStringLiteral("B.PNG"), pattern(QSize(12, 12), false), "PNG");
        const QString c = savePicture(QStringLiteral("c.jpg"), pattern(QSize(12, 12), false));
        Host host;
        host.editor.scrubTo(5);
        drop(host.editor, {QUrl::fromLocalFile(a), QUrl::fromLocalFile(notes), QUrl::fromLocalFile(upper),
                           QUrl::fromLocalFile(c)});
        // a.png goes to frame 5 and c.jpg to frame 8. The text file and the upper case .PNG get no
        // keys, but use up frames 6 and 7.
        QCOMPARE(host.bitmaps()->framePositions, (QList<int>{1, 5, 8}));
        QVERIFY(Host::hasPixels(host.bitmapKey(5)));
        QVERIFY(Host::hasPixels(host.bitmapKey(8)));
        QCOMPARE(host.editor.currentFrame, 8);
        QVERIFY(host.editor.object->modified);

        // A URL that is no local file takes up its frame; a drop without URLs
        // does nothing.
        drop(host.editor, {QUrl(QStringLiteral("http://example.invalid/x.png")), QUrl::fromLocalFile(a)});
        // The drop starts at the current frame, 8. The web address uses that frame up and leaves
        // its key as it was, so a.png goes to frame 9.
        QCOMPARE(host.bitmaps()->framePositions, (QList<int>{1, 5, 8, 9}));
        QCOMPARE(host.editor.currentFrame, 9);
        drop(host.editor, {}, QStringLiteral("just text"));
        QCOMPARE(host.editor.currentFrame, 9);
        QCOMPARE(host.bitmaps()->framePositions.size(), 4);
    }

    // --- Sounds -------------------------------------------------------------------

    void soundAsksForALayer()
    {
        const QString wav = tone(QStringLiteral("drop.wav"));
        Host host;
        host.editor.scrubTo(4);
        DialogAnswers answers;
        // Queued before the drop, because the question comes up while the drop is being handled.
        answers.then(click(QStringLiteral("Create sound layer")));
        drop(host.editor, {QUrl::fromLocalFile(wav)});
        QCOMPARE(answers.messages,
                 QStringList{" | No sound layer exists as a destination for your import. Create a new sound layer? | "});
        // The document starts with three layers, so the new one has index 3. It becomes the
        // current layer and takes the sound at frame 4, where the drop was made.
        QCOMPARE(host.editor.object->getLayerCount(), 4);
        QCOMPARE(host.editor.currentLayer, 3);
        auto* sound = static_cast<LayerSound*>(host.editor.object->getLayer(3));
        QCOMPARE(sound->framePositions, QList<int>{4});
        // The layer refers to the dropped file by its own path.
        QCOMPARE(sound->getSoundFilepathAt(0), wav);
        QVERIFY(host.editor.object->modified);
        QCOMPARE(host.editor.modificationCount, 1);

        // The layer holds a sound now: the second of two files, a frame on, is refused.
        const QString other = tone(QStringLiteral("other.wav"));
        host.editor.scrubTo(10);
        host.editor.newSoundLayer();
        answers.button(QMessageBox::Ok);
        // The new layer at index 4 is empty, so the first file is accepted at frame 10. That fills
        // it, and the second file, now at frame 11, raises the warning. The frame still moves on
        // to 11.
        drop(host.editor, {QUrl::fromLocalFile(wav), QUrl::fromLocalFile(other)});
        auto* second = static_cast<LayerSound*>(host.editor.object->getLayer(4));
        QCOMPARE(second->framePositions, QList<int>{10});
        QCOMPARE(answers.messages.last(),
                 QStringLiteral(" | The sound layer you have selected already contains a sound item. Please select another. | "));
        QCOMPARE(host.editor.currentFrame, 11);
        QVERIFY(answers.unexpected.isEmpty());
    }

    void soundDeclinedOrCancelled()
    {
        Host host;
        DialogAnswers answers;
        answers.then(click(QStringLiteral("Don't create layer")));
        host.editor.importSound();
        // Declining ends the import early: no layer is added and no file is asked for.
        QCOMPARE(host.editor.object->getLayerCount(), 3);
        QVERIFY(host.chooser.asked.isEmpty());

        // A cancelled dialog keeps the layer the question made.
        answers.then(click(QStringLiteral("Create sound layer")));
        host.editor.importSound();
        QCOMPARE(host.chooser.asked, QStringList{"open | Import sound... | " + QDir::homePath() + " | WAV(*.wav);;MP3(*.mp3)"});
        QCOMPARE(host.editor.object->getLayerCount(), 4);
        // The layer was made before the file dialog opened, and cancelling the dialog does not
        // take it back.
        QVERIFY(static_cast<LayerSound*>(host.editor.object->getLayer(3))->isEmpty());

        // Chosen: stored as the next start.
        host.chooser.answer = tone(QStringLiteral("chosen.wav"));
        host.editor.importSound(QStringLiteral("fromDialog"));
        // Layer 3 is still current and empty, so this import uses it without asking for another
        // layer, and the queue needs no new answer.
        QCOMPARE(static_cast<LayerSound*>(host.editor.object->getLayer(3))->getSoundSize(), 1);
        QCOMPARE(settingValue("lastImportPath"), host.chooser.answer);

        // No current layer.
        host.editor.setCurrentLayer(9);
        answers.button(QMessageBox::Ok);
        // A path is passed here, so the message comes from the missing layer and not from a
        // cancelled dialog.
        host.editor.importSound(host.chooser.answer);
        QCOMPARE(answers.messages.last(),
                 QStringLiteral(" | You must select an empty sound layer as the destination for your sound before "
                                "importing. Please create a new sound layer. | "));
        QVERIFY(answers.unexpected.isEmpty());
    }

    // --- Movies ----------------------------------------------------------------------

    void movie_data()
    {
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("frames");
        // The source has 12 pictures a second for two seconds: 24 at its own rate, and 48 when 24
        // a second are asked for.
        QTest::newRow("its own rate") << 12 << 24;
        QTest::newRow("twice the rate") << 24 << 48;
    }
    void movie()
    {
        QFETCH(int, rate);
        QFETCH(int, frames);
        if (!haveFfmpeg())
            QSKIP("ffmpeg is not installed");
        // Two seconds of ffmpeg's test picture, stored losslessly.
        const QString movie = dir.filePath(QStringLiteral("test source.mov"));
        // The space in the movie's name above checks that the path reaches ffmpeg as one argument.
        // This second file is the same test picture's first frame, written by ffmpeg directly, for
        // comparison with the first key.
        const QString first = dir.filePath(QStringLiteral("first.png"));
        QVERIFY(runFfmpeg({"-f", "lavfi", "-i", "testsrc=size=64x48:rate=12:duration=2", "-c:v", "png", movie}));
        QVERIFY(runFfmpeg({"-f", "lavfi", "-i", "testsrc=size=64x48:rate=12", "-frames:v", "1", first}));
        Host host;
        host.editor.scrubTo(3);
        QVERIFY(host.editor.importMovie(movie, rate));
        // Frame 1 has its key from the start and frame 2 gets none, as the movie begins at frame
        // 3. At 12 a second the last key is at 3 + 24 - 1 = 26, which is where the current frame
        // ends up.
        QList<int> keys{1};
        for (int frame = 3; frame < 3 + frames; ++frame)
            keys << frame;
        QCOMPARE(host.bitmaps()->framePositions, keys);
        QCOMPARE(host.editor.currentFrame, 2 + frames);
        const BitmapImage* key = host.bitmapKey(3);
        QCOMPARE(key->boundaries, QRect(50 - 32, 15 - 24, 64, 48)); // the unshown canvas's centre
        // Can be exact because both the movie and the single picture are stored as PNG, without
        // loss.
        QCOMPARE(*key->image, QImage(first).convertToFormat(QImage::Format_ARGB32_Premultiplied));
        QVERIFY(host.editor.object->modified);
        // Each picture counts as a change of its own.
        QCOMPARE(host.editor.modificationCount, frames);
    }

    // A failed conversion imports nothing, not even what ffmpeg wrote, and says why.
    void movieFailure_data()
    {
        // The scripts find the place to write in their last argument: the empty loop leaves it in
        // $last, and sed turns its %4d into 0001 or 0002. The picture to copy comes in through the
        // PICTURE variable.
        QTest::addColumn<QByteArray>("script");
        QTest::addColumn<QString>("why");
        // The stand-in writes two good pictures where it was told to, then fails.
        QTest::newRow("failed half way")
            << QByteArray("for last; do :; done\n"
                          "cp \"$PICTURE\" \"$(echo \"$last\" | sed 's/%4d/0001/')\"\n"
                          "cp \"$PICTURE\" \"$(echo \"$last\" | sed 's/%4d/0002/')\"\n"
                          "echo 'Error while decoding stream #0:0' >&2\nexit 1\n")
            << "FFmpeg could not convert it (Error while decoding stream #0:0).";
        // A successful exit is not enough: without a single picture the import still has to fail,
        // with its own reason.
        QTest::newRow("no pictures") << QByteArray("echo 'nothing here' >&2\nexit 0\n")
                                     << "FFmpeg found no pictures in it.";
        // The first picture is good and only the second is junk. Nothing may be imported even so,
        // which means the pictures have to be checked before the document is touched.
        QTest::newRow("unreadable picture")
            << QByteArray("for last; do :; done\n"
                          "cp \"$PICTURE\" \"$(echo \"$last\" | sed 's/%4d/0001/')\"\n"
                          "echo junk > \"$(echo \"$last\" | sed 's/%4d/0002/')\"\nexit 0\n")
            << "a picture FFmpeg made cannot be read (tmp_import0002.png).";
        QTest::newRow("not installed") << QByteArray() << "FFmpeg could not be started. Please install FFMPEG: sudo apt-get install ffmpeg";
    }
    void movieFailure()
    {
        QFETCH(QByteArray, script);
        QFETCH(QString, why);
        const QString picture = savePicture(QStringLiteral("frame.png"), pattern(QSize(8, 8), false));
        qputenv("PICTURE", QFile::encodeName(picture));
        const QString bin = dir.filePath(QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-'));
        if (script.isEmpty())
            qputenv("PATH", QFile::encodeName(bin)); // no ffmpeg at all
        else
            QVERIFY(installFfmpegStandIn(bin, script, searchPath));
        Host host;
        host.editor.scrubTo(3);
        DialogAnswers answers;
        answers.button(QMessageBox::Ok);
        QVERIFY(!host.editor.importMovie(dir.filePath(QStringLiteral("any.avi")), 12));
        QCOMPARE(answers.messages, QStringList{"Warning | The movie could not be imported: " + why + " | "});
        // The document has to be as before: only its first key, no undo step, no change flag and
        // the current frame still at 3.
        QCOMPARE(host.bitmaps()->framePositions, QList<int>{1});
        QVERIFY(host.editor.backupList.isEmpty());
        QVERIFY(!host.editor.object->modified);
        QCOMPARE(host.editor.currentFrame, 3);
    }

    void movieOfRealRubbish()
    {
        if (!haveFfmpeg())
            QSKIP("ffmpeg is not installed");
        const QString rubbish = dir.filePath(QStringLiteral("rubbish.avi"));
        QFile file(rubbish);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(4096, 'x'));
        // Closed by hand because the file object lives to the end of the test, while ffmpeg has to
        // find all 4096 bytes on disk.
        file.close();
        Host host;
        DialogAnswers answers;
        answers.button(QMessageBox::Ok);
        QVERIFY(!host.editor.importMovie(rubbish, 12));
        QCOMPARE(answers.messages.size(), 1);
        // Only the start is compared, since the part in brackets is ffmpeg's own wording and can
        // differ between installations.
        QVERIFY(answers.messages.first().startsWith("Warning | The movie could not be imported: FFmpeg could not convert it ("));
        QCOMPARE(host.bitmaps()->framePositions, QList<int>{1});
        QVERIFY(!host.editor.object->modified);
    }

    // ffmpeg does not run for a layer that cannot take the pictures.
    void movieRefusedOnOtherLayers()
    {
        const QString bin = dir.filePath(QStringLiteral("recording-bin"));
        const QString ran = dir.filePath(QStringLiteral("ran"));
        QVERIFY(installFfmpegStandIn(bin, "touch '" + QFile::encodeName(ran) + "'\nexit 1\n", searchPath));
        Host host;
        host.editor.setCurrentLayer(1);
        DialogAnswers answers;
        // Two answers, one for the vector layer and one for the camera; the queue is used in the
        // order of the calls.
        answers.button(QMessageBox::Ok).button(QMessageBox::Ok);
        QVERIFY(!host.editor.importMovie(dir.filePath(QStringLiteral("any.avi")), 12));
        host.editor.setCurrentLayer(2);
        QVERIFY(!host.editor.importMovie(dir.filePath(QStringLiteral("any.avi")), 12));
        QCOMPARE(answers.messages,
                 (QStringList{"Warning | Unable to load bitmap image.<br><b>TIP:</b> Use Bitmap layer to import bitmaps. | ",
                              "Warning | Please select a Bitmap or Vector layer to import images. | "}));
        QVERIFY(!QFile::exists(ran));
    }

    void movieDialog()
    {
        const QString bin = dir.filePath(QStringLiteral("failing-bin"));
        QVERIFY(installFfmpegStandIn(bin, "exit 1\n", searchPath));
        Host host;
        // False here means cancelled, as the chooser has no answer yet.
        QVERIFY(!host.editor.importMov());
        const QString filter = "AVI (*.avi);;MPEG(*.mpg);;MOV(*.mov);;MP4(*.mp4);;SWF(*.swf);;FLV(*.flv);;WMV(*.wmv)";
        QCOMPARE(host.chooser.asked, QStringList{"open | Import movie | " + QDir::homePath() + " | " + filter});
        // An empty stored path differs from a missing one: the start is then untitled.avi in the
        // home folder, not the folder itself. Movies use lastExportPath, whereas pictures and
        // sounds use lastImportPath.
        storeSetting("lastExportPath", QString());
        QVERIFY(!host.editor.importMov());
        QCOMPARE(host.chooser.asked.last(), "open | Import movie | " + QDir::homePath() + "/untitled.avi | " + filter);

        host.chooser.answer = dir.filePath(QStringLiteral("chosen.avi"));
        DialogAnswers answers;
        answers.button(QMessageBox::Ok);
        QVERIFY(host.editor.importMov());
        QCOMPARE(settingValue("lastExportPath"), host.chooser.answer);
        QCOMPARE(answers.messages.size(), 1);
    }
};

// The test class is declared in a .cpp with Q_OBJECT, so its moc code has to be included below,
// after the full class definition.
TARVIK_GUI_TEST_MAIN(TestImports)
#include "tst_imports.moc"
