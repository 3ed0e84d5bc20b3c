#include <QLocale>
#include <QSignalSpy>
#include <QSlider>
#include <QtTest>

#include "guitestutil.h"
#include "spinslider.h"

// The labelled slider of the tool-options dock.
class TestSpinSlider : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        guitest::installConnectionGuard();
    }

    void logPositions_data()
    {
        QTest::addColumn<int>("position");
        QTest::addColumn<double>("value");
        QTest::newRow("0") << 0 << 0.2;
        QTest::newRow("50") << 50 << 0.2 * std::sqrt(1000.0);
        QTest::newRow("100") << 100 << 200.0;
    }

    void logPositions()
    {
        QFETCH(int, position);
        QFETCH(double, value);
        SpinSlider slider(QStringLiteral("Size"), QStringLiteral("log"), QStringLiteral("real"), 0.2, 200);
        QCOMPARE(slider.shownText(), QStringLiteral("--"));
        QSignalSpy changes(&slider, &SpinSlider::valueChanged);
        slider.sliderMoved(position);
        QVERIFY(std::abs(slider.getValue() - value) < 1e-9);
        QCOMPARE(slider.shownText(), QLocale::system().toString(value, 'f', 1));
        QCOMPARE(changes.size(), 1);
        slider.sliderReleased();
        QCOMPARE(changes.size(), 2);
    }

    void setValue_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("position");
        QTest::newRow("log 2") << "log" << 2.0 << 33;
        QTest::newRow("log 0") << "log" << 0.0 << 0;
        QTest::newRow("log -1") << "log" << -1.0 << 0;
        QTest::newRow("log above the range") << "log" << 500.0 << 100;
        QTest::newRow("log huge") << "log" << 1e300 << 100;
        QTest::newRow("linear 50") << "linear" << 100.1 << 50;
        QTest::newRow("other type") << "cubic" << 7.0 << 0;
    }

    // A value from outside is shown exactly and never sent back.
    void setValue()
    {
        QFETCH(QString, type);
        QFETCH(double, value);
        QFETCH(int, position);
        SpinSlider slider(QStringLiteral("Size"), type, QStringLiteral("real"), 0.2, 200);
        QSignalSpy changes(&slider, &SpinSlider::valueChanged);
        slider.setValue(value);
        QCOMPARE(slider.sliderPosition(), position);
        QCOMPARE(slider.getValue(), value);
        QCOMPARE(slider.shownText(), QLocale::system().toString(value, 'f', 1));
        QCOMPARE(changes.size(), 0);
    }

    void keyboardMovesSendNothing()
    {
        SpinSlider slider(QStringLiteral("Feather"), QStringLiteral("linear"), QStringLiteral("integer"), 0, 100);
        QSignalSpy changes(&slider, &SpinSlider::valueChanged);
        auto* inner = slider.findChild<QSlider*>();
        QTest::keyClick(inner, Qt::Key_Right);
        QCOMPARE(changes.size(), 0);
        QCOMPARE(slider.getValue(), 1.0);
        QCOMPARE(slider.shownText(), QStringLiteral("1"));
    }
};

TARVIK_GUI_TEST_MAIN(TestSpinSlider)
#include "tst_spinslider.moc"
