/*
 * Tests Object as the owner of an ordered list of layers: creating, numbering, moving and deleting
 * them, relaying their key signals, tracking whether the document was modified, and going to XML
 * and back. Many cases start from defaultInitialisation, which gives a bitmap, a vector and a
 * camera layer at indexes 0 to 2 with ids 1 to 3, and then compare the lists built by layerIds and
 * layerTypes. The round trip also uses the helpers that save and open a document with its data
 * folder.
 */
#include <QtTest>

#include <QInputDialog>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "beziercurve.h"
#include "bitmapimage.h"
#include "camera.h"
#include "camerapropertiesdialog.h"
#include "documentfixture.h"
#include "layerbitmap.h"
#include "layercamera.h"
#include "layersound.h"
#include "layervector.h"
#include "object.h"
#include "vectorimage.h"

namespace {

QList<int> layerIds(const Object& o)
{
    // Listed from index 0, the bottom layer, upwards, so one comparison checks the ids and the
    // order together.
    QList<int> ids;
    for (int i = 0; i < o.getLayerCount(); ++i)
        ids.append(o.getLayer(i)->id);
    return ids;
}

QList<int> layerTypes(const Object& o)
{
    QList<int> types;
    for (int i = 0; i < o.getLayerCount(); ++i)
        types.append(o.getLayer(i)->type);
    return types;
}

QDomElement parseElement(QDomDocument& doc, const QString& xml)
{
    // Text that does not parse gives a null element, which loadDomElement answers with false, so a
    // slip in a test's XML shows up as a failed load.
    if (!doc.setContent(xml))
        return QDomElement();
    return doc.documentElement();
}

}

class TestObject : public QObject
{
    Q_OBJECT

private slots:
    void defaultInitialisation()
    {
        Object o;
        o.defaultInitialisation();
        QCOMPARE(layerTypes(o), QList<int>({Layer::BITMAP, Layer::VECTOR, Layer::CAMERA}));
        QCOMPARE(layerIds(o), QList<int>({1, 2, 3}));
        for (int i = 0; i < 3; ++i) {
            // The camera layer is an image layer too, so one cast serves all three.
            auto* layer = static_cast<LayerImage*>(o.getLayer(i));
            QCOMPARE(layer->framePositions, QList<int>({1}));
            QVERIFY(layer->visible);
        }
        QCOMPARE(o.getColourCount(), 24);
        QCOMPARE(o.getColour(0).name, QString("Black"));
        // defaultInitialisation leaves the document unmodified, although adding the same layers
        // one by one would mark it.
        QVERIFY(!o.modified);

        QDomDocument doc;
        const QDomElement element = o.createDomElement(doc);
        QCOMPARE(element.tagName(), QString("object"));
        QVERIFY(element.attributes().isEmpty());
        // The three children are the layers, so the 24 colours are not part of this element. Type
        // 5 is the camera, the topmost layer.
        QCOMPARE(element.childNodes().size(), 3);
        QCOMPARE(element.childNodes().at(2).toElement().attribute("type"), QString("5"));
    }

    void getLayerOutOfRange()
    {
        Object o;
        QCOMPARE(o.getLayer(0), nullptr);
        o.defaultInitialisation();
        // With three layers the valid indexes are 0 to 2. The ones just outside, -1 and 3, give a
        // null pointer rather than the nearest layer.
        QCOMPARE(o.getLayer(-1), nullptr);
        QCOMPARE(o.getLayer(3), nullptr);
        QVERIFY(o.getLayer(2) != nullptr);
    }

    void layerIdsFollowTheLargest()
    {
        Object o;
        QCOMPARE(o.getMaxID(), 0);
        o.addNewSoundLayer();
        QCOMPARE(o.getLayer(0)->id, 1);
        // The next id is the largest one present plus one, not the layer count plus one: after 9
        // comes 10.
        o.getLayer(0)->id = 9;
        o.addNewCameraLayer();
        QCOMPARE(o.getLayer(1)->id, 10);

        Object d;
        d.defaultInitialisation();
        d.addNewSoundLayer();
        QCOMPARE(d.getLayer(3)->id, 4);
        // Deleting the layer with id 4 brings the largest id back to 3, so the next layer gets 4
        // again. An id tells the present layers apart, but may come back after a deletion.
        d.deleteLayer(3);
        d.addNewVectorLayer();
        QCOMPARE(d.getLayer(3)->id, 4);
        QCOMPARE(d.getLayer(3)->type, int(Layer::VECTOR));
    }

    // Ids near the int limit would overflow when the next id is made.
    void hugeLayerIdsFromFile()
    {
        Object o;
        QDomDocument doc;
        // 2147483647 is the largest 32-bit int. The two layers that carry it are given the new ids
        // 1 and 2, while the 7 is kept, so the sound layer added afterwards gets 8.
        QVERIFY(o.loadDomElement(parseElement(doc, "<object>"
                                                   "<layer type=\"1\" id=\"2147483647\"/>"
                                                   "<layer type=\"2\" id=\"2147483647\"/>"
                                                   "<layer type=\"1\" id=\"7\"/>"
                                                   "</object>"),
                                 QString()));
        o.addNewSoundLayer();
        const QList<int> ids = layerIds(o);
        QCOMPARE(ids, QList<int>({1, 2, 7, 8}));
    }

    // The target counts positions before the layer is taken out, and the layer goes in front of
    // the one now at that position. Moving 0 to 2 puts layer 1 between 2 and 3, giving 2, 1, 3,
    // while moving 1 to 2 changes nothing. A target equal to the count means the top.
    void moveLayer_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<QList<int>>("ids");
        QTest::newRow("bottom to top") << 0 << 3 << QList<int>({2, 3, 1});
        QTest::newRow("top to bottom") << 2 << 0 << QList<int>({3, 1, 2});
        QTest::newRow("one down") << 1 << 0 << QList<int>({2, 1, 3});
        QTest::newRow("one up") << 0 << 2 << QList<int>({2, 1, 3});
        QTest::newRow("same") << 1 << 1 << QList<int>({1, 2, 3});
        QTest::newRow("before the next") << 1 << 2 << QList<int>({1, 2, 3});
        // A source must be 0 to 2 and a target 0 to 3. Outside these ranges the order stays as it
        // was.
        QTest::newRow("from -1") << -1 << 0 << QList<int>({1, 2, 3});
        QTest::newRow("from count") << 3 << 0 << QList<int>({1, 2, 3});
        QTest::newRow("to past count") << 0 << 4 << QList<int>({1, 2, 3});
        QTest::newRow("to -1") << 2 << -1 << QList<int>({1, 2, 3});
    }

    void moveLayer()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(QList<int>, ids);
        Object o;
        o.defaultInitialisation();
        o.moveLayer(from, to);
        QCOMPARE(layerIds(o), ids);
        // The flag is expected exactly in the rows whose order changes, so a move that is refused
        // or has no effect must leave it false.
        QCOMPARE(o.modified, ids != QList<int>({1, 2, 3}));
    }

    void deleteLayer()
    {
        Object o;
        o.defaultInitialisation();
        o.deleteLayer(-1);
        o.deleteLayer(3);
        QCOMPARE(o.getLayerCount(), 3);
        QVERIFY(!o.modified);

        // QPointer turns null when its object is destroyed, so this shows that deleteLayer
        // destroys the layer at once instead of only taking it off the list.
        QPointer<Layer> vector = o.getLayer(1);
        QSignalSpy removed(&o, &Object::imageRemoved);
        // imageAdded exists with one and with two arguments, so qOverload has to say which is
        // meant.
        QSignalSpy added(&o, qOverload<int>(&Object::imageAdded));
        o.deleteLayer(1);
        QVERIFY(vector.isNull());
        QCOMPARE(layerIds(o), QList<int>({1, 3}));
        QVERIFY(o.modified);
        // The deleted layer had a key at frame 1, yet its going is not announced as a removed key.
        QCOMPARE(removed.count() + added.count(), 0);
    }

    void destructorDeletesLayers()
    {
        QList<QPointer<Layer>> layers;
        {
            // The inner block ends the document's life before the pointers to its layers are
            // looked at.
            Object o;
            o.defaultInitialisation();
            o.addNewSoundLayer();
            for (int i = 0; i < o.getLayerCount(); ++i)
                layers.append(o.getLayer(i));
        }
        for (const QPointer<Layer>& layer : layers)
            QVERIFY(layer.isNull());
    }

    void addingLayersMarksModified_data()
    {
        QTest::addColumn<int>("type");
        // These are the layer types. 5, the camera, has no case of its own in the switch below and
        // takes the default branch.
        for (int type : {1, 2, 4, 5})
            QTest::newRow(qPrintable(QString::number(type))) << type;
    }

    void addingLayersMarksModified()
    {
        QFETCH(int, type);
        Object o;
        switch (type) {
        case Layer::BITMAP: o.addNewBitmapLayer(); break;
        case Layer::VECTOR: o.addNewVectorLayer(); break;
        case Layer::SOUND: o.addNewSoundLayer(); break;
        default: o.addNewCameraLayer(); break;
        }
        QCOMPARE(o.getLayer(0)->type, type);
        QCOMPARE(o.getLayer(0)->object, &o);
        QVERIFY(o.modified);
    }

    // Renaming or hiding a layer is an edit; a dialog left unchanged is not.
    void layerEditsMarkModified_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("hide");
        QTest::addColumn<bool>("changes");
        // The hide rows leave the name empty, as it is used only when a dialog is answered.
        QTest::newRow("hide bitmap") << 0 << QString() << true << true;
        QTest::newRow("hide camera") << 2 << QString() << true << true;
        QTest::newRow("rename vector") << 1 << "Ink" << false << true;
        // This is the name the vector layer already has, so accepting the dialog with it must not
        // count as an edit.
        QTest::newRow("same name") << 1 << "Vector Layer" << false << false;
        QTest::newRow("rename camera") << 2 << "Main" << false << true;
        QTest::newRow("camera unchanged") << 2 << "Camera Layer" << false << false;
    }

    void layerEditsMarkModified()
    {
        QFETCH(int, index);
        QFETCH(QString, name);
        QFETCH(bool, hide);
        QFETCH(bool, changes);
        Object o;
        o.defaultInitialisation();
        Layer* layer = o.getLayer(index);
        if (hide) {
            layer->switchVisibility();
            QVERIFY(!layer->visible);
        } else {
            // editProperties opens a modal dialog and returns only when it closes, so the answer
            // has to be queued beforehand: the timer fires inside the dialog's own event loop. The
            // camera layer shows its own dialog and the vector layer a QInputDialog. If neither
            // cast matched, nothing would close the dialog and the test would hang.
            QTimer::singleShot(0, [name] {
                QWidget* modal = QApplication::activeModalWidget();
                if (auto* input = qobject_cast<QInputDialog*>(modal)) {
                    input->setTextValue(name);
                    input->accept();
                } else if (auto* camera = qobject_cast<CameraPropertiesDialog*>(modal)) {
                    camera->setName(name);
                    camera->accept();
                }
            });
            layer->editProperties();
            QCOMPARE(layer->name, name);
        }
        QCOMPARE(o.modified, changes);
    }

    // Added keys are relayed as they are; a removed key is announced only when
    // no bitmap or vector layer keeps a key at that frame.
    void keySignals()
    {
        Object o;
        o.defaultInitialisation();
        o.addNewSoundLayer();
        auto* bitmap = static_cast<LayerBitmap*>(o.getLayer(0));
        auto* vector = static_cast<LayerVector*>(o.getLayer(1));
        auto* camera = static_cast<LayerCamera*>(o.getLayer(2));
        auto* sound = static_cast<LayerSound*>(o.getLayer(3));
        QSignalSpy added(&o, qOverload<int>(&Object::imageAdded));
        QSignalSpy cameraAdded(&o, qOverload<int, int>(&Object::imageAdded));
        QSignalSpy removed(&o, &Object::imageRemoved);

        bitmap->addImageAtFrame(5);
        vector->addImageAtFrame(5);
        camera->addImageAtFrame(5);
        sound->addImageAtFrame(5);
        // Four keys were added, but the one-argument signal came only twice. The camera's key is
        // reported through the two-argument form, here with 1 and 5.
        QCOMPARE(added.count(), 2);
        QCOMPARE(added.at(0).at(0).toInt(), 5);
        QCOMPARE(cameraAdded.count(), 1);
        QCOMPARE(cameraAdded.at(0).at(0).toInt(), 1);
        QCOMPARE(cameraAdded.at(0).at(1).toInt(), 5);

        bitmap->removeImageAtFrame(5);
        // The vector layer still has a key at frame 5, so nothing is announced until that one goes
        // too.
        QCOMPARE(removed.count(), 0);
        vector->removeImageAtFrame(5);
        QCOMPARE(removed.count(), 1);
        QCOMPARE(removed.at(0).at(0).toInt(), 5);
        sound->removeImageAtFrame(5);
        camera->removeImageAtFrame(5);
        // The sound and the camera removal together bring just one more announcement.
        QCOMPARE(removed.count(), 2);
        QCOMPARE(added.count(), 2);
    }

    void loadDomElementResults()
    {
        Object o;
        QVERIFY(!o.loadDomElement(QDomElement(), QString()));
        QDomDocument doc;
        // Children that are an image and plain text make the load fail. A layer of type 3, which
        // is none of the known types, is skipped instead: the load succeeds with no layers.
        QVERIFY(!o.loadDomElement(parseElement(doc, "<object><image/>text</object>"), QString()));
        // ignoreMessage does more than keep the output quiet: the test fails if the message never
        // comes, so the wording and the count are checked as well.
        QTest::ignoreMessage(QtDebugMsg, "  Load object finish.  Layer Count=0");
        QVERIFY(o.loadDomElement(parseElement(doc, "<object><layer type=\"3\"/></object>"), QString()));
        QCOMPARE(o.getLayerCount(), 0);
        QVERIFY(!o.modified);
    }

    void createDomElementDiagnostics()
    {
        Object o;
        o.addNewSoundLayer();
        o.addNewCameraLayer();
        // The messages have to be announced before the call that prints them. Two layers give one
        // append line each, numbered from 0.
        QTest::ignoreMessage(QtDebugMsg, "  Create Object Node!");
        QTest::ignoreMessage(QtDebugMsg, "  Total LayerCount = 2");
        QTest::ignoreMessage(QtDebugMsg, "  Append Layer 0");
        QTest::ignoreMessage(QtDebugMsg, "  Append Layer 1");
        QDomDocument doc;
        o.createDomElement(doc);
    }

    // A whole document with every layer kind through its XML and data folder.
    void documentRoundTrip()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("scene.tvk");
        const QString wav = dir.filePath("voice.wav");
        QVERIFY(documentfixture::writeTone(wav, 300));

        Object o;
        o.defaultInitialisation();
        o.addNewSoundLayer();
        o.addNewBitmapLayer();
        auto* bitmap = static_cast<LayerBitmap*>(o.getLayer(0));
        bitmap->addImageAtFrame(4);
        // The pixel lies left of the origin, so the bitmap's position has to survive the trip as
        // well as its content: the top left corner is expected at (-3, 7) again.
        bitmap->getBitmapImageAtFrame(4)->setPixel(-3, 7, qRgba(10, 20, 30, 255));
        auto* vector = static_cast<LayerVector*>(o.getLayer(1));
        BezierCurve curve(QList<QPointF>{QPointF(1, 2), QPointF(30, 40), QPointF(50, 10)});
        curve.setColourNumber(5);
        vector->getVectorImageAtFrame(1)->curves.append(curve);
        vector->name = "Ink";
        auto* camera = static_cast<LayerCamera*>(o.getLayer(2));
        camera->loadImageAtFrame(9, QTransform::fromTranslate(100, -20));
        camera->visible = false;
        static_cast<LayerSound*>(o.getLayer(3))->loadSoundAtFrame(wav, 3);
        // An id that does not follow on from the others shows that ids are read from the file
        // rather than counted anew.
        o.getLayer(4)->id = 12;
        o.renameColour(2, "Wine");

        QVERIFY(documentfixture::saveDocument(o, path));
        std::unique_ptr<Object> read = documentfixture::openDocument(path);
        QVERIFY(read);
        QVERIFY(!read->modified);
        QCOMPARE(layerTypes(*read), layerTypes(o));
        QCOMPARE(layerIds(*read), QList<int>({1, 2, 3, 4, 12}));
        for (int i = 0; i < o.getLayerCount(); ++i) {
            QCOMPARE(read->getLayer(i)->name, o.getLayer(i)->name);
            QCOMPARE(read->getLayer(i)->visible, o.getLayer(i)->visible);
            QCOMPARE(static_cast<LayerImage*>(read->getLayer(i))->framePositions,
                     static_cast<LayerImage*>(o.getLayer(i))->framePositions);
        }
        QCOMPARE(read->palette, o.palette);

        auto* readBitmap = static_cast<LayerBitmap*>(read->getLayer(0));
        QCOMPARE(readBitmap->getBitmapImageAtFrame(4)->topLeft(), QPoint(-3, 7));
        QCOMPARE(qAlpha(readBitmap->getBitmapImageAtFrame(4)->pixel(-3, 7)), 255);
        const VectorImage* readVector = static_cast<LayerVector*>(read->getLayer(1))->getVectorImageAtFrame(1);
        QCOMPARE(readVector->curves.size(), 1);
        QCOMPARE(readVector->curves.at(0).getColourNumber(), 5);
        // Vertex -1 is the starting point, so vertex 1 is the third point given above.
        QCOMPARE(readVector->curves.at(0).getVertex(1), QPointF(50, 10));
        const auto* readCamera = static_cast<LayerCamera*>(read->getLayer(2));
        QCOMPARE(readCamera->getViewAtFrame(9), QTransform::fromTranslate(100, -20));
        const auto* readSound = static_cast<LayerSound*>(read->getLayer(3));
        // The sound was loaded from beside the document. After saving it is known by its bare file
        // name and found in the document's data folder.
        QCOMPARE(readSound->frameFilenames, QList<QString>({"voice.wav"}));
        QVERIFY(readSound->soundIsNotNull(0));
        QCOMPARE(readSound->getSoundFilepathAt(0), path + ".data/voice.wav");
    }

    // Older documents hold vector frames inline, without a frame file.
    void olderInlineVectorFrames()
    {
        QDomDocument curveDoc;
        BezierCurve curve(QList<QPointF>{QPointF(0, 0), QPointF(8, 8)});
        curve.setColourNumber(2);
        QDomElement image = curveDoc.createElement("image");
        image.setAttribute("frame", 1);
        image.appendChild(curve.createDomElement(curveDoc));
        // A deep clone is needed because a DOM node has one parent: appending the same node twice
        // would only move it.
        QDomElement later = image.cloneNode(true).toElement();
        later.setAttribute("frame", 6);
        QDomElement layer = curveDoc.createElement("layer");
        layer.setAttribute("type", 2);
        layer.setAttribute("id", 7);
        layer.setAttribute("name", "old");
        layer.setAttribute("visibility", 1);
        layer.appendChild(image);
        layer.appendChild(later);
        QDomElement object = curveDoc.createElement("object");
        object.appendChild(layer);

        Object o;
        QVERIFY(o.loadDomElement(object, QString()));
        QCOMPARE(o.getLayerCount(), 1);
        auto* vector = static_cast<LayerVector*>(o.getLayer(0));
        QCOMPARE(vector->id, 7);
        QCOMPARE(vector->name, QString("old"));
        QCOMPARE(vector->framePositions, QList<int>({1, 6}));
        QCOMPARE(vector->getVectorImageAtFrame(1)->curves.size(), 1);
        QCOMPARE(vector->getVectorImageAtFrame(6)->curves.at(0).getColourNumber(), 2);
    }
};

QTEST_MAIN(TestObject)
#include "tst_object.moc"
