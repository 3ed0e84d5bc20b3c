/*
 * Checks how a camera layer keeps one view transform per key frame, blends between keys, writes
 * itself to XML and reads it back, and edits its name and size through a modal dialog. The tests
 * build an Object and a layer on the stack, drive the layer through its own calls and compare
 * frames, views and signals. A new layer starts with an identity key at frame 1, so expected lists
 * and indices count that key unless a test removes it. Dialog tests must queue their action with
 * onDialog before they call editProperties, because that call returns once the dialog has closed.
 */
#include <QtTest>

#include <QLabel>
#include <QPushButton>

#include "camera.h"
#include "camerapropertiesdialog.h"
#include "layercamera.h"
#include "object.h"

namespace {

QTransform translation(double dx, double dy = 0)
{
    return QTransform::fromTranslate(dx, dy);
}

// QCOMPARE on doubles allows a small relative error, which blended terms need. A mismatch returns
// from this helper alone, so the calling test is marked as failed but still runs its next lines.
void compareTerms(const QTransform& actual, const QTransform& expected)
{
    QCOMPARE(actual.m11(), expected.m11());
    QCOMPARE(actual.m12(), expected.m12());
    QCOMPARE(actual.m21(), expected.m21());
    QCOMPARE(actual.m22(), expected.m22());
    QCOMPARE(actual.dx(), expected.dx());
    QCOMPARE(actual.dy(), expected.dy());
}

// Runs the dialog that the layer opens, through a timer, so the test never blocks.
template <typename Action>
void onDialog(Action action)
{
    // The zero timer fires once an event loop runs, which here is the dialog's own loop. The
    // action is captured by copy because onDialog has returned by then; references inside the
    // action stay valid since the test is still waiting in editProperties.
    QTimer::singleShot(0, [action] {
        auto* dialog = qobject_cast<CameraPropertiesDialog*>(QApplication::activeModalWidget());
        if (dialog)
            action(dialog);
    });
}

// The text must match exactly, so a label with a mnemonic ampersand would not be found. The result
// is nullptr when no button matches, and callers check for that.
QPushButton* button(QDialog* dialog, const QString& text)
{
    for (QPushButton* b : dialog->findChildren<QPushButton*>())
        if (b->text() == text)
            return b;
    return nullptr;
}

} // namespace

class TestLayerCamera : public QObject
{
    Q_OBJECT

private slots:
    void newLayer()
    {
        // Locals are destroyed in reverse order, so declaring the Object first makes it outlive
        // the layer built on it. The other tests keep this order too.
        Object o;
        LayerCamera layer(&o);
        QCOMPARE(layer.type, 5);
        QCOMPARE(layer.name, QString("Camera Layer"));
        QVERIFY(layer.visible);
        QCOMPARE(layer.framePositions, QList<int>({1}));
        QCOMPARE(layer.getViewRect(), QRect(-320, -240, 640, 480));
        // With a single key, frames before it, on it and after it show the same view, negative
        // frames included.
        for (int f : {-5, 0, 1, 2, 1000})
            QVERIFY(layer.getViewAtFrame(f).isIdentity());
        QVERIFY(layer.getCameraAtIndex(0));
        QVERIFY(!layer.getCameraAtIndex(1));
        QVERIFY(!layer.getCameraAtIndex(-1));
        // A camera key has no image file of its own: its file name is empty, and saving reports
        // success whatever the folder.
        QVERIFY(layer.fileName(1, 3).isEmpty());
        QVERIFY(layer.saveImage(0, "/nowhere", 0));
        // The last remaining key cannot be removed, so the list keeps its one entry.
        layer.removeImageAtFrame(1);
        QCOMPARE(layer.framePositions.size(), 1);
    }

    // The keys are the identity at frame 1 and a shift of 100 at frame 11. Frame 6 lies (6 - 1) /
    // (11 - 1) = 0.5 of the way and gives 50; frame 2 lies 0.1 of the way and gives 10. Outside
    // the keys the nearest one holds, with no extrapolation.
    void interpolation_data()
    {
        QTest::addColumn<int>("frame");
        QTest::addColumn<double>("dx");
        QTest::newRow("first key") << 1 << 0.0;
        QTest::newRow("halfway") << 6 << 50.0;
        QTest::newRow("tenth") << 2 << 10.0;
        QTest::newRow("second key") << 11 << 100.0;
        QTest::newRow("before keys") << 0 << 0.0;
        QTest::newRow("after keys") << 20 << 100.0;
    }

    void interpolation()
    {
        QFETCH(int, frame);
        QFETCH(double, dx);
        Object o;
        LayerCamera layer(&o);
        layer.loadImageAtFrame(11, translation(100));
        compareTerms(layer.getViewAtFrame(frame), translation(dx));
    }

    void viewBeforeFirstKey()
    {
        Object o;
        LayerCamera layer(&o);
        layer.loadImageAtFrame(5, translation(7, 3));
        // Frame 1 already has the constructor's key, so this replaces its view. Once that key is
        // removed, the first key is at 5 and its view covers frame 2; a trace of the removed shift
        // of 40 would show in the comparison.
        layer.loadImageAtFrame(1, translation(40, 0));
        layer.removeImageAtFrame(1);
        compareTerms(layer.getViewAtFrame(2), translation(7, 3));
    }

    // Blending is term by term: halfway to a quarter turn is a scaled 45° turn.
    void termByTermBlend()
    {
        Object o;
        LayerCamera layer(&o);
        // Frame 2 is midway between the identity at 1 and the quarter turn at 3, so m11 goes from
        // 1 to 0.5 and m12 from 0 to 0.5. A pure 45° rotation would have terms of about 0.707
        // instead.
        layer.loadImageAtFrame(3, QTransform(0, 1, -1, 0, 0, 0));
        compareTerms(layer.getViewAtFrame(2), QTransform(0.5, 0.5, -0.5, 0.5, 0, 0));
    }

    // A key added between two others takes the blended view of its frame, here 50 at frame 6, so
    // that adding it does not change the animation. A second add on the same frame returns false
    // and emits nothing.
    void addKeepsView()
    {
        Object o;
        LayerCamera layer(&o);
        layer.loadImageAtFrame(11, translation(100));
        QSignalSpy added(&layer, QOverload<int, int>::of(&LayerImage::imageAdded));
        QVERIFY(layer.addImageAtFrame(6));
        QVERIFY(!layer.addImageAtFrame(6));
        QCOMPARE(added.count(), 1);
        // The first argument is the frame of the preceding key and the second the new frame. It is
        // easily mistaken for the list index, which is also 1 here; addBeforeFirstKey tells them
        // apart.
        QCOMPARE(added.at(0).at(0).toInt(), 1);
        QCOMPARE(added.at(0).at(1).toInt(), 6);
        QCOMPARE(layer.framePositions, QList<int>({1, 6, 11}));
        compareTerms(layer.getCameraAtIndex(1)->view, translation(50));
        compareTerms(layer.getCameraAtIndex(2)->view, translation(100));
    }

    void addBeforeFirstKey()
    {
        Object o;
        LayerCamera layer(&o);
        layer.loadImageAtFrame(5, translation(5));
        layer.loadImageAtFrame(9, translation(9));
        // Without the key at frame 1, a new key at 2 has no predecessor to blend from. It copies
        // the view of the first key, 5, and the signal carries the new frame twice, although its
        // index is 0.
        layer.removeImageAtFrame(1);
        QSignalSpy added(&layer, QOverload<int, int>::of(&LayerImage::imageAdded));
        QVERIFY(layer.addImageAtFrame(2));
        QCOMPARE(added.count(), 1);
        QCOMPARE(added.at(0).at(0).toInt(), 2);
        QCOMPARE(added.at(0).at(1).toInt(), 2);
        compareTerms(layer.getCameraAtIndex(0)->view, translation(5));
    }

    void loadImageAtFrameSignals()
    {
        Object o;
        LayerCamera layer(&o);
        QSignalSpy one(&layer, QOverload<int>::of(&LayerImage::imageAdded));
        QSignalSpy two(&layer, QOverload<int, int>::of(&LayerImage::imageAdded));
        // Loading onto an existing key replaces its view and emits just the one-argument signal.
        // Loading at 4 has to create a key first, so both overloads fire.
        layer.loadImageAtFrame(1, translation(3));
        QCOMPARE(one.count(), 1);
        QCOMPARE(two.count(), 0);
        layer.loadImageAtFrame(4, translation(4));
        QCOMPARE(one.count(), 2);
        QCOMPARE(two.count(), 1);
        compareTerms(layer.getViewAtFrame(1), translation(3));
    }

    // Cameras follow their keys through removals and timeline drags.
    void camerasFollowKeys()
    {
        Object o;
        LayerCamera layer(&o);
        // The shift equals the frame the key was created at, so a view still identifies its key
        // after the key has moved.
        for (int f : {4, 8, 12})
            layer.loadImageAtFrame(f, translation(f));
        QSignalSpy removed(&layer, &LayerImage::imageRemoved);
        layer.removeImageAtFrame(8);
        QCOMPARE(removed.count(), 1);
        QCOMPARE(layer.framePositions, QList<int>({1, 4, 12}));
        // Drag the key at 4 past the key at 12.
        QMouseEvent pressEvent(QEvent::MouseButtonPress, QPointF(), Qt::LeftButton, Qt::LeftButton,
                               Qt::NoModifier);
        // The press at 4 and the move to 14 give an offset of 10. On release the key lands on 14,
        // behind 12, and the list is sorted again; the view at index 2 must therefore still be the
        // shift of 4.
        layer.mousePress(&pressEvent, 4);
        layer.mouseMove(&pressEvent, 14);
        layer.mouseRelease(&pressEvent, 14);
        QCOMPARE(layer.framePositions, QList<int>({1, 12, 14}));
        compareTerms(layer.getCameraAtIndex(1)->view, translation(12));
        compareTerms(layer.getCameraAtIndex(2)->view, translation(4));
    }

    void roundTrip()
    {
        Object o;
        LayerCamera layer(&o);
        layer.name = "Cam";
        layer.visible = false;
        // These terms are exact binary fractions, so writing them as text and reading them back
        // can be compared without rounding doubts.
        layer.loadImageAtFrame(3, QTransform(0.5, 0.25, -0.25, 0.5, 12.5, -7.75));
        layer.loadImageAtFrame(9, translation(100, 50));
        // Removing the constructor's key leaves two keys to write. The reading layer gets its own
        // key at frame 1, which is why it ends up with three.
        layer.removeImageAtFrame(1);
        onDialog([](CameraPropertiesDialog* d) {
            d->setWidth(800);
            d->setHeight(601);
            d->accept();
        });
        layer.editProperties();

        QDomDocument doc;
        QDomElement e = layer.createDomElement(doc);
        QCOMPARE(e.tagName(), QString("layer"));
        // A camera layer writes no id attribute.
        QVERIFY(!e.hasAttribute("id"));
        QCOMPARE(e.attribute("width"), QString("800"));
        QCOMPARE(e.attribute("height"), QString("601"));
        QCOMPARE(e.attribute("type"), QString("5"));
        QCOMPARE(e.elementsByTagName("camera").count(), 2);

        Object o2;
        LayerCamera read(&o2);
        read.loadDomElement(e, QString());
        QCOMPARE(read.name, QString("Cam"));
        QVERIFY(!read.visible);
        QCOMPARE(read.type, 5);
        // Half the size is an integer division: 601 / 2 = 300, so the top is -300 and the spare
        // row falls on the lower side.
        QCOMPARE(read.getViewRect(), QRect(-400, -300, 800, 601));
        // The key at frame 1 from the constructor stays, with the identity.
        QCOMPARE(read.framePositions, QList<int>({1, 3, 9}));
        QVERIFY(read.getCameraAtIndex(0)->view.isIdentity());
        compareTerms(read.getCameraAtIndex(1)->view, QTransform(0.5, 0.25, -0.25, 0.5, 12.5, -7.75));
        compareTerms(read.getCameraAtIndex(2)->view, translation(100, 50));
    }

    void readEdgeCases()
    {
        QDomDocument doc;
        // Frames below 1 are dropped and elements with another tag are ignored, which leaves
        // frames 4 and 1. They are listed out of order to show that the result is sorted.
        doc.setContent(QStringLiteral(
            "<layer name='C' type='5' visibility='1' width='abc'>"
            "<camera frame='4' dx='1'/><camera frame='4' dx='2'/>"
            "<camera frame='0' dx='9'/><camera frame='-2' dx='9'/>"
            "<other frame='6'/><camera frame='1' m11='2' m22='2' dx='x'/>"
            "</layer>"));
        Object o;
        LayerCamera layer(&o);
        layer.loadDomElement(doc.documentElement(), QString());
        QVERIFY(layer.visible);
        // A width that is no number and a missing height read as the default size.
        QCOMPARE(layer.getViewRect(), QRect(-320, -240, 640, 480));
        QCOMPARE(layer.framePositions, QList<int>({1, 4}));
        // The element at frame 1 replaces the identity key from the constructor, and a dx that is
        // no number reads as 0.
        compareTerms(layer.getCameraAtIndex(0)->view, QTransform(2, 0, 0, 2, 0, 0));
        // Of two keys on one frame the later wins; terms that are missing read as 0.
        compareTerms(layer.getCameraAtIndex(1)->view, QTransform(0, 0, 0, 0, 2, 0));

        QDomDocument noVisibility;
        noVisibility.setContent(QStringLiteral("<layer name='C' type='5'/>"));
        LayerCamera shown(&o);
        // Hiding the layer first proves that a missing visibility attribute actively sets it to
        // shown rather than leaving the old value.
        shown.visible = false;
        shown.loadDomElement(noVisibility.documentElement(), QString());
        QVERIFY(shown.visible);
    }

    // A size from a file outside 1..16384 is damage: it would negate INT_MIN in
    // the centring and later drive export sizes. It reads as the default.
    void sizeFromFile_data()
    {
        QTest::addColumn<QString>("width");
        QTest::addColumn<QString>("height");
        QTest::addColumn<QRect>("rect");
        const QRect standard(-320, -240, 640, 480);
        QTest::newRow("INT_MIN") << "-2147483648" << "-2147483648" << standard;
        QTest::newRow("zero") << "0" << "0" << standard;
        // Width and height are checked separately: -2 falls back to 640 while the valid height 300
        // is kept, giving a top of -150.
        QTest::newRow("negative width") << "-2" << "300" << QRect(-320, -150, 640, 300);
        // 16385 is one past the limit and 2147483647 is the largest int, so both fall back.
        QTest::newRow("huge") << "16385" << "2147483647" << standard;
        QTest::newRow("beyond int") << "99999999999" << "480" << standard;
        // Both limits belong to the range. A height of 1 halves to 0, so the rectangle starts at 0
        // rather than above it.
        QTest::newRow("largest") << "16384" << "1" << QRect(-8192, 0, 16384, 1);
        QTest::newRow("odd") << "641" << "481" << QRect(-320, -240, 641, 481);
    }

    void sizeFromFile()
    {
        QFETCH(QString, width);
        QFETCH(QString, height);
        QDomDocument doc;
        QDomElement e = doc.createElement("layer");
        e.setAttribute("type", 5);
        e.setAttribute("width", width);
        e.setAttribute("height", height);
        Object o;
        LayerCamera layer(&o);
        layer.loadDomElement(e, QString());
        QTEST(layer.getViewRect(), "rect");
        // The export of a camera view maps it onto the export size without overflow.
        QVERIFY(layer.getViewRect().width() >= 1 && layer.getViewRect().height() >= 1);
    }

    void dialogBuild()
    {
        CameraPropertiesDialog dialog("Main", 640, 480);
        QVERIFY(dialog.parent() == nullptr);
        QVERIFY(dialog.windowTitle().isEmpty());
        QCOMPARE(dialog.getName(), QString("Main"));
        QCOMPARE(dialog.getWidth(), 640);
        QCOMPARE(dialog.getHeight(), 480);
        // The dialog clamps to 1..10000 instead of refusing. This upper limit is lower than the
        // 16384 accepted from a file, so the two must not be taken for one constant.
        dialog.setWidth(0);
        dialog.setHeight(20000);
        QCOMPARE(dialog.getWidth(), 1);
        QCOMPARE(dialog.getHeight(), 10000);
        QVERIFY(button(&dialog, "Ok"));
        QVERIFY(button(&dialog, "Cancel"));
        const QStringList labels = [&] {
            QStringList texts;
            for (QLabel* l : dialog.findChildren<QLabel*>())
                texts << l->text();
            return texts;
        }();
        // Comparing whole lists also fixes the number and the order of the labels.
        QCOMPARE(labels, QStringList({"Camera name:", "Camera size:"}));
    }

    void editProperties_data()
    {
        QTest::addColumn<QString>("buttonText");
        QTest::addColumn<QString>("newName");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("rect");
        QTest::newRow("ok") << "Ok" << "Wide" << "Wide" << QRect(-320, -240, 641, 481);
        // An empty name is accepted for a camera. Cancel must leave both name and size as they
        // were.
        QTest::newRow("ok with empty name") << "Ok" << "" << "" << QRect(-320, -240, 641, 481);
        QTest::newRow("cancel") << "Cancel" << "Wide" << "Camera Layer" << QRect(-320, -240, 640, 480);
    }

    // The buttons act as they go down: a press alone closes the dialog.
    void editProperties()
    {
        QFETCH(QString, buttonText);
        QFETCH(QString, newName);
        QFETCH(QString, name);
        QFETCH(QRect, rect);
        Object o;
        LayerCamera layer(&o);
        QString shownName;
        int shownWidth = 0;
        // Capturing by reference works because these locals live until editProperties returns,
        // after the dialog has closed.
        onDialog([&](CameraPropertiesDialog* d) {
            shownName = d->getName();
            shownWidth = d->getWidth();
            d->setName(newName);
            d->setWidth(641);
            d->setHeight(481);
            // Emitting pressed() sends no clicked(), so this fails if the dialog is wired to
            // clicked() instead.
            if (QPushButton* b = button(d, buttonText))
                emit b->pressed();
        });
        layer.editProperties();
        QCOMPARE(shownName, QString("Camera Layer"));
        QCOMPARE(shownWidth, 640);
        QCOMPARE(layer.name, name);
        QCOMPARE(layer.getViewRect(), rect);

        // The dialog is reused and shows the layer's current values again.
        onDialog([&](CameraPropertiesDialog* d) {
            shownName = d->getName();
            shownWidth = d->getWidth();
            d->reject();
        });
        layer.editProperties();
        QCOMPARE(shownName, name);
        QCOMPARE(shownWidth, rect.width());
    }
};

// The macro sets up the QApplication that the dialogs need. The .moc include below it is required
// because a class with Q_OBJECT is defined in a .cpp file.
QTEST_MAIN(TestLayerCamera)
#include "tst_layercamera.moc"
