/*
 * Tests a filled area, a closed loop of curve and vertex numbers with a colour, and the two small
 * value types used with it. The loop is looked up by an index that wraps round in both directions,
 * written to and read from XML with damaged input included, and copied. Each test builds its own
 * objects, so the order of the tests does not matter.
 */
#include <QDomDocument>
#include <QtTest>

#include <climits>

#include "bezierarea.h"
#include "intersection.h"
#include "vertexref.h"

Q_DECLARE_METATYPE(VertexRef)

class TestBezierArea : public QObject
{
    Q_OBJECT

private slots:
    void vertexRefBasics();
    void cyclicLookup_data();
    void cyclicLookup();
    void emptyLoopLookup();
    void writeArea();
    void readArea();
    void readSkipsOtherChildren();
    void readMissingAndMalformed();
    void copyCarriesPath();
    void intersectionDefault();

private:
    static QList<VertexRef> loop(int n);
};

// Entry k is (k, 10 + k), so a wrong entry shows in both numbers; entry 2 is (2, 12).
QList<VertexRef> TestBezierArea::loop(int n)
{
    QList<VertexRef> refs;
    for (int k = 0; k < n; k++)
        refs.append(VertexRef(k, 10 + k));
    return refs;
}

void TestBezierArea::vertexRefBasics()
{
    QVERIFY(VertexRef() == VertexRef(-1, -1));
    QCOMPARE(VertexRef().curveNumber, -1);
    QCOMPARE(VertexRef().vertexNumber, -1);
    QVERIFY(VertexRef(2, 3) != VertexRef(2, 4));
    QVERIFY(VertexRef(2, 3) != VertexRef(1, 3));
    QVERIFY(!(VertexRef(2, 3) != VertexRef(2, 3)));
    QVERIFY(VertexRef(2, 3).prevVertex() == VertexRef(2, 2));
    QVERIFY(VertexRef(2, 0).prevVertex() == VertexRef(2, -1));
    // Stepping only changes the number and knows no limits of the curve, so going back from the
    // origin at -1 gives -2, which names no point.
    QVERIFY(VertexRef(2, -1).prevVertex() == VertexRef(2, -2));
    QVERIFY(VertexRef(2, -1).nextVertex() == VertexRef(2, 0));
    QVERIFY(VertexRef(2, 3).nextVertex() == VertexRef(2, 4));
}

void TestBezierArea::cyclicLookup_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("entry");
    QTest::newRow("5: -1") << 5 << -1 << 4;
    QTest::newRow("5: 5") << 5 << 5 << 0;
    QTest::newRow("5: 12") << 5 << 12 << 2;
    QTest::newRow("5: -6") << 5 << -6 << 4;
    QTest::newRow("5: -5") << 5 << -5 << 0;
    QTest::newRow("3: 3") << 3 << 3 << 0;
    QTest::newRow("3: -1") << 3 << -1 << 2;
    QTest::newRow("3: 7") << 3 << 7 << 1;
    // The C++ remainder takes the sign of the left operand: INT_MIN % 3 is -2, and adding 3 gives
    // entry 1. Likewise -6 with size 5 gives -1 and then 4.
    QTest::newRow("3: INT_MIN") << 3 << INT_MIN << ((INT_MIN % 3) + 3) % 3;
    QTest::newRow("3: INT_MAX") << 3 << INT_MAX << INT_MAX % 3;
    QTest::newRow("1: 9") << 1 << 9 << 0;
}

void TestBezierArea::cyclicLookup()
{
    QFETCH(int, size);
    QFETCH(int, index);
    QFETCH(int, entry);
    const BezierArea area(loop(size), 0);
    QVERIFY(area.getVertexRef(index) == VertexRef(entry, 10 + entry));
}

void TestBezierArea::emptyLoopLookup()
{
    // An area element without vertex children gives an empty loop; the
    // lookup must neither spin nor index out of range.
    QDomDocument doc;
    QDomElement e = doc.createElement("area");
    e.setAttribute("colourNumber", 2);
    BezierArea area;
    area.loadDomElement(e);
    QVERIFY(area.vertex.isEmpty());
    // With size 0 a plain remainder would divide by zero; each index has to answer the default
    // (-1, -1) instead.
    for (int i : {0, 1, -1, 7, INT_MIN, INT_MAX})
        QVERIFY(area.getVertexRef(i) == VertexRef());
}

void TestBezierArea::writeArea()
{
    BezierArea area(QList<VertexRef>() << VertexRef(0, -1) << VertexRef(0, 2) << VertexRef(1, 0), 4);
    area.setSelected(true);
    QDomDocument doc;
    const QDomElement e = area.createDomElement(doc);
    QCOMPARE(e.tagName(), QString("area"));
    QCOMPARE(e.attribute("colourNumber"), QString("4"));
    QCOMPARE(e.attributes().count(), 1); // selection is not stored
    const QDomNodeList children = e.childNodes();
    QCOMPARE(children.count(), 3);
    // The order of the children is the order of the loop, and the origin is written as plain -1.
    const int expected[3][2] = {{0, -1}, {0, 2}, {1, 0}};
    for (int k = 0; k < 3; k++) {
        const QDomElement v = children.at(k).toElement();
        QCOMPARE(v.tagName(), QString("vertex"));
        QCOMPARE(v.attribute("curve"), QString::number(expected[k][0]));
        QCOMPARE(v.attribute("vertex"), QString::number(expected[k][1]));
        QCOMPARE(v.attributes().count(), 2);
    }
}

void TestBezierArea::readArea()
{
    BezierArea original(QList<VertexRef>() << VertexRef(0, -1) << VertexRef(0, 2) << VertexRef(1, 0), 4);
    // Set so that the unselected result below shows that the flag does not travel through the
    // file.
    original.setSelected(true);
    QDomDocument doc;
    doc.appendChild(original.createDomElement(doc));
    // Through text, as the frame file does.
    QDomDocument reread;
    QVERIFY(reread.setContent(doc.toString()));

    BezierArea area;
    area.loadDomElement(reread.documentElement());
    QCOMPARE(area.getColourNumber(), 4);
    QCOMPARE(area.vertex, original.vertex);
    QVERIFY(!area.isSelected());
    QVERIFY(area.path.isEmpty());
}

void TestBezierArea::readSkipsOtherChildren()
{
    QDomDocument doc;
    QVERIFY(doc.setContent(QString("<area colourNumber=\"3\"><vertex curve=\"1\" vertex=\"2\"/>"
                                   "<point curve=\"9\" vertex=\"9\"/>some text<!-- note -->"
                                   "<vertex curve=\"4\" vertex=\"-1\"/></area>")));
    BezierArea area;
    area.loadDomElement(doc.documentElement());
    // The unknown element, the text and the XML comment leave no entry behind, and the two
    // vertices keep their order.
    QCOMPARE(area.vertex, QList<VertexRef>() << VertexRef(1, 2) << VertexRef(4, -1));
    QCOMPARE(area.colourNumber, 3);
}

void TestBezierArea::readMissingAndMalformed()
{
    QDomDocument doc;
    QVERIFY(doc.setContent(QString("<area colourNumber=\"x7\"><vertex vertex=\"5\"/>"
                                   "<vertex curve=\"2.5\"/></area>")));
    BezierArea area;
    // A value other than 0, to show that an unreadable colour number resets the field rather than
    // leaving the old one.
    area.setColourNumber(9);
    area.loadDomElement(doc.documentElement());
    QCOMPARE(area.getColourNumber(), 0);
    // A missing number and one that is no integer, like 2.5, both read as 0, not as the -1 of a
    // default reference.
    QCOMPARE(area.vertex, QList<VertexRef>() << VertexRef(0, 5) << VertexRef(0, 0));
}

void TestBezierArea::copyCarriesPath()
{
    BezierArea area(loop(3), 1);
    area.path.addRect(0, 0, 10, 10);
    area.setSelected(true);
    BezierArea copy(area);
    QCOMPARE(copy.path, area.path);
    QVERIFY(copy.isSelected());
    // Changing the copy must not reach the original: its loop stays at 3 entries and its colour at
    // 1.
    copy.vertex.append(VertexRef(7, 7));
    copy.decreaseColourNumber();
    QCOMPARE(area.vertex.size(), 3);
    QCOMPARE(area.getColourNumber(), 1);
    QCOMPARE(copy.getColourNumber(), 0);

    BezierArea assigned;
    assigned = area;
    QCOMPARE(assigned.path, area.path);
    QCOMPARE(assigned.vertex, area.vertex);
}

void TestBezierArea::intersectionDefault()
{
    const Intersection none;
    QCOMPARE(none.point, QPointF(0, 0));
    // The two parameters differ, so a mix-up of t1 and t2 would show.
    const Intersection some(QPointF(1, 2), 0.25, 0.75);
    QCOMPARE(some.point, QPointF(1, 2));
    QCOMPARE(some.t1, 0.25);
    QCOMPARE(some.t2, 0.75);
}

// No application object is created, as nothing here paints or needs an event loop. The class is
// declared in this source file, so its moc output has to be included after it.
QTEST_APPLESS_MAIN(TestBezierArea)
#include "tst_bezierarea.moc"
