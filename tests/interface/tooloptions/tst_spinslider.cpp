/*
 * Checks how a SpinSlider turns a handle position from 0 to 100 into a value and back, and when it
 * announces that value. The data functions supply rows for a logarithmic, a linear and an
 * unrecognised scale, and the test function of the same name runs once per row on a fresh slider.
 * The handle is moved both by calling sliderMoved and sliderReleased directly and by sending mouse
 * and key events to the QSlider inside. A signal spy counts the announcements, so a missing one
 * fails just as a surplus one does.
 */
#include <QLocale>
#include <QSignalSpy>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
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

    // Over the range 0.2 to 200 the log rows expect 0.2 * 1000^(position / 100), so position 50
    // gives 0.2 * 31.62 = 6.32. The linear rows expect 0.2 + 199.8 * position / 100, so position
    // 30 gives 0.2 + 59.94 = 60.14. A type that is neither gives 0 even at position 60, which lies
    // below the range.
    void positions_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("dataType");
        QTest::addColumn<int>("position");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("pointText");
        QTest::newRow("log 0") << "log" << "real" << 0 << 0.2 << "0.2";
        QTest::newRow("log 50") << "log" << "real" << 50 << 0.2 * std::sqrt(1000.0) << "6.3";
        QTest::newRow("log 100") << "log" << "real" << 100 << 200.0 << "200.0";
        QTest::newRow("linear 0") << "linear" << "real" << 0 << 0.2 << "0.2";
        QTest::newRow("linear 30") << "linear" << "real" << 30 << 60.14 << "60.1";
        QTest::newRow("linear integer") << "linear" << "integer" << 37 << 74.126 << "74";
        QTest::newRow("other type") << "cubic" << "real" << 60 << 0.0 << "0.0";
    }

    // Each move of the handle shows and sends the value; the release sends
    // it again.
    void positions()
    {
        QFETCH(QString, type);
        QFETCH(QString, dataType);
        QFETCH(int, position);
        QFETCH(double, value);
        QFETCH(QString, pointText);
        SpinSlider slider(QStringLiteral("Size"), type, dataType, 0.2, 200);
        // Until a value is set or the handle moves, the label holds a placeholder rather than the
        // minimum.
        QCOMPARE(slider.shownText(), QStringLiteral("--"));
        QSignalSpy changes(&slider, &SpinSlider::valueChanged);
        slider.sliderMoved(position);
        QVERIFY(std::abs(slider.getValue() - value) < 1e-9);
        if (dataType == QLatin1String("integer"))
            QCOMPARE(slider.shownText(), pointText);
        else
            QCOMPARE(slider.shownText(), QLocale::system().toString(value, 'f', 1));
        // The table's text is written with a decimal point, so it can be compared literally only
        // where the system locale uses one. A locale with a decimal comma would show 6,3 for 6.3.
        if (QLocale::system().decimalPoint() == QLatin1Char('.'))
            QCOMPARE(slider.shownText(), pointText);
        QCOMPARE(changes.size(), 1);
        slider.sliderReleased();
        QCOMPARE(changes.size(), 2);
        QCOMPARE(changes.at(1).at(0).toDouble(), slider.getValue());
    }

    // A drag with the mouse sends every move and the release; a click on
    // the groove beside the handle moves it and sends nothing.
    void mouseDrag()
    {
        SpinSlider slider(QStringLiteral("Size"), QStringLiteral("linear"), QStringLiteral("real"), 0, 100);
        slider.resize(120, 60);
        slider.show();
        QVERIFY(QTest::qWaitForWindowExposed(&slider));
        auto* inner = slider.findChild<QSlider*>();
        slider.setValue(0);
        QSignalSpy changes(&slider, &SpinSlider::valueChanged);
        // The style works out the handle's rectangle from this option, so the range, orientation
        // and position must match the inner slider. A wrong rectangle would put the press on the
        // groove and start a page step instead of a drag.
        QStyleOptionSlider option;
        option.initFrom(inner);
        option.orientation = Qt::Horizontal;
        option.minimum = 0;
        option.maximum = 100;
        option.sliderPosition = 0;
        const QRect handle = inner->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, inner);
        const QPoint start = handle.center();
        // Events go straight to the inner slider and are handled before sendEvent returns, so the
        // spy can be read at once. A move names no button of its own and reports the held one only
        // in the buttons argument; without that the slider would not treat it as a drag.
        auto send = [inner](QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
            QMouseEvent event(type, at, inner->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                              buttons, Qt::NoModifier);
            QCoreApplication::sendEvent(inner, &event);
        };
        send(QEvent::MouseButtonPress, start, Qt::LeftButton);
        send(QEvent::MouseMove, start + QPoint(15, 0), Qt::LeftButton);
        send(QEvent::MouseMove, start + QPoint(30, 0), Qt::LeftButton);
        QCOMPARE(changes.size(), 2);
        QVERIFY(changes.at(0).at(0).toDouble() > 0);
        QVERIFY(changes.at(1).at(0).toDouble() > changes.at(0).at(0).toDouble());
        send(QEvent::MouseButtonRelease, start + QPoint(30, 0), Qt::NoButton);
        QCOMPARE(changes.size(), 3);
        QCOMPARE(changes.at(2).at(0).toDouble(), slider.getValue());
        QCOMPARE(slider.shownText(), QLocale::system().toString(slider.getValue(), 'f', 1));

        // Page step by a click on the groove far right of the handle.
        changes.clear();
        const qreal before = slider.getValue();
        send(QEvent::MouseButtonPress, QPoint(inner->width() - 2, start.y()), Qt::LeftButton);
        send(QEvent::MouseButtonRelease, QPoint(inner->width() - 2, start.y()), Qt::NoButton);
        QVERIFY(slider.getValue() > before);
        QCOMPARE(changes.size(), 0);
    }

    // The expected position is the nearest whole step, held within 0 to 100. For 2.0 on the log
    // scale log10(2 / 0.2) / 3 = 0.333 gives 33, while 500 would land near 113 and is held at 100.
    // Zero and negative values have no logarithm and must end at 0.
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
        // The value must not be read back from the rounded handle: position 33 on the log scale
        // stands for about 1.95, yet getValue has to return the 2.0 that was set.
        QCOMPARE(slider.getValue(), value);
        QCOMPARE(slider.shownText(), QLocale::system().toString(value, 'f', 1));
        QCOMPARE(changes.size(), 0);
    }

    void keyboardMovesSendNothing()
    {
        SpinSlider slider(QStringLiteral("Feather"), QStringLiteral("linear"), QStringLiteral("integer"), 0, 100);
        QSignalSpy changes(&slider, &SpinSlider::valueChanged);
        auto* inner = slider.findChild<QSlider*>();
        // One key step on a linear range of 0 to 100 is one position and so exactly 1.0. The value
        // and label follow the handle although no signal goes out.
        QTest::keyClick(inner, Qt::Key_Right);
        QCOMPARE(changes.size(), 0);
        QCOMPARE(slider.getValue(), 1.0);
        QCOMPARE(slider.shownText(), QStringLiteral("1"));
    }
};

// The class with Q_OBJECT is declared in this source file, so the generated moc file has to be
// included after it; otherwise its meta-object code would be missing at link time.
TARVIK_GUI_TEST_MAIN(TestSpinSlider)
#include "tst_spinslider.moc"
