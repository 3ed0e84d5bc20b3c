/*
 * Tests how the Editor moves drawings through its two clipboards: its own bitmap and vector
 * copies, which remember place and colour numbers, and the system clipboard, which other programs
 * can read and change. Each test builds a Host with known drawings on frame 1, runs copy, cut,
 * paste or duplicateKey, then reads back pixels, curves, undo labels, the current tool and the
 * document's modified flag. The system clipboard is shared by all tests of the process, so init()
 * empties it before each one. One test starts this same program again as a second process that
 * reads the clipboard, and main() chooses between the two modes.
 */
#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QProcess>
#include <QtTest>

#include "backupelement.h"
#include "basetool.h"
#include "beziercurve.h"
#include "bitmapimage.h"
#include "editor.h"
#include "guitestutil.h"
#include "layerbitmap.h"
#include "layervector.h"
#include "object.h"
#include "scribblearea.h"
#include "vectorimage.h"

// Copy, cut and paste within the program and through the system clipboard,
// foreign clipboard changes, and key duplication.
class TestClipboard : public QObject
{
    Q_OBJECT

    static constexpr QRgb red = 0xffff0000;

    // An Editor that was never shown, on a new document with a known bitmap key (layer 0) and
    // vector key (layer 1) at frame 1. The helpers look the keys up afresh through editor.object,
    // so they follow a replaced document.
    struct Host
    {
        Host()
        {
            editor.setObject(guitest::newDocument());
            editor.resetUI();
            // A transparent 100 x 100 key with a red 30 x 20 block at (10, 10).
            BitmapImage* key = bitmapKey(1);
            *key = BitmapImage(editor.object, QRect(0, 0, 100, 100), QColor(Qt::transparent));
            // The block covers x 10 to 39 and y 10 to 29; the pixel checks at its edges build on
            // these numbers.
            BitmapImage block(editor.object, QRect(10, 10, 30, 20), QColor(Qt::red));
            key->paste(&block);
            // Five strokes of colours 1 to 5 on the vector key.
            for (int colour = 1; colour <= 5; ++colour) {
                // Curve index and colour differ by one: index 0 has colour 1 and index 4 has
                // colour 5. Tests select by index and compare by colour.
                BezierCurve curve(QList<QPointF>{QPointF(colour * 10, 0), QPointF(colour * 10 + 5, 8)});
                curve.setColourNumber(colour);
                vectorKey(1)->curves.append(curve);
            }
            // The setup may count as a change, so the flag is cleared last; a test that finds it
            // set knows its own action did it.
            editor.object->modified = false;
        }
        ScribbleArea* canvas() const { return editor.getScribbleArea(); }
        BitmapImage* bitmapKey(int frame) const
        {
            return static_cast<LayerBitmap*>(editor.object->getLayer(0))->getBitmapImageAtFrame(frame);
        }
        VectorImage* vectorKey(int frame) const
        {
            return static_cast<LayerVector*>(editor.object->getLayer(1))->getVectorImageAtFrame(frame);
        }
        void select(QRectF rect) { canvas()->setSelection(rect, true); }
        // The undo steps, oldest first, by their texts. An empty list means that nothing was
        // recorded.
        QStringList labels() const
        {
            QStringList list;
            for (const BackupElement* element : editor.backupList)
                list << element->undoText;
            return list;
        }
        ToolType tool() const { return canvas()->currentTool()->type(); }
        // The rectangle covered by red pixels in the bitmap key at `frame`.
        QRect redArea(int frame) const
        {
            // Grows a rectangle pixel by pixel, starting from a null one, so a key without red
            // gives QRect(). Both limits at 128 leave out the faint pixels that smoothing puts
            // around a scaled block. The result is a bounding box: it would not show a hole
            // inside.
            const BitmapImage* key = bitmapKey(frame);
            QRect area;
            for (int y = key->top(); y <= key->bottom(); ++y)
                for (int x = key->left(); x <= key->right(); ++x)
                    if (qRed(key->pixel(x, y)) > 128 && qAlpha(key->pixel(x, y)) > 128)
                        area |= QRect(x, y, 1, 1);
            return area;
        }
        QList<int> colours(int frame) const
        {
            QList<int> numbers;
            for (const BezierCurve& curve : vectorKey(frame)->curves)
                numbers << curve.getColourNumber();
            return numbers;
        }

        Editor editor{nullptr};
    };

    static QClipboard* clipboard() { return QApplication::clipboard(); }

private slots:
    void initTestCase() { guitest::installConnectionGuard(); }
    // Runs before every test function and data row, ahead of the Host, so no Editor exists yet to
    // react to the clearing.
    void init()
    {
        guitest::resetSettings();
        clipboard()->clear();
    }

    void bitmapCopyGoesBackToItsPlace()
    {
        Host host;
        host.select(QRectF(10, 10, 30, 20));
        host.editor.copy();
        QVERIFY(!host.canvas()->selectionActive);
        QCOMPARE(clipboard()->image().size(), QSize(30, 20));
        QCOMPARE(QColor(clipboard()->image().pixel(0, 0)), QColor(Qt::red));
        // The system clipboard holds just a 30 x 20 picture with no position. The place is kept in
        // the Editor's own copy, and that is what brings the paste back to (10, 10).
        QCOMPARE(host.editor.clipboardBitmapImage.boundaries, QRect(10, 10, 30, 20));
        QVERIFY(!host.editor.ownClipboardCopy);

        // Emptied first, so that red found after the paste can only have come from the clipboard.
        host.bitmapKey(1)->clear();
        QCOMPARE(host.redArea(1), QRect());
        host.editor.paste();
        QCOMPARE(host.redArea(1), QRect(10, 10, 30, 20));
        QCOMPARE(host.tool(), MOVE);
        QCOMPARE(host.labels(), QStringList{"Paste"});
        QVERIFY(host.editor.object->modified);
        QCOMPARE(host.editor.modificationCount, 1);
    }

    // Without a selection the whole shown frame is copied.
    void bitmapCopyOfTheWholeFrame()
    {
        Host host;
        host.editor.copy();
        QCOMPARE(host.editor.clipboardBitmapImage.boundaries, QRect(0, 0, 100, 100));
        QCOMPARE(clipboard()->image().size(), QSize(100, 100));
    }

    // The copied block is 30 x 20. A selection at least as large in both directions takes it
    // unscaled at its top-left corner; if either side is smaller, the block is stretched to the
    // selection. 40 x 10 is wide enough but too low, so the result is 40 x 10 and the proportions
    // are not kept.
    void pasteIntoASelection_data()
    {
        QTest::addColumn<QRectF>("selection");
        QTest::addColumn<QRect>("placed");
        QTest::newRow("larger: unscaled at its top-left") << QRectF(50, 50, 100, 100) << QRect(50, 50, 30, 20);
        QTest::newRow("smaller: scaled") << QRectF(50, 50, 20, 20) << QRect(50, 50, 20, 20);
        QTest::newRow("wider, less tall: scaled") << QRectF(50, 50, 40, 10) << QRect(50, 50, 40, 10);
        QTest::newRow("same size elsewhere") << QRectF(60, 5, 30, 20) << QRect(60, 5, 30, 20);
    }

    void pasteIntoASelection()
    {
        QFETCH(QRectF, selection);
        QFETCH(QRect, placed);
        Host host;
        host.select(QRectF(10, 10, 30, 20));
        host.editor.copy();
        // Clearing the key removes the original block, which would otherwise widen the area that
        // redArea() measures.
        host.bitmapKey(1)->clear();
        host.select(selection);
        host.editor.paste();
        // Smoothing may soften the scaled edges by a pixel.
        const QRect area = host.redArea(1);
        QVERIFY2(qAbs(area.left() - placed.left()) <= 1 && qAbs(area.top() - placed.top()) <= 1
                     && qAbs(area.width() - placed.width()) <= 1 && qAbs(area.height() - placed.height()) <= 1,
                 qPrintable(QStringLiteral("%1 %2 %3 x %4").arg(area.x()).arg(area.y()).arg(area.width()).arg(area.height())));
        QCOMPARE(host.tool(), MOVE);
    }

    void vectorCopyKeepsColourNumbers()
    {
        Host host;
        host.editor.setCurrentLayer(1);
        // Indices 1 and 3 carry colours 2 and 4, the numbers expected in the pasted key.
        host.vectorKey(1)->setSelected(1, true);
        host.vectorKey(1)->setSelected(3, true);
        host.editor.copy();
        QVERIFY(host.editor.clipboardVectorValid);
        // The clipboard image must not point at a document, since it can outlive the one it came
        // from; clipboardsOutliveTheirDocument() relies on this.
        QVERIFY(host.editor.clipboardVectorImage.object == nullptr);
        QVERIFY(host.vectorKey(1)->getFirstSelectedCurve() == -1);

        // A fresh key at frame 5 keeps source and target apart: the paste must add two curves
        // there and leave the five at frame 1 alone.
        static_cast<LayerVector*>(host.editor.object->getLayer(1))->addImageAtFrame(5);
        host.editor.scrubTo(5);
        host.editor.paste();
        QCOMPARE(host.colours(5), (QList<int>{2, 4}));
        // The pasted curves arrive selected and the canvas selection encloses them, so the move
        // tool can act on them at once.
        QVERIFY(host.vectorKey(5)->isSelected(0) && host.vectorKey(5)->isSelected(1));
        QVERIFY(host.canvas()->selectionActive);
        QCOMPARE(host.canvas()->getSelection(), host.vectorKey(5)->getSelectionRect());
        QVERIFY(!host.canvas()->getSelection().isEmpty());
        QCOMPARE(host.tool(), MOVE);
        QCOMPARE(host.colours(1), (QList<int>{1, 2, 3, 4, 5}));
        QVERIFY(host.editor.object->modified);
    }

    // Unlike a bitmap layer, a vector layer with nothing selected does not copy the whole frame.
    // The paste adds no curve and leaves the document unmodified, yet it still records a step and
    // switches to the move tool.
    void vectorCopyWithoutSelection()
    {
        Host host;
        host.editor.setCurrentLayer(1);
        host.editor.copy();
        host.editor.paste();
        QCOMPARE(host.colours(1), (QList<int>{1, 2, 3, 4, 5}));
        QCOMPARE(host.labels(), QStringList{"Paste"});
        QCOMPARE(host.tool(), MOVE);
        QVERIFY(!host.editor.object->modified);
    }

    // Before any copy, and on layers without drawings, paste records nothing.
    void pasteWithNothingToPaste()
    {
        Host host;
        host.editor.paste();
        host.editor.setCurrentLayer(1);
        host.editor.paste();
        // Layer 2 is the camera layer, which has no drawings: copy must leave both of the Editor's
        // clipboards unfilled.
        host.editor.setCurrentLayer(2);
        host.editor.copy();
        host.editor.paste();
        QVERIFY(host.editor.backupList.isEmpty());
        QCOMPARE(host.tool(), PENCIL);
        QVERIFY(!host.editor.clipboardVectorValid);
        QVERIFY(host.editor.clipboardBitmapImage.image == nullptr);
    }

    void foreignChanges()
    {
        // The checks follow each clipboard change without running the event loop, so they count on
        // the Editor being notified within the call that makes the change.
        Host host;
        host.select(QRectF(10, 10, 30, 20));
        host.editor.copy();

        // A text leaves the bitmap clipboard alone.
        clipboard()->setText(QStringLiteral("hello"));
        QCOMPARE(host.editor.clipboardBitmapImage.boundaries, QRect(10, 10, 30, 20));
        QCOMPARE(host.editor.clipboardBitmapImage.pixel(10, 10), red);

        // An image replaces it, at the old top-left.
        QImage green(8, 6, QImage::Format_RGB32);
        green.fill(Qt::green);
        clipboard()->setImage(green);
        QCOMPARE(host.editor.clipboardBitmapImage.boundaries, QRect(10, 10, 8, 6));
        QCOMPARE(host.editor.clipboardBitmapImage.pixel(12, 12), QColor(Qt::green).rgba());
        host.bitmapKey(1)->clear();
        host.editor.paste();
        // The 8 x 6 picture at (10, 10) covers x 10 to 17 and y 10 to 15. So (17, 15) is its last
        // pixel, and (18, 16) lies just outside and is still transparent.
        QCOMPARE(host.bitmapKey(1)->pixel(17, 15), QColor(Qt::green).rgba());
        QCOMPARE(host.bitmapKey(1)->pixel(18, 16), 0u);

        // Another Tarvik's copy carries another mark: foreign too.
        auto* data = new QMimeData();
        QImage blue(4, 4, QImage::Format_ARGB32_Premultiplied);
        blue.fill(Qt::blue);
        data->setImageData(blue);
        // The same format as the Editor's mark but with other contents: the value has to match,
        // the mere presence of a mark is not enough.
        data->setData(QStringLiteral("application/x-tarvik-own-copy"), QByteArray("another one"));
        // The clipboard takes ownership of the data, so it is not deleted here.
        clipboard()->setMimeData(data);
        QCOMPARE(host.editor.clipboardBitmapImage.boundaries, QRect(10, 10, 4, 4));
    }

    // The Editor's own copy is recognised by its mark however late the
    // notification comes.
    void ownCopyIsRecognisedLate()
    {
        Host host;
        host.select(QRectF(10, 10, 30, 20));
        host.editor.copy();
        host.editor.clipboardBitmapImage.moveTopLeft(QPoint(70, 70));
        // Called by hand to stand for a notification that arrives after copy() has returned.
        host.editor.clipboardChanged();
        QCOMPARE(host.editor.clipboardBitmapImage.boundaries, QRect(70, 70, 30, 20));
    }

    void cutLeavesTheClipboards()
    {
        Host host;
        host.select(QRectF(10, 10, 30, 20));
        host.editor.copy();
        clipboard()->setText(QStringLiteral("other"));
        // The selection overlaps one corner of the block and erases x and y from 0 to 24. Hence
        // (24, 24) is gone, while (25, 24) and (24, 25), one pixel beyond each edge, stay red.
        host.select(QRectF(0, 0, 25, 25));
        host.editor.cut();
        QVERIFY(!host.canvas()->selectionActive);
        QCOMPARE(host.bitmapKey(1)->pixel(24, 24), 0u);
        QCOMPARE(host.bitmapKey(1)->pixel(25, 24), red);
        QCOMPARE(host.bitmapKey(1)->pixel(24, 25), red);
        // Cut only deletes: the Editor's copy and the system's text are both those from before,
        // and the undo step is named as a deletion.
        QCOMPARE(host.editor.clipboardBitmapImage.boundaries, QRect(10, 10, 30, 20));
        QCOMPARE(clipboard()->text(), QStringLiteral("other"));
        QCOMPARE(host.labels(), QStringList{"DeleteSel"});
        QVERIFY(host.editor.object->modified);

        host.editor.object->modified = false;
        // The first cut ended the selection, so this one has nothing to delete and must not mark
        // the document as changed.
        host.editor.cut();
        QVERIFY(!host.editor.object->modified);
    }

    // The whole key, also beyond the canvas's visible area, and neither
    // clipboard changes.
    void bitmapKeyDuplicated()
    {
        Host host;
        // Two far pixels stretch the key's boundaries well past anything the canvas shows; a copy
        // made from the visible part would lose them.
        host.bitmapKey(1)->setPixel(-3000, -2000, red);
        host.bitmapKey(1)->setPixel(4000, 3000, red);
        clipboard()->setText(QStringLiteral("keep"));
        host.editor.duplicateKey();
        QCOMPARE(host.editor.currentFrame, 2);
        QVERIFY(host.bitmapKey(2));
        QCOMPARE(host.bitmapKey(2)->boundaries, host.bitmapKey(1)->boundaries);
        QCOMPARE(host.bitmapKey(2)->pixel(-3000, -2000), red);
        QCOMPARE(host.bitmapKey(2)->pixel(4000, 3000), red);
        QCOMPARE(host.bitmapKey(2)->pixel(10, 10), red);
        QCOMPARE(clipboard()->text(), QStringLiteral("keep"));
        // The Editor never copied in this test, so its bitmap clipboard must still be empty even
        // though the undo step is labelled as a paste.
        QVERIFY(host.editor.clipboardBitmapImage.image == nullptr);
        QCOMPARE(host.labels(), QStringList{"Paste"});
        QCOMPARE(host.tool(), MOVE);
        QVERIFY(host.editor.object->modified);

        // Undo takes the new key back to empty.
        host.editor.undo();
        QCOMPARE(host.bitmapKey(2)->pixel(10, 10), 0u);
        QCOMPARE(host.bitmapKey(1)->pixel(10, 10), red);
    }

    void vectorKeyDuplicated()
    {
        Host host;
        host.editor.setCurrentLayer(1);
        // Frame 2 is taken, so the duplicate of frame 1 has to go to frame 3, and the existing key
        // is not overwritten.
        static_cast<LayerVector*>(host.editor.object->getLayer(1))->addImageAtFrame(2);
        host.editor.duplicateKey();
        QCOMPARE(host.editor.currentFrame, 3);
        QCOMPARE(host.colours(3), (QList<int>{1, 2, 3, 4, 5}));
        // In contrast to the bitmap case, duplicating a vector key does fill the Editor's vector
        // clipboard, and it records no undo step.
        QCOMPARE(host.editor.clipboardVectorImage.curves.size(), 5);
        QVERIFY(host.editor.backupList.isEmpty());
        QVERIFY(host.editor.object->modified);
        QCOMPARE(host.editor.modificationCount, 1);
    }

    void nothingToDuplicate()
    {
        Host host;
        // The new layer gets index 3, after bitmap, vector and camera. Index 7 has no layer at
        // all, so both a layer without drawings and an invalid index are covered.
        host.editor.object->addNewSoundLayer();
        host.editor.object->modified = false;
        host.editor.setCurrentLayer(3);
        host.editor.duplicateKey();
        host.editor.setCurrentLayer(7);
        host.editor.duplicateKey();
        QCOMPARE(host.editor.currentFrame, 1);
        QVERIFY(!host.editor.object->modified);
    }

    // The clipboards belong to no document: a paste after the document they
    // came from was replaced and deleted works on the current one.
    void clipboardsOutliveTheirDocument()
    {
        Host host;
        host.select(QRectF(10, 10, 30, 20));
        host.editor.copy();
        host.editor.setCurrentLayer(1);
        host.vectorKey(1)->setSelected(4, true);
        host.editor.copy();
        QVERIFY(host.editor.clipboardBitmapImage.object == nullptr);

        // Replacing the document does not delete the old one here, so the test keeps the pointer
        // and deletes it once the Editor has moved to the new document. Any pointer to it left in
        // a clipboard would dangle from then on.
        Object* old = host.editor.object;
        host.editor.setObject(guitest::newDocument());
        host.editor.resetUI();
        delete old;

        host.editor.setCurrentLayer(0);
        host.editor.paste();
        QCOMPARE(host.redArea(1), QRect(10, 10, 30, 20));
        // The pasted drawing takes on the current document, while the clipboards checked at the
        // end still belong to none.
        QCOMPARE(host.bitmapKey(1)->object, host.editor.object);
        host.editor.setCurrentLayer(1);
        host.editor.paste();
        QCOMPARE(host.colours(1), QList<int>{5});
        QCOMPARE(host.vectorKey(1)->object, host.editor.object);
        QVERIFY(host.editor.clipboardBitmapImage.object == nullptr);
        QVERIFY(host.editor.clipboardVectorImage.object == nullptr);
    }

    // Needs a real clipboard shared with other programs (run under Xvfb with
    // TARVIK_TEST_PLATFORM=xcb); the reader is this program in its child mode.
    void anotherProgramReceivesTheCopy()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("The offscreen clipboard is private to this program.");
        Host host;
        host.select(QRectF(10, 10, 30, 20));
        host.editor.copy();
        QProcess reader;
        reader.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--read-clipboard")});
        // Waits with the event loop running: under X11 the owner of the clipboard hands over the
        // data on request, so blocking here would starve the reader. The 60 s leave room for the
        // 30 s that the reader itself may wait.
        QTRY_VERIFY_WITH_TIMEOUT(reader.state() == QProcess::NotRunning, 60000);
        QCOMPARE(QString::fromLatin1(reader.readAllStandardOutput()).trimmed(), QStringLiteral("30x20 ffff0000"));
        // The next paste here still uses the Editor's own copy, at its place.
        host.bitmapKey(1)->clear();
        host.editor.paste();
        QCOMPARE(host.redArea(1), QRect(10, 10, 30, 20));
    }
};

// The other program: prints the size and first pixel of the clipboard's image.
static int readClipboard(int argc, char* argv[])
{
    // The child needs an application object of its own before it can reach the clipboard.
    QApplication app(argc, argv);
    QImage image;
    QElapsedTimer waited;
    waited.start();
    // The picture may not be there at the first look, so it is asked for again every 50 ms, with
    // events handled in between. After 30 s without one the child prints nothing, and the
    // comparison in the parent fails on an empty text.
    while (image.isNull() && waited.elapsed() < 30000) {
        image = QApplication::clipboard()->image();
        QTest::qWait(50);
    }
    if (image.isNull())
        return 1;
    // Size, then the pixel as eight hex digits in the order alpha, red, green, blue: opaque red
    // prints as ffff0000.
    printf("%dx%d %08x\n", image.width(), image.height(), image.pixel(0, 0));
    return 0;
}

int main(int argc, char* argv[])
{
    // Written out instead of using TARVIK_GUI_TEST_MAIN because of the child mode. The choice
    // comes before the QApplication below, since readClipboard() creates its own and a process may
    // have just one.
    if (argc == 2 && qstrcmp(argv[1], "--read-clipboard") == 0)
        return readClipboard(argc, argv);
    QApplication app(argc, argv);
    Q_INIT_RESOURCE(tarvik);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestClipboard test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_clipboard.moc"
