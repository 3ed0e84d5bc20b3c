/*
 * Checks the static Editor::map(), which builds the transform carrying one rectangle onto another,
 * without creating an Editor. Each row gives a matrix worked out by hand, and map() also sends two
 * opposite corners through the result as a second check.
 */
#include <QtTest>

#include "editor.h"

class TestEditorMap : public QObject
{
    Q_OBJECT

private slots:
    void map_data()
    {
        QTest::addColumn<QRectF>("source");
        QTest::addColumn<QRectF>("target");
        QTest::addColumn<QTransform>("expected");

        QTest::newRow("centred view onto same size")
            << QRectF(-320, -240, 640, 480) << QRectF(0, 0, 640, 480)
            << QTransform(1, 0, 0, 1, 320, 240);
        // Scale is target size over source size, 1280 / 640 = 2; the shift is target left minus
        // scaled source left, 0 - 2 * -320 = 640.
        QTest::newRow("centred view onto double size")
            << QRectF(-320, -240, 640, 480) << QRectF(0, 0, 1280, 960)
            << QTransform(2, 0, 0, 2, 640, 480);
        QTest::newRow("size onto cell")
            << QRectF(0, 0, 1280, 960) << QRectF(830, 50, 640, 480)
            << QTransform(0.5, 0, 0, 0.5, 830, 50);
        // An empty source has no usable scale, so the identity is expected in place of a division
        // by zero.
        QTest::newRow("zero width")
            << QRectF(5, 5, 0, 10) << QRectF(0, 0, 100, 100) << QTransform();
        QTest::newRow("zero height")
            << QRectF(5, 5, 10, 0) << QRectF(0, 0, 100, 100) << QTransform();
        QTest::newRow("negative target height mirrors")
            << QRectF(0, 0, 10, 10) << QRectF(0, 10, 10, -10)
            << QTransform(1, 0, 0, -1, 0, 10);
    }

    void map()
    {
        QFETCH(QRectF, source);
        QFETCH(QRectF, target);
        QFETCH(QTransform, expected);
        const QTransform m = Editor::map(source, target);
        QCOMPARE(m, expected);
        // Rules out rotation and shear.
        QCOMPARE(m.type() <= QTransform::TxScale, true);
        if (source.width() != 0 && source.height() != 0) {
            // Every edge of the source lands on the same edge of the target.
            QCOMPARE(m.map(source.topLeft()), target.topLeft());
            QCOMPARE(m.map(source.bottomRight()), target.bottomRight());
        }
    }
};

QTEST_APPLESS_MAIN(TestEditorMap)
#include "tst_editormap.moc"
