/*
 * Checks the key handling that image layers share, through a small subclass with one integer per
 * key. The lists of frames, selection flags, file names, modified flags and payloads use one index
 * per key, and many tests verify that they stay in step through adding, removing, sorting and
 * dragging. A mouse gesture runs press, move, release: the press sets the clicked frame and the
 * selection, the move records an offset, and the release shifts the selected keys by it or
 * refuses. Further tests cover saving, file names, reading attributes and key elements from XML,
 * and the rename dialog.
 */
#include <QtTest>

#include <QInputDialog>
#include <QMouseEvent>

#include "layerimage.h"
#include "object.h"

// A minimal concrete layer: one integer payload per key, so that tests can see
// payloads travel with their keys.
class KeyLayer : public LayerImage
{
    Q_OBJECT

public:
    explicit KeyLayer(Object* object) : LayerImage(object) { type = BITMAP; }

    void loadDomElement(QDomElement element, QString) override { readCommonAttributes(element); }
    bool addImageAtFrame(int frame) override
    {
        // Two keys on one frame are refused before a list is touched, so a failed add leaves no
        // half-made entry.
        if (getIndexAtFrame(frame) != -1)
            return false;
        // The payload goes in before appendKey, which moves the new key to its sorted place
        // through swap(). That swap needs the payload entry to exist already.
        payload.append(frame * 10);
        appendKey(frame);
        // Emitted last, so receivers find the lists complete and sorted.
        emit imageAdded(frame);
        return true;
    }
    void removeImageAtFrame(int frame) override
    {
        // The index is -1 when the frame has no key and also when its key is the last one left.
        const int index = removableIndex(frame);
        if (index == -1)
            return;
        // The payload goes first, while the index still fits. finishRemoval then drops the shared
        // entries and emits imageRemoved, so receivers see lists of equal length.
        payload.removeAt(index);
        finishRemoval(index, frame);
    }
    bool saveImage(int index, QString, int) override
    {
        // The index is recorded before the result is decided, so failed attempts are logged as
        // well.
        saved.append(index);
        return !failing.contains(index);
    }
    void swap(int i, int j) override
    {
        // The base class swaps its own lists and this override adds the payload. Sorting works
        // through this virtual call; without it the payloads would stay behind while their keys
        // move.
        LayerImage::swap(i, j);
        payload.swapItemsAt(i, j);
    }

    using LayerImage::dataFilePath;
    using LayerImage::keyElements;
    using LayerImage::keyFileName;

    // Holds ten times the frame at which the key was added, and keeps that value when the key is
    // dragged elsewhere.
    QList<int> payload;
    QList<int> saved;
    // Key indices, not frames, for which saveImage is to report failure.
    QList<int> failing;
};

// Removes stack-allocated layers from the document before either is destroyed.
struct StackGuard
{
    Object& object;
    // A guard declared after the layers is destroyed before them. Clearing the list drops the
    // pointers without deleting what they point to; otherwise the Object would be left with
    // pointers to stack layers that are gone.
    ~StackGuard() { object.layers.clear(); }
};

namespace {

// Goes through addImageAtFrame, so the frames may come in any order and end up sorted.
KeyLayer* withKeys(KeyLayer* layer, std::initializer_list<int> frames)
{
    for (int f : frames)
        layer->addImageAtFrame(f);
    return layer;
}

void press(LayerImage& layer, int frame, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
           Qt::MouseButton button = Qt::LeftButton)
{
    QMouseEvent event(QEvent::MouseButtonPress, QPointF(0, 0), button, button, modifiers);
    layer.mousePress(&event, frame);
}

void move(LayerImage& layer, int frame)
{
    // A move event has no button that caused it; the held left button appears only in the set of
    // pressed buttons.
    QMouseEvent event(QEvent::MouseMove, QPointF(0, 0), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    layer.mouseMove(&event, frame);
}

void release(LayerImage& layer, int frame)
{
    QMouseEvent event(QEvent::MouseButtonRelease, QPointF(0, 0), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
    // Frames below 1 are passed as -1, so a drag to frame 0 ends with a release at -1.
    layer.mouseRelease(&event, frame < 1 ? -1 : frame);
}

// The result follows the key order and is therefore ascending, whatever order the keys were
// selected in.
QList<int> selectedFrames(const LayerImage& layer)
{
    QList<int> frames;
    for (int i = 0; i < layer.framePositions.size(); ++i)
        if (layer.frameSelected.at(i))
            frames.append(layer.framePositions.at(i));
    return frames;
}

// Records the key signals in the order they arrive.
struct SignalLog
{
    QStringList entries;
    // The lambdas keep a pointer to this log while the connections belong to the layer. The log
    // must therefore stay in place, and no key signal may arrive after it is destroyed.
    explicit SignalLog(LayerImage& layer)
    {
        QObject::connect(&layer, QOverload<int>::of(&LayerImage::imageAdded), &layer,
                         [this](int f) { entries << QStringLiteral("added %1").arg(f); });
        QObject::connect(&layer, &LayerImage::imageRemoved, &layer,
                         [this](int f) { entries << QStringLiteral("removed %1").arg(f); });
    }
};

} // namespace

class TestLayerImage : public QObject
{
    Q_OBJECT

private slots:
    // The keys are at 1, 5 and 9. "last" is the index of the nearest key at or before the frame,
    // and "exact" needs a key on the frame itself: frame 8 gives 1 and -1. Frames before the first
    // key give -1 for both.
    void lookups_data()
    {
        QTest::addColumn<int>("frame");
        QTest::addColumn<int>("last");
        QTest::addColumn<int>("exact");
        QTest::newRow("before first") << 0 << -1 << -1;
        QTest::newRow("negative") << -7 << -1 << -1;
        QTest::newRow("first key") << 1 << 0 << 0;
        QTest::newRow("after first") << 4 << 0 << -1;
        QTest::newRow("second key") << 5 << 1 << 1;
        QTest::newRow("after second") << 6 << 1 << -1;
        QTest::newRow("before last") << 8 << 1 << -1;
        QTest::newRow("last key") << 9 << 2 << 2;
        QTest::newRow("far after") << 100000 << 2 << -1;
    }

    void lookups()
    {
        QFETCH(int, frame);
        QFETCH(int, last);
        QFETCH(int, exact);
        Object o;
        KeyLayer layer(&o);
        withKeys(&layer, {9, 1, 5});
        QCOMPARE(layer.getLastIndexAtFrame(frame), last);
        QCOMPARE(layer.getIndexAtFrame(frame), exact);
        QCOMPARE(layer.getMaxFrame(), 9);
    }

    void emptyLayer()
    {
        Object o;
        KeyLayer layer(&o);
        QCOMPARE(layer.getMaxFrame(), -1);
        QCOMPARE(layer.getLastIndexAtFrame(5), -1);
        QCOMPARE(layer.getIndexAtFrame(5), -1);
        QCOMPARE(layer.frameClicked, -1);
        QCOMPARE(layer.frameOffset, 0);
        // Alt selects from the clicked key onwards. With no keys the lookup yields -1, which must
        // not be used as an index.
        press(layer, 3, Qt::AltModifier);
        QVERIFY(layer.frameSelected.isEmpty());
        // With no key to flag, the document must not become modified either. Saving zero keys
        // counts as success.
        layer.setModified(3, true);
        QVERIFY(!o.modified);
        QVERIFY(layer.saveImages(QDir::tempPath(), 0));
        QVERIFY(layer.saved.isEmpty());
    }

    void addKeepsListsParallel()
    {
        Object o;
        KeyLayer layer(&o);
        withKeys(&layer, {1, 5});
        // The marks are set on the key at frame 5, at index 1. Adding frame 3 pushes that key to
        // index 2, and its selection and file name must go with it.
        layer.frameSelected[1] = true;
        layer.frameFilenames[1] = "five";
        QSignalSpy added(&layer, QOverload<int>::of(&LayerImage::imageAdded));
        QVERIFY(layer.addImageAtFrame(3));
        QVERIFY(!layer.addImageAtFrame(5));
        QCOMPARE(added.count(), 1);
        QCOMPARE(added.at(0).at(0).toInt(), 3);
        QCOMPARE(layer.framePositions, QList<int>({1, 3, 5}));
        QCOMPARE(layer.payload, QList<int>({10, 30, 50}));
        QCOMPARE(layer.frameSelected, QList<bool>({false, false, true}));
        QCOMPARE(layer.frameFilenames, QStringList({"", "", "five"}));
        QCOMPARE(layer.frameModified.size(), 3);
    }

    void removeKeepsTheLastKey()
    {
        Object o;
        KeyLayer layer(&o);
        withKeys(&layer, {1, 5});
        QSignalSpy removed(&layer, &LayerImage::imageRemoved);
        // Frame 3 has no key, so nothing happens and no signal is sent. Removing 1 works, but 5 is
        // then the last key and stays, which leaves one signal in total.
        layer.removeImageAtFrame(3);
        QCOMPARE(removed.count(), 0);
        layer.removeImageAtFrame(1);
        layer.removeImageAtFrame(5);
        QCOMPARE(layer.framePositions, QList<int>({5}));
        QCOMPARE(layer.payload, QList<int>({50}));
        QCOMPARE(removed.count(), 1);
        QCOMPARE(removed.at(0).at(0).toInt(), 1);
    }

    // bubbleSort restores any order through swap(), keeping keys on equal
    // frames in their order.
    void sortMovesPayloads()
    {
        Object o;
        KeyLayer layer(&o);
        const QList<int> frames{7, 3, 9, 3, 1, 8, 2};
        // The lists are filled directly, since adding through the layer would sort them at once.
        // The payload is the original position, so the result 4, 6, 1, 3, 0, 5, 2 shows where each
        // key came from; the two keys at frame 3 keep the order 1, 3.
        for (int i = 0; i < frames.size(); ++i) {
            layer.framePositions << frames[i];
            layer.frameSelected << false;
            layer.frameFilenames << QString::number(i);
            layer.frameModified << false;
            layer.payload << i;
        }
        layer.bubbleSort();
        QCOMPARE(layer.framePositions, QList<int>({1, 2, 3, 3, 7, 8, 9}));
        QCOMPARE(layer.payload, QList<int>({4, 6, 1, 3, 0, 5, 2}));
        QCOMPARE(layer.frameFilenames, QStringList({"4", "6", "1", "3", "0", "5", "2"}));
    }

    void addInAnyOrder()
    {
        Object o;
        KeyLayer layer(&o);
        QList<int> frames;
        // 211 is prime, so the 200 products leave different remainders and no frame repeats. The
        // order is well mixed: f = 1 gives 38, f = 5 gives 186 and f = 6 wraps round to 12.
        for (int f = 1; f <= 200; ++f)
            frames << (f * 37) % 211 + 1;
        for (int f : frames)
            layer.addImageAtFrame(f);
        std::sort(frames.begin(), frames.end());
        QCOMPARE(layer.framePositions, frames);
        for (int i = 0; i < frames.size(); ++i)
            QCOMPARE(layer.payload.at(i), frames.at(i) * 10);
    }

    void pressSelection_data()
    {
        QTest::addColumn<QList<int>>("preselected");
        QTest::addColumn<int>("frame");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("button");
        QTest::addColumn<QList<int>>("expected");
        // Modifiers and buttons travel through the table as int, which needs no metatype
        // registration, and are cast back in the test.
        const int none = Qt::NoModifier;
        const int left = Qt::LeftButton;
        QTest::newRow("plain on unselected") << QList<int>{1, 3} << 5 << none << left << QList<int>{5};
        QTest::newRow("plain on selected") << QList<int>{1, 3} << 3 << none << left << QList<int>{1, 3};
        QTest::newRow("shift adds") << QList<int>{1} << 5 << int(Qt::ShiftModifier) << left
                                    << QList<int>{1, 5};
        // Shift has to be the sole modifier to extend the selection. Together with Control the
        // press acts like a plain one and selects just the clicked key.
        QTest::newRow("shift+control is not shift")
            << QList<int>{1} << 5 << int(Qt::ShiftModifier | Qt::ControlModifier) << left
            << QList<int>{5};
        QTest::newRow("right button adds") << QList<int>{1} << 5 << none << int(Qt::RightButton)
                                           << QList<int>{1, 5};
        // Alt selects the clicked key and the later ones, leaving 1 out. On a frame without a key
        // it clears the selection like a plain press.
        QTest::newRow("alt selects later keys") << QList<int>{} << 3 << int(Qt::AltModifier) << left
                                                << QList<int>{3, 5, 7};
        QTest::newRow("empty frame clears") << QList<int>{1, 3} << 4 << none << left << QList<int>{};
        QTest::newRow("alt on empty frame clears") << QList<int>{1} << 4 << int(Qt::AltModifier)
                                                   << left << QList<int>{};
    }

    void pressSelection()
    {
        QFETCH(QList<int>, preselected);
        QFETCH(int, frame);
        QFETCH(int, modifiers);
        QFETCH(int, button);
        QFETCH(QList<int>, expected);
        Object o;
        KeyLayer layer(&o);
        withKeys(&layer, {1, 3, 5, 7});
        for (int f : preselected)
            layer.frameSelected[layer.getIndexAtFrame(f)] = true;
        press(layer, frame, Qt::KeyboardModifiers(modifiers), Qt::MouseButton(button));
        QCOMPARE(selectedFrames(layer), expected);
        // The clicked frame is recorded even if no key is there.
        QCOMPARE(layer.frameClicked, frame);
    }

    void doubleClick()
    {
        Object o;
        KeyLayer layer(&o);
        withKeys(&layer, {1, 3, 5, 7});
        layer.frameSelected[0] = true;
        QMouseEvent event(QEvent::MouseButtonDblClick, QPointF(0, 0), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        // A double click on an empty frame keeps the selection, whereas a single press would clear
        // it. On a key it adds that key and the later ones, so 1 stays selected.
        layer.mouseDoubleClick(&event, 4);
        QCOMPARE(selectedFrames(layer), QList<int>({1}));
        layer.mouseDoubleClick(&event, 5);
        QCOMPARE(selectedFrames(layer), QList<int>({1, 5, 7}));
    }

    void drag_data()
    {
        QTest::addColumn<int>("target");
        QTest::addColumn<QList<int>>("frames");
        // The trailing underscore avoids Qt's "signals" macro.
        QTest::addColumn<QStringList>("signals_");
        // Keys 2 and 3 are selected and dragged from 2. Moving by 1 puts 2 onto 3, which is
        // allowed because 3 moves as well. The signals come in pairs, one removal and one addition
        // per moved key.
        QTest::newRow("by +1") << 3 << QList<int>{3, 4, 6}
                               << QStringList{"removed 2", "added 3", "removed 3", "added 4"};
        QTest::newRow("to frame 0 refused") << 0 << QList<int>{2, 3, 6} << QStringList{};
        // The offset is 5 - 2 = 3, which would put key 3 onto the unselected key 6. One collision
        // refuses the whole move, so key 2 stays too.
        QTest::newRow("onto unselected refused") << 5 << QList<int>{2, 3, 6} << QStringList{};
        // With an offset of 5 the keys land on 7 and 8, jumping over 6, so the list has to be
        // sorted again.
        QTest::newRow("past unselected") << 7 << QList<int>{6, 7, 8}
                                         << QStringList{"removed 2", "added 7", "removed 3", "added 8"};
        QTest::newRow("no move") << 2 << QList<int>{2, 3, 6} << QStringList{};
    }

    void drag()
    {
        QFETCH(int, target);
        QFETCH(QList<int>, frames);
        QFETCH(QStringList, signals_);
        Object o;
        KeyLayer layer(&o);
        withKeys(&layer, {2, 3, 6});
        press(layer, 2);
        press(layer, 3, Qt::ShiftModifier);
        // This press on a selected key keeps both selected and makes 2 the clicked frame, from
        // which the offset is measured.
        press(layer, 2);
        QCOMPARE(selectedFrames(layer), QList<int>({2, 3}));
        // The log starts after the setup, so the signals of the initial adds are not in it.
        SignalLog log(layer);
        move(layer, target);
        release(layer, target);
        QCOMPARE(layer.framePositions, frames);
        QCOMPARE(log.entries, signals_);
        // The document counts as modified exactly when keys have moved; a refused or empty drag
        // leaves it untouched.
        QCOMPARE(o.modified, !signals_.isEmpty());
        QCOMPARE(layer.frameOffset, 0);
        // Payloads and selection follow the moved keys.
        QCOMPARE(layer.payload.size(), 3);
        QCOMPARE(layer.payload.count(60), 1);
        // The unselected key still sits at frame 6 with its own payload of 60, whatever its new
        // index is.
        QCOMPARE(layer.payload.at(layer.framePositions.indexOf(6)), 60);
        QCOMPARE(selectedFrames(layer).size(), 2);
    }

    // An offset left from a drag whose release went elsewhere must not move
    // keys at the next press and release.
    void staleOffsetIsReset()
    {
        Object o;
        KeyLayer layer(&o);
        withKeys(&layer, {2, 7, 9});
        press(layer, 2);
        move(layer, 4);
        // The offset is the current frame minus the clicked one, 4 - 2 = 2, and it survives until
        // a release or the next press.
        QCOMPARE(layer.frameOffset, 2);
        // The release never reached this layer; the next gesture starts fresh.
        press(layer, 7);
        release(layer, 7);
        QCOMPARE(layer.framePositions, QList<int>({2, 7, 9}));
    }

    // A key added under the dragged keys between move and release refuses the drop.
    void releaseChecksAgain()
    {
        Object o;
        KeyLayer layer(&o);
        withKeys(&layer, {2, 9});
        press(layer, 2);
        move(layer, 4);
        QCOMPARE(layer.frameOffset, 2);
        // The move to 4 was free when it was made, but 2 + 2 = 4 is now taken. The release has to
        // test the target again, or two keys would share a frame. The offset is cleared even
        // though the drop is refused.
        layer.addImageAtFrame(4);
        SignalLog log(layer);
        release(layer, 4);
        QCOMPARE(layer.framePositions, QList<int>({2, 4, 9}));
        QVERIFY(log.entries.isEmpty());
        QCOMPARE(layer.frameOffset, 0);
    }

    void setModifiedFlagsShownKey()
    {
        Object o;
        KeyLayer layer(&o);
        withKeys(&layer, {2, 6});
        // Frame 1 lies before the first key, so no key is shown there and nothing is flagged.
        layer.setModified(1, true);
        QVERIFY(!o.modified);
        // Frame 5 shows the key at 2, so the flag lands on index 0 and not on the nearer key at 6.
        layer.setModified(5, true);
        QCOMPARE(layer.frameModified, QList<bool>({true, false}));
        QVERIFY(o.modified);
        // Reset by hand so that the next check stands on its own: clearing a key's flag marks the
        // document as modified as well.
        o.modified = false;
        layer.setModified(2, false);
        QCOMPARE(layer.frameModified, QList<bool>({false, false}));
        QVERIFY(o.modified);
    }

    void saveImagesReportsFailure()
    {
        Object o;
        KeyLayer layer(&o);
        withKeys(&layer, {1, 2, 3});
        QVERIFY(layer.saveImages("/nowhere", 4));
        QCOMPARE(layer.saved, QList<int>({0, 1, 2}));
        layer.saved.clear();
        // The failure at index 1 does not stop the loop. Key 2 is still attempted, so one bad file
        // does not cost the later ones, and the overall result is false.
        layer.failing = {1};
        QVERIFY(!layer.saveImages("/nowhere", 4));
        QCOMPARE(layer.saved, QList<int>({0, 1, 2}));
    }

    // The id comes first in the name although the frame is the first argument. Both are padded
    // with zeros to three digits, and longer numbers are kept whole rather than cut.
    void fileNames_data()
    {
        QTest::addColumn<int>("frame");
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("name");
        QTest::newRow("both padded") << 7 << 12 << "012.007.png";
        QTest::newRow("one digit") << 1 << 1 << "001.001.png";
        QTest::newRow("long frame") << 1000 << 3 << "003.1000.png";
        QTest::newRow("long id") << 25 << 1234 << "1234.025.png";
    }

    void fileNames()
    {
        QFETCH(int, frame);
        QFETCH(int, id);
        QFETCH(QString, name);
        QCOMPARE(KeyLayer::keyFileName(frame, id, "png"), name);
        Object o;
        KeyLayer layer(&o);
        QVERIFY(layer.fileName(frame, id).isEmpty());
    }

    void commonAttributes()
    {
        Object o;
        KeyLayer layer(&o);
        layer.id = 7;
        QDomDocument doc;
        QDomElement e = doc.createElement("layer");
        e.setAttribute("name", "Ink");
        // Visibility is compared with "1", so "true" hides the layer. The element has no id, so
        // the layer keeps its 7.
        e.setAttribute("visibility", "true");
        e.setAttribute("type", 2);
        layer.loadDomElement(e, QString());
        QCOMPARE(layer.id, 7);
        QCOMPARE(layer.name, QString("Ink"));
        QVERIFY(!layer.visible);
        QCOMPARE(layer.type, 2);
        e.setAttribute("visibility", "1");
        e.setAttribute("id", 12);
        layer.loadDomElement(e, QString());
        QVERIFY(layer.visible);
        QCOMPARE(layer.id, 12);
        // Missing attributes overwrite the old values: the name becomes empty and the type 0,
        // instead of keeping "Ink" and 2.
        QDomElement empty = doc.createElement("layer");
        layer.loadDomElement(empty, QString());
        QCOMPARE(layer.name, QString());
        QCOMPARE(layer.type, 0);
    }

    // Layers read with ids already in use, or with ids that are not positive
    // numbers, get fresh ids so that their frame files never collide.
    void uniqueIdsOnRead_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<int>("expected");
        QTest::newRow("free id") << "4" << 4;
        // The other layers hold 5 and 8, so a refused id ends as 9, one above the highest of them.
        // That is also the id the layer had before reading.
        QTest::newRow("taken id") << "5" << 9;
        QTest::newRow("other taken id") << "8" << 9;
        QTest::newRow("not a number") << "abc" << 9;
        QTest::newRow("zero") << "0" << 9;
        QTest::newRow("negative") << "-3" << 9;
        QTest::newRow("above all") << "20" << 20;
    }

    void uniqueIdsOnRead()
    {
        QFETCH(QString, id);
        QFETCH(int, expected);
        Object o;
        KeyLayer a(&o), b(&o), read(&o);
        // Must be declared after the layers so that it empties the list before they are destroyed.
        StackGuard guard{o};
        a.id = 5;
        b.id = 8;
        read.id = 9;
        // An id can be found taken only if its layer is in the document's list, so the layers are
        // registered before reading.
        o.layers << &a << &b << &read;
        QDomDocument doc;
        QDomElement e = doc.createElement("layer");
        e.setAttribute("id", id);
        read.loadDomElement(e, QString());
        QCOMPARE(read.id, expected);
        QCOMPARE(a.id, 5);
        QCOMPARE(b.id, 8);
    }

    // Only a bare file name is accepted, and it is placed in a folder named after the document
    // with ".data" added. Names with a slash or backslash, the dot names and the empty name give
    // an empty path, which keeps a document from reaching files outside its folder.
    void dataFilePaths_data()
    {
        QTest::addColumn<QString>("src");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("plain name") << "001.001.png" << true;
        QTest::newRow("name with spaces") << "my frame.png" << true;
        QTest::newRow("absolute") << "/etc/passwd" << false;
        QTest::newRow("parent") << "../001.001.png" << false;
        QTest::newRow("dot dot") << ".." << false;
        QTest::newRow("dot") << "." << false;
        QTest::newRow("sub folder") << "sub/001.001.png" << false;
        QTest::newRow("backslash") << "..\\001.001.png" << false;
        QTest::newRow("empty") << "" << false;
    }

    void dataFilePaths()
    {
        QFETCH(QString, src);
        QFETCH(bool, accepted);
        const QString path = KeyLayer::dataFilePath(src, "/docs/film.tvk");
        if (accepted)
            QCOMPARE(path, "/docs/film.tvk.data/" + src);
        else
            QVERIFY(path.isEmpty());
    }

    void keyElementsSortedAndChecked()
    {
        QDomDocument doc;
        QDomElement layerElement = doc.createElement("layer");
        // Frames 0 and -1 are dropped, and of the two at 5 the one with n = 4 stays. Sorted by
        // frame that leaves 1, 2 and 5, whose n values are 5, 2 and 4. The extra element and the
        // text node must be skipped too.
        const QList<int> frames{5, 0, 2, -1, 5, 1};
        for (int i = 0; i < frames.size(); ++i) {
            QDomElement key = doc.createElement("image");
            key.setAttribute("frame", frames[i]);
            key.setAttribute("n", i);
            layerElement.appendChild(key);
        }
        layerElement.appendChild(doc.createElement("other"));
        layerElement.appendChild(doc.createTextNode("text"));
        Object o;
        KeyLayer layer(&o);
        QStringList order;
        for (const QDomElement& key : layer.keyElements(layerElement, "image"))
            order << key.attribute("n");
        // Of the two keys at frame 5 only the later one is read.
        QCOMPARE(order, QStringList({"5", "2", "4"}));
    }

    void renameDialog_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accept");
        QTest::addColumn<QString>("expected");
        QTest::newRow("accepted") << "Inks" << true << "Inks";
        QTest::newRow("cancelled") << "Inks" << false << "Old";
        // Accepting an empty name keeps the old one, unlike in the camera dialog.
        QTest::newRow("empty") << "" << true << "Old";
    }

    void renameDialog()
    {
        QFETCH(QString, text);
        QFETCH(bool, accept);
        QFETCH(QString, expected);
        Object o;
        KeyLayer layer(&o);
        layer.name = "Old";
        QString title, label, initial;
        // Queued before editProperties, since that call waits for the dialog to close. The texts
        // are stored and compared afterwards: a failing QCOMPARE in here would leave the lambda
        // before the dialog is closed, and the test would hang.
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            title = dialog->windowTitle();
            label = dialog->labelText();
            initial = dialog->textValue();
            dialog->setTextValue(text);
            accept ? dialog->accept() : dialog->reject();
        });
        layer.editProperties();
        QCOMPARE(title, QString("Layer Properties"));
        QCOMPARE(label, QString("Layer name:"));
        QCOMPARE(initial, QString("Old"));
        QCOMPARE(layer.name, expected);
    }
};

QTEST_MAIN(TestLayerImage)
#include "tst_layerimage.moc"
