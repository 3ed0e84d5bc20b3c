#include <QtTest>

#include "qt4rect.h"

class TestQt4Rect : public QObject
{
    Q_OBJECT

private slots:
    void rounding_data()
    {
        QTest::addColumn<QRectF>("in");
        QTest::addColumn<QRect>("out");
        // Corner rounding (toRect) would give 11 x 11 here.
        QTest::newRow("keeps size") << QRectF(0.4, 0.4, 10.2, 10.2) << QRect(0, 0, 10, 10);
        QTest::newRow("half up") << QRectF(0.5, 1.5, 2.5, 3.5) << QRect(1, 2, 3, 4);
        QTest::newRow("negative") << QRectF(-2.6, -0.4, 4.4, 0.6) << QRect(-3, 0, 4, 1);
        QTest::newRow("empty") << QRectF(3.2, 4.7, 0.0, 0.0) << QRect(3, 5, 0, 0);
    }
    void rounding()
    {
        QFETCH(QRectF, in);
        QFETCH(QRect, out);
        QCOMPARE(qt4Rect(in), out);
    }
};

QTEST_APPLESS_MAIN(TestQt4Rect)
#include "tst_qt4rect.moc"
