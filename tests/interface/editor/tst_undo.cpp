/*
 * Draws on keys, steps back and forward through the Editor's undo list, and compares pixels,
 * curves and list positions. backup() stores a key as it is before a change, so it must run before
 * the drawing. undo() puts a record back and lowers backupIndex, and redo() goes the other way.
 * The first undo after a stroke also appends a "NoOp" record of the present state for redo to
 * return to, so the list length and backupIndex have to be read together.
 */
#include <QAbstractButton>
#include <QMessageBox>
#include <QSignalSpy>
#include <QtTest>

#include "backupbitmapelement.h"
#include "backupelement.h"
#include "beziercurve.h"
#include "bitmapimage.h"
#include "editor.h"
#include "guitestutil.h"
#include "layerbitmap.h"
#include "layervector.h"
#include "object.h"
#include "scribblearea.h"
#include "vectorimage.h"

// Undo and redo of whole keys, the record cap, and the modification count.
class TestUndo : public QObject
{
    Q_OBJECT

    struct Host
    {
        Host()
        {
            editor.setObject(guitest::newDocument());
            editor.resetUI();
        }
        // The casts here rely on the layer order of the new document: bitmap at 0, vector at 1,
        // camera at 2.
        LayerBitmap* bitmap() const { return static_cast<LayerBitmap*>(editor.object->getLayer(0)); }
        LayerVector* vector() const { return static_cast<LayerVector*>(editor.object->getLayer(1)); }
        // The pixel at the origin of the bitmap key at `keyFrame`.
        QRgb pixel(int keyFrame) const { return bitmap()->getBitmapImageAtFrame(keyFrame)->pixel(0, 0); }

        // What a tool does: record, change the key shown now, report it.
        void drawBitmap(QRgb colour)
        {
            editor.backup(QStringLiteral("Pencil"));
            // Takes the key shown at the current frame, which may start earlier: at frame 5 with a
            // single key at 1, it is key 1 that changes.
            bitmap()->getLastBitmapImageAtFrame(editor.currentFrame, 0)->setPixel(0, 0, colour);
            // Tells the Editor which layer and frame changed. A later backup for another key uses
            // this to record the key changed last.
            editor.getScribbleArea()->setModified(editor.currentLayer, editor.currentFrame);
        }
        void drawVector()
        {
            editor.backup(QStringLiteral("Pen"));
            BezierCurve curve(QList<QPointF>{QPointF(0, 0), QPointF(30, 10), QPointF(60, 0)});
            vector()->getLastVectorImageAtFrame(editor.currentFrame, 0)->addCurve(curve, 1.0);
            editor.getScribbleArea()->setModified(editor.currentLayer, editor.currentFrame);
        }
        // Oldest record first, in the order of backupList.
        QStringList labels() const
        {
            QStringList list;
            for (const BackupElement* element : editor.backupList)
                list << element->undoText;
            return list;
        }

        Editor editor{nullptr};
    };

    // QRgb is laid out as alpha, red, green, blue. Both colours are opaque, so neither can be
    // confused with the 0 of an untouched pixel.
    static constexpr QRgb red = 0xffff0000;
    static constexpr QRgb blue = 0xff0000ff;

private slots:
    void initTestCase() { guitest::installConnectionGuard(); }
    void init() { guitest::resetSettings(); }

    void twentyRecordsAtMost()
    {
        Host host;
        for (int i = 0; i < 25; ++i)
            host.editor.backup(0, 1, QStringLiteral("step %1").arg(i));
        // Of steps 0 to 24 the five oldest are dropped, which leaves step 5 to step 24 and the
        // index on the last of them, 19.
        QCOMPARE(host.editor.backupList.size(), 20);
        QCOMPARE(host.editor.backupIndex, 19);
        QCOMPARE(host.labels().first(), QStringLiteral("step 5"));
        QCOMPARE(host.labels().last(), QStringLiteral("step 24"));
    }

    void nothingToRecord()
    {
        Host host;
        // Layer 2 is the camera and layer 7 does not exist. Neither yields a record, so the index
        // stays at -1, and undo and redo must cope with the empty list.
        host.editor.backup(2, 1, QStringLiteral("Camera"));
        host.editor.backup(7, 1, QStringLiteral("Missing"));
        QCOMPARE(host.editor.backupList.size(), 0);
        QCOMPARE(host.editor.backupIndex, -1);
        host.editor.undo();
        host.editor.redo();
        QCOMPARE(host.editor.backupIndex, -1);
    }

    void oneStrokeUndoneAndRedone()
    {
        Host host;
        host.drawBitmap(red);
        QCOMPARE(host.labels(), QStringList{"Pencil"});
        // Cleared so that a later true comes from the undo itself and not from the stroke.
        host.editor.object->modified = false;

        host.editor.undo();
        // Index 0 has gone to -1 while the list has grown to two: "Pencil" holds the blank key and
        // "NoOp" the red one.
        QCOMPARE(host.labels(), (QStringList{"Pencil", "NoOp"}));
        QCOMPARE(host.editor.backupIndex, -1);
        QCOMPARE(host.pixel(1), 0u);
        QVERIFY(host.editor.object->modified);

        host.editor.object->modified = false;
        host.editor.redo();
        QCOMPARE(host.editor.backupIndex, 0);
        QCOMPARE(host.pixel(1), red);
        QVERIFY(host.editor.object->modified);
        // Index 0 of two records is already the newest state, so a further redo changes nothing.
        host.editor.redo();
        QCOMPARE(host.editor.backupIndex, 0);

        host.editor.undo();
        // The "NoOp" record from the first undo is used again, not added a second time.
        QCOMPARE(host.editor.backupList.size(), 2);
        QCOMPARE(host.pixel(1), 0u);
    }

    void aNewStrokeDropsTheRedoSteps()
    {
        Host host;
        host.drawBitmap(red);
        host.drawBitmap(blue);
        host.editor.undo();
        host.editor.undo();
        QCOMPARE(host.pixel(1), 0u);
        host.drawBitmap(blue);
        // The index on the last record means there is nothing to redo, which the redo below
        // confirms.
        QCOMPARE(host.editor.backupIndex, host.editor.backupList.size() - 1);
        const int records = host.editor.backupList.size();
        host.editor.redo();
        QCOMPARE(host.editor.backupList.size(), records);
        QCOMPARE(host.pixel(1), blue);
    }

    // Drawing on another key records the key changed last as it is now, then
    // the key about to change.
    void strokesOnTwoKeys()
    {
        Host host;
        host.bitmap()->addImageAtFrame(5);
        host.editor.scrubTo(1);
        host.drawBitmap(red);
        host.editor.scrubTo(5);
        host.drawBitmap(blue);
        // The records are key 1 blank, key 1 red and key 5 blank. That is why the second undo goes
        // to frame 1 but leaves it red, and only the third clears it.
        QCOMPARE(host.editor.backupList.size(), 3);

        host.editor.undo();
        QCOMPARE(host.editor.currentFrame, 5);
        QCOMPARE(host.pixel(5), 0u);
        QCOMPARE(host.pixel(1), red);
        host.editor.undo();
        QCOMPARE(host.editor.currentFrame, 1);
        QCOMPARE(host.pixel(1), red);
        host.editor.undo();
        QCOMPARE(host.pixel(1), 0u);
        QCOMPARE(host.pixel(5), 0u);
    }

    // A record names its key, not the frame it was shown at: drawing on key 1
    // from frame 5, then adding a key at 5 and drawing there, never brings
    // key 1's picture into key 5.
    void recordsKeepTheirKey()
    {
        Host host;
        host.editor.scrubTo(5);
        host.drawBitmap(red);
        host.editor.addKey();
        QCOMPARE(host.editor.currentFrame, 5);
        host.drawBitmap(blue);
        QCOMPARE(host.pixel(5), blue);

        for (int i = 0; i < 3; ++i) {
            host.editor.undo();
            // Checked after every step, because a record applied to the wrong key could be hidden
            // by the next undo.
            QVERIFY(host.pixel(5) != red);
        }
        QCOMPARE(host.pixel(1), 0u);
        QCOMPARE(host.pixel(5), 0u);
        // Once a "NoOp" record ends the list, the newest state is at the list size minus 2: a
        // single stroke gives two records and index 0.
        while (host.editor.backupIndex < host.editor.backupList.size() - 2)
            host.editor.redo();
        QCOMPARE(host.pixel(1), red);
        QCOMPARE(host.pixel(5), blue);
    }

    void recordsFollowAMovedLayer()
    {
        Host host;
        host.drawBitmap(red);
        // The target counts positions before the layer is taken out, so moving 0 to 3 puts it at
        // 2. The undo must still find the layer there, although it was recorded at 0.
        host.editor.moveLayer(0, 3);
        QCOMPARE(host.editor.object->getLayer(2)->type, int(Layer::BITMAP));
        host.editor.undo();
        auto* bitmap = static_cast<LayerBitmap*>(host.editor.object->getLayer(2));
        QCOMPARE(bitmap->getBitmapImageAtFrame(1)->pixel(0, 0), 0u);
    }

    // Records of a deleted layer or key are passed over; older records still apply.
    void recordsOfGoneLayersAndKeysAreSkipped()
    {
        Host host;
        host.drawBitmap(red);
        host.editor.setCurrentLayer(1);
        host.drawVector();
        // The blank bitmap key, the same key in red because the next change is on another layer,
        // and the empty vector key.
        QCOMPARE(host.editor.backupList.size(), 3);

        // Set up before the deletion, because the message box blocks until it is answered.
        guitest::answerModal([](QWidget* modal) {
            qobject_cast<QMessageBox*>(modal)->button(QMessageBox::Ok)->click();
        });
        host.editor.deleteCurrentLayer();
        QCOMPARE(host.editor.object->getLayer(1)->type, int(Layer::CAMERA));

        // Passes over the vector record and applies the one with the red key, so nothing seems to
        // change. The next undo applies the blank key, and two steps use up three records.
        host.editor.undo();
        QCOMPARE(host.pixel(1), red);
        host.editor.undo();
        QCOMPARE(host.pixel(1), 0u);
        QCOMPARE(host.editor.backupIndex, -1);

        // A removed key: its records cannot be restored either.
        Host keys;
        keys.bitmap()->addImageAtFrame(3);
        keys.editor.scrubTo(3);
        keys.drawBitmap(red);
        keys.editor.removeKey();
        QCOMPARE(keys.bitmap()->getIndexAtFrame(3), -1);
        // Cleared so that an undo which restored anything would show in the flag.
        keys.editor.object->modified = false;
        keys.editor.undo();
        QVERIFY(!keys.editor.object->modified);
        QCOMPARE(keys.pixel(1), 0u);
    }

    void vectorStrokesRestoredAndRedone()
    {
        Host host;
        host.editor.setCurrentLayer(1);
        host.drawVector();
        // Kept across undo and redo: the record is copied into the existing image, so this pointer
        // has to stay valid and still be the layer's key at the end.
        VectorImage* key = host.vector()->getVectorImageAtFrame(1);
        QCOMPARE(key->curves.size(), 1);
        host.editor.undo();
        QCOMPARE(key->curves.size(), 0);
        host.editor.redo();
        QCOMPARE(key->curves.size(), 1);
        QCOMPARE(host.vector()->getVectorImageAtFrame(1), key);
    }

    void selectionStateTravelsWithTheRecord()
    {
        Host host;
        ScribbleArea* canvas = host.editor.getScribbleArea();
        // Set before the stroke, since the record takes the selection at the time of the backup.
        // The two rectangles differ, so one restored in place of the other would be noticed.
        canvas->setSelection(QRectF(1, 2, 3, 4), true);
        canvas->transformedSelectionRect = QRectF(5, 6, 7, 8);
        host.drawBitmap(red);
        canvas->deselectAll();
        QVERIFY(!canvas->selectionActive);
        host.editor.undo();
        QVERIFY(canvas->selectionActive);
        QCOMPARE(canvas->selectionRect, QRectF(1, 2, 3, 4));
        QCOMPARE(canvas->transformedSelectionRect, QRectF(5, 6, 7, 8));
    }

    void soundLayerRecordsOnlyTheLastKey()
    {
        Host host;
        host.drawBitmap(red);
        host.editor.newSoundLayer();
        host.editor.backup(QStringLiteral("Import"));
        // "Import" is the bitmap key as changed last, stored under the new label. The sound layer
        // adds no record of its own.
        QCOMPARE(host.labels(), (QStringList{"Pencil", "Import"}));
        QCOMPARE(host.editor.backupList.last()->layerId, host.bitmap()->id);
    }

    // The copy of a key shares its pixels until one of them is written.
    void recordsShareThePixelsOfTheKey()
    {
        Host host;
        BitmapImage* key = host.bitmap()->getBitmapImageAtFrame(1);
        *key = BitmapImage(nullptr, QRect(0, 0, 64, 64), QColor(Qt::white));
        host.editor.backup(0, 1, QStringLiteral("Pencil"));
        auto* record = static_cast<BackupBitmapElement*>(host.editor.backupList.last());
        // constBits() does not detach a QImage, so equal addresses prove shared pixels. The write
        // below makes the key take its own copy, and the record stays white.
        QCOMPARE(record->bitmapImage.image->constBits(), key->image->constBits());
        key->setPixel(0, 0, red);
        QVERIFY(record->bitmapImage.image->constBits() != key->image->constBits());
        QCOMPARE(record->bitmapImage.pixel(0, 0), QColor(Qt::white).rgba());
    }

    void autosaveRequest_data()
    {
        QTest::addColumn<bool>("autosave");
        QTest::addColumn<int>("modifications");
        QTest::addColumn<int>("requests");
        // The request comes when the count passes 20, and counting then starts again, so 21
        // modifications ask once and 42 ask twice.
        QTest::newRow("20 modifications") << true << 20 << 0;
        QTest::newRow("the 21st asks") << true << 21 << 1;
        QTest::newRow("every further 21st") << true << 42 << 2;
        QTest::newRow("off") << false << 100 << 0;
    }

    void autosaveRequest()
    {
        QFETCH(bool, autosave);
        QFETCH(int, modifications);
        QFETCH(int, requests);
        // Written before the Host is made, because its Editor reads the setting on construction.
        QSettings(QStringLiteral("Tarvik"), QStringLiteral("Tarvik"))
            .setValue(QStringLiteral("autosave"), autosave ? QStringLiteral("true") : QStringLiteral("false"));
        Host host;
        QCOMPARE(host.editor.autosaveNumber, 20);
        QSignalSpy saves(&host.editor, &Editor::needSave);
        for (int i = 0; i < modifications; ++i)
            host.editor.modification(0);
        QCOMPARE(saves.size(), requests);
        QVERIFY(host.editor.object->modified);
        QCOMPARE(host.editor.lastModifiedLayer, 0);
        QCOMPARE(host.editor.lastModifiedFrame, 1);
    }
};

TARVIK_GUI_TEST_MAIN(TestUndo)
#include "tst_undo.moc"
