/*
 * Drives an Editor on a small three-layer document and checks what its commands leave in the
 * current frame, the current layer, the frame list and the document's modified flag. Each test
 * builds its own Host, so nothing carries over between documents, but inside a test the steps
 * build on one another and their order matters. Where the modified flag is checked, it is cleared
 * after the set-up so that the command alone can account for its value. A command that asks a
 * question needs its answer queued beforehand, because the modal box holds the caller until it
 * closes.
 */
#include <QAbstractButton>
#include <QMessageBox>
#include <QtTest>

#include "editor.h"
#include "guitestutil.h"
#include "layer.h"
#include "layerbitmap.h"
#include "layerimage.h"
#include "object.h"

// Frame navigation, the key-frame list, layer and key commands of the Editor.
class TestNavigation : public QObject
{
    Q_OBJECT

    // An Editor holding a new document (bitmap 0, vector 1, camera 2).
    struct Host
    {
        // The editor member is constructed before this body runs. resetUI() leaves maxFrame at 0,
        // so a test that compares maxFrame must first run a command that recomputes it, such as
        // addKey() or updateMaxFrame().
        Host()
        {
            editor.setObject(guitest::newDocument());
            editor.resetUI();
        }
        Object* object() const { return editor.object; }
        // The cast is unchecked: index must name an existing layer whose class derives from
        // LayerImage.
        LayerImage* layer(int index) const { return static_cast<LayerImage*>(object()->getLayer(index)); }
        Editor editor{nullptr};
    };

    // Queues the answer to the next modal box, so it must be called before the command that opens
    // the box. The text, if wanted, is written while the box is up; the string behind the pointer
    // has to live until then.
    static void answerLayerQuestion(QMessageBox::StandardButton button, QString* text = nullptr)
    {
        guitest::answerModal([button, text](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            QVERIFY(box);
            if (text)
                *text = box->windowTitle() + QLatin1Char('|') + box->text();
            // The button must be one the box offers, since box->button() returns null for any
            // other.
            box->button(button)->click();
        });
    }

private slots:
    void initTestCase() { guitest::installConnectionGuard(); }
    // QtTest calls this before every test function and again for every data row, so settings
    // stored by one row can't reach the next.
    void init() { guitest::resetSettings(); }

    void scrubTo_data()
    {
        QTest::addColumn<int>("target");
        QTest::addColumn<int>("frame");
        // The lower end is clamped to frame 1, while the upper end is open: 500 stays 500 although
        // the last key is at 10.
        QTest::newRow("zero") << 0 << 1;
        QTest::newRow("negative") << -5 << 1;
        QTest::newRow("past the last key") << 500 << 500;
        QTest::newRow("a key frame") << 10 << 10;
    }

    void scrubTo()
    {
        QFETCH(int, target);
        QFETCH(int, frame);
        Host host;
        host.layer(0)->addImageAtFrame(10);
        host.editor.scrubTo(target);
        QCOMPARE(host.editor.currentFrame, frame);
    }

    void stepping()
    {
        // From frame 1 the step back is refused, two steps forward give 3 and one step back gives
        // 2.
        Host host;
        host.editor.scrubBackward();
        QCOMPARE(host.editor.currentFrame, 1);
        host.editor.scrubForward();
        host.editor.scrubForward();
        QCOMPARE(host.editor.currentFrame, 3);
        host.editor.scrubBackward();
        QCOMPARE(host.editor.currentFrame, 2);
    }

    void addKeyMovesPastOccupiedFrames()
    {
        Host host;
        for (int frame : {3, 4, 5})
            host.layer(0)->addImageAtFrame(frame);
        host.object()->modified = false;
        // Frames 3, 4 and 5 are taken, so the key asked for at 3 lands on 6, the first free frame.
        // The current frame follows the key, and maxFrame is recomputed without a separate call.
        host.editor.scrubTo(3);
        host.editor.addKey();
        QCOMPARE(host.layer(0)->framePositions, (QList<int>{1, 3, 4, 5, 6}));
        QCOMPARE(host.editor.currentFrame, 6);
        QCOMPARE(host.editor.maxFrame, 6);
        QVERIFY(host.object()->modified);

        // A free frame takes the key where it is.
        host.editor.scrubTo(2);
        host.editor.addKey();
        QCOMPARE(host.editor.currentFrame, 2);
        // The positions are now 1 to 6 in order, so the key at frame 2 has index 1. An appended
        // key would have index 5 instead.
        QCOMPARE(host.layer(0)->getIndexAtFrame(2), 1);
    }

    // Each occupied frame used to cost a level of recursion.
    void addKeyAfterALongRunOfKeys()
    {
        // Together with the key the new document has at 1, frames 1 to 10000 are occupied. The
        // search starts at 1 and has to pass every one of them before it finds 10001.
        Host host;
        for (int frame = 2; frame <= 10000; ++frame)
            host.layer(0)->addImageAtFrame(frame);
        host.editor.scrubTo(1);
        host.editor.addKey();
        QCOMPARE(host.editor.currentFrame, 10001);
        QCOMPARE(host.layer(0)->getMaxFrame(), 10001);
        QCOMPARE(host.editor.maxFrame, 10001);
    }

    void addKeyOnLayersWithoutDrawings()
    {
        Host host;
        // The new sound layer becomes current at index 3, so addKey() is aimed at it without a
        // call to setCurrentLayer().
        host.editor.newSoundLayer();
        host.object()->modified = false;
        host.editor.scrubTo(4);
        host.editor.addKey();
        QCOMPARE(host.editor.currentFrame, 4);
        QCOMPARE(host.layer(3)->framePositions.size(), 0);
        QVERIFY(!host.object()->modified);

        // The frame is still 4 from the scrub above. The camera layer already has a key at 1,
        // which gives the new one index 1.
        host.editor.setCurrentLayer(2);
        host.editor.addKey();
        QCOMPARE(host.layer(2)->getIndexAtFrame(4), 1);
    }

    void removeKey()
    {
        Host host;
        host.layer(0)->addImageAtFrame(5);
        host.object()->modified = false;

        // Frame 1 holds the layer's first key, which goes; the frame stays.
        host.editor.scrubTo(1);
        // Removing a key also steps one frame back. At frame 1 there is nowhere to go, so the
        // current frame doesn't change here, unlike in the two cases below.
        host.editor.removeKey();
        QCOMPARE(host.layer(0)->framePositions, QList<int>{5});
        QCOMPARE(host.editor.currentFrame, 1);
        QVERIFY(host.object()->modified);

        // The last key of a layer stays, and nothing is marked.
        host.object()->modified = false;
        host.editor.scrubTo(5);
        // The step back happens even though the key is kept: the frame goes from 5 to 4 while the
        // document stays unmodified.
        host.editor.removeKey();
        QCOMPARE(host.layer(0)->framePositions, QList<int>{5});
        QCOMPARE(host.editor.currentFrame, 4);
        QVERIFY(!host.object()->modified);

        // A sound layer removes nothing but still steps back.
        host.editor.newSoundLayer();
        host.object()->modified = false;
        host.editor.scrubTo(7);
        host.editor.removeKey();
        QCOMPARE(host.editor.currentFrame, 6);
        QVERIFY(!host.object()->modified);
    }

    void keyFrameList()
    {
        Host host;
        Editor& editor = host.editor;
        // The list starts with the 1 of the new document. Entries are inserted in order whatever
        // the order of the calls, so 5 then 3 gives 1, 3, 5.
        editor.addFrame(5);
        editor.addFrame(3);
        QCOMPARE(editor.frameList, (QList<int>{1, 3, 5}));
        // The lookup gives the nearest entry at or before the frame: 4 falls back to 3, 5 finds
        // itself, and 500 falls back to the last entry.
        QCOMPARE(editor.getLastFrameAtFrame(4), 3);
        QCOMPARE(editor.getLastFrameAtFrame(5), 5);
        QCOMPARE(editor.getLastFrameAtFrame(500), 5);
        QCOMPARE(editor.getLastIndexAtFrame(0), -1);

        // A frame may be listed more than once, as several layers can have a key there. With 1, 3,
        // 3, 5 the index for frame 4 is 1, the first of the equal entries, and removing 3 takes
        // away one entry.
        editor.addFrame(3);
        QCOMPARE(editor.frameList, (QList<int>{1, 3, 3, 5}));
        QCOMPARE(editor.getLastIndexAtFrame(4), 1);
        editor.removeFrame(3);
        QCOMPARE(editor.frameList, (QList<int>{1, 3, 5}));
        // Removing a frame that isn't listed leaves the list as it was.
        editor.removeFrame(0);
        QCOMPARE(editor.frameList, (QList<int>{1, 3, 5}));

        // The two-argument form adds every frame from the first to the second, both included: 2, 3
        // and 4 join 1, 3, 5. A reversed range adds nothing, so the size stays 6.
        editor.addFrame(2, 4);
        QCOMPARE(editor.frameList, (QList<int>{1, 2, 3, 3, 4, 5}));
        editor.addFrame(4, 2);
        QCOMPARE(editor.frameList.size(), 6);
    }

    // Below the first entry there is no key frame to name: -1, never a read
    // outside the list.
    void keyFrameBeforeEveryEntry()
    {
        Host host;
        Editor& editor = host.editor;
        editor.addFrame(4);
        editor.removeFrame(1);
        QCOMPARE(editor.frameList, QList<int>{4});
        QCOMPARE(editor.getLastIndexAtFrame(2), -1);
        QCOMPARE(editor.getLastFrameAtFrame(2), -1);
        // With the list now empty, even a late frame has no entry to fall back to.
        editor.removeFrame(4);
        QCOMPARE(editor.getLastFrameAtFrame(9), -1);
        // The canvas asks at every refresh and must cope.
        editor.scrubTo(2);
        editor.updateFrame(2);
    }

    void keysFollowTheDocument()
    {
        Host host;
        // The layers are changed directly here, without an Editor command, so the list can only be
        // right if the editor hears of the keys from the document.
        host.layer(1)->addImageAtFrame(4);
        QCOMPARE(host.editor.frameList, (QList<int>{1, 4}));
        host.layer(0)->addImageAtFrame(4);
        QCOMPARE(host.editor.frameList, (QList<int>{1, 4, 4}));
        // The key at 4 goes from one layer only: the frame still holds a key.
        host.layer(1)->removeImageAtFrame(4);
        QCOMPARE(host.editor.frameList, (QList<int>{1, 4, 4}));
        host.layer(0)->removeImageAtFrame(4);
        QCOMPARE(host.editor.frameList, (QList<int>{1, 4}));
        // A camera key announces the run from the first key to itself.
        host.layer(2)->addImageAtFrame(3);
        QCOMPARE(host.editor.frameList, (QList<int>{1, 1, 2, 3, 4}));
    }

    void updateMaxFrame()
    {
        Host host;
        host.editor.updateMaxFrame();
        QCOMPARE(host.editor.maxFrame, 1);
        // Keys of the camera layer count towards the end as well. The layer's change alone isn't
        // relied on: updateMaxFrame() is called again before the comparison.
        host.layer(2)->addImageAtFrame(40);
        host.editor.updateMaxFrame();
        QCOMPARE(host.editor.maxFrame, 40);

        // A document with nothing but an empty sound layer has no key to take a maximum from, and
        // the end becomes -1 rather than 0 or 1.
        Editor empty(nullptr);
        auto* object = new Object();
        object->addNewSoundLayer();
        empty.setObject(object);
        empty.updateMaxFrame();
        QCOMPARE(empty.maxFrame, -1);
    }

    void newLayersBecomeCurrent_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("bitmap") << int(Layer::BITMAP);
        QTest::newRow("vector") << int(Layer::VECTOR);
        QTest::newRow("sound") << int(Layer::SOUND);
        QTest::newRow("camera") << int(Layer::CAMERA);
    }

    void newLayersBecomeCurrent()
    {
        QFETCH(int, kind);
        Host host;
        host.object()->modified = false;
        switch (kind) {
        case Layer::BITMAP: host.editor.newBitmapLayer(); break;
        case Layer::VECTOR: host.editor.newVectorLayer(); break;
        case Layer::SOUND: host.editor.newSoundLayer(); break;
        default: host.editor.newCameraLayer(); break;
        }
        // Three layers plus the new one make four, so the new layer is expected at index 3, on top
        // of the count.
        QCOMPARE(host.object()->getLayerCount(), 4);
        QCOMPARE(host.editor.currentLayer, 3);
        QCOMPARE(host.editor.getCurrentLayer()->type, kind);
        QVERIFY(host.object()->modified);

        // Without a document the command must return without creating one.
        Editor bare(nullptr);
        bare.newBitmapLayer();
        QVERIFY(!bare.object);
    }

    void deleteCurrentLayer()
    {
        Host host;
        host.object()->modified = false;
        QString question;
        // Cancel comes first, while the three layers are still there, to show that asking alone
        // neither deletes nor marks anything.
        answerLayerQuestion(QMessageBox::Cancel, &question);
        host.editor.deleteCurrentLayer();
        QCOMPARE(question, QStringLiteral("Warning|Are you sure you want to delete layer: Bitmap Layer ?"));
        QCOMPARE(host.object()->getLayerCount(), 3);
        QVERIFY(!host.object()->modified);

        // A middle layer: the index stays and the next layer becomes current.
        host.editor.setCurrentLayer(1);
        answerLayerQuestion(QMessageBox::Ok);
        host.editor.deleteCurrentLayer();
        QCOMPARE(host.object()->getLayerCount(), 2);
        QCOMPARE(host.editor.currentLayer, 1);
        QCOMPARE(host.editor.getCurrentLayer()->type, int(Layer::CAMERA));
        QVERIFY(host.object()->modified);

        // The last layer: the one before it becomes current.
        answerLayerQuestion(QMessageBox::Ok);
        // Two layers are left and index 1 is current, so the index has to drop to 0. Deleting the
        // remaining layer then leaves -1, meaning no current layer.
        host.editor.deleteCurrentLayer();
        QCOMPARE(host.editor.currentLayer, 0);
        answerLayerQuestion(QMessageBox::Ok);
        host.editor.deleteCurrentLayer();
        QCOMPARE(host.object()->getLayerCount(), 0);
        QCOMPARE(host.editor.currentLayer, -1);
        // No current layer: no question, nothing happens.
        host.editor.deleteCurrentLayer();
        QVERIFY(!QApplication::activeModalWidget());
    }

    void moveLayer_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<int>("current");
        QTest::addColumn<QList<int>>("types");
        // The value of "to" is a gap between rows, counted before the move. Taking row 0 to gap 3
        // closes the place it left, so it ends at index 2. Upwards nothing shifts: row 2 to gap 0
        // ends at index 0. The types 1, 2 and 5 are the bitmap, vector and camera layers.
        QTest::newRow("first to the end") << 0 << 3 << 2 << QList<int>{2, 5, 1};
        QTest::newRow("last to the start") << 2 << 0 << 0 << QList<int>{5, 1, 2};
        QTest::newRow("down one") << 1 << 0 << 0 << QList<int>{2, 1, 5};
        // Dropped on itself or just below itself: nothing moves.
        QTest::newRow("onto itself") << 1 << 1 << 1 << QList<int>{1, 2, 5};
        QTest::newRow("below itself") << 1 << 2 << 1 << QList<int>{1, 2, 5};
    }

    void moveLayer()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(int, current);
        QFETCH(QList<int>, types);
        Host host;
        host.object()->modified = false;
        // The moved layer is made current first, so the expected index shows that the selection
        // follows the layer and doesn't stay on its old row.
        host.editor.setCurrentLayer(from);
        host.editor.moveLayer(from, to);
        QCOMPARE(host.editor.currentLayer, current);
        // In these rows the index changes exactly when the layer moves, so the comparison also
        // says that a drop without effect leaves the document unmodified.
        QCOMPARE(host.object()->modified, current != from);
        QList<int> order;
        for (Layer* layer : host.object()->layers)
            order << layer->type;
        QCOMPARE(order, types);
    }

    void layerStepsStayInTheStack()
    {
        Host host;
        host.editor.previousLayer();
        QCOMPARE(host.editor.currentLayer, 0);
        // Three steps from index 0 with three layers: the last one is refused at index 2.
        host.editor.nextLayer();
        host.editor.nextLayer();
        host.editor.nextLayer();
        QCOMPARE(host.editor.currentLayer, 2);
        host.editor.previousLayer();
        QCOMPARE(host.editor.currentLayer, 1);
        // Unchecked: a row below the last layer names no layer.
        host.editor.setCurrentLayer(9);
        QVERIFY(!host.editor.getCurrentLayer());
    }

    void visibility()
    {
        Host host;
        host.object()->modified = false;
        host.editor.switchVisibilityOfLayer(1);
        QVERIFY(!host.object()->getLayer(1)->visible);
        QVERIFY(host.object()->modified);
        // An index without a layer is ignored. The calls around it toggle layer 1 off and on
        // again, which would come out wrong if this one touched it.
        host.editor.switchVisibilityOfLayer(7);
        host.editor.switchVisibilityOfLayer(1);
        QVERIFY(host.object()->getLayer(1)->visible);
    }
};

TARVIK_GUI_TEST_MAIN(TestNavigation)
#include "tst_navigation.moc"
