/*
 * Checks an Object that has no layers: its starting state, the colour lookup and the modified and
 * mirror flags.
 */
#include <QtTest>

#include "object.h"

class TestObjectCore : public QObject
{
    Q_OBJECT

private slots:
    void newDocument()
    {
        Object o;
        QVERIFY(o.layers.isEmpty());
        QCOMPARE(o.getColourCount(), 0);
        QVERIFY(o.filePath.isEmpty());
        QVERIFY(!o.modified);
        QVERIFY(!o.mirror);
        QVERIFY(o.parent() == nullptr);
    }

    void colourOutOfRange()
    {
        Object o;
        QCOMPARE(o.getColour(0).name, QString("error"));
        o.palette.append(ColourRef(QColor(10, 20, 30), "ink"));
        QCOMPARE(o.getColour(0).colour, QColor(10, 20, 30));
        QCOMPARE(o.getColour(0).name, QString("ink"));
        // With one colour only index 0 is valid. Any of these others gives white under the name
        // error, so a lookup always has a usable result.
        for (int i : {-1, 1, 1000}) {
            ColourRef c = o.getColour(i);
            QCOMPARE(c.name, QString("error"));
            QCOMPARE(c.colour, QColor(255, 255, 255));
        }
    }

    void flags()
    {
        Object o;
        o.modification();
        o.modification();
        QVERIFY(o.modified);
        o.toggleMirror();
        o.toggleMirror();
        QVERIFY(!o.mirror);
        // Two toggles cancel out, so the third one is needed to give resetMirror a mirrored state
        // to undo.
        o.toggleMirror();
        o.resetMirror();
        QVERIFY(!o.mirror);
    }
};

QTEST_APPLESS_MAIN(TestObjectCore)
#include "tst_objectcore.moc"
