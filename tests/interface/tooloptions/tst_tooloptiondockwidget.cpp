/*
 * Checks the tool-options dock from both sides: what the Editor's announcements do to its
 * controls, and what using those controls sends back. Construction is tested on a bare dock that
 * takes its first values from the stored settings. The other tests use a Host, which joins a dock
 * to an Editor that already has a document, then choose tools, drag the Size handle or call the
 * dock's setters. A control's enabled state and its shown value are checked separately, because
 * disabling one must not erase what it shows.
 */
#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLocale>
#include <QSignalSpy>
#include <QSlider>
#include <QToolButton>
#include <QtTest>

#include "basetool.h"
#include "editor.h"
#include "guitestutil.h"
#include "scribblearea.h"
#include "spinslider.h"
#include "tooloptiondockwidget.h"
#include "toolsetwidget.h"

// The tool-options dock: what it shows at start and how the Editor's
// announcements enable, disable and fill its controls for each tool.
class TestToolOptionDockWidget : public QObject
{
    Q_OBJECT

    static QString text(qreal value) { return QLocale::system().toString(value, 'f', 1); }

    // Samples the middle pixel of the icon drawn at 30 by 30, so it tells the fill colour and
    // would not notice a border.
    static QColor swatchColour(QToolButton* swatch)
    {
        return swatch->icon().pixmap(30, 30).toImage().pixelColor(15, 15);
    }

    // "1" for each enabled control, in the order Size, Feather, Pressure,
    // Invisible, Alpha, Contours.
    static QString enabled(ToolOptionDockWidget* dock)
    {
        QString mask;
        for (QWidget* control : QList<QWidget*>{dock->sizeSlider, dock->featherSlider, dock->pressureBox,
                                               dock->invisibleBox, dock->preserveAlphaBox,
                                               dock->followContourBox})
            mask += control->isEnabled() ? QLatin1Char('1') : QLatin1Char('0');
        return mask;
    }

    // An Editor with a document and a dock connected to it. The dock is connected last, so what
    // the Editor announces while the document is set and the UI reset is not passed to it over
    // this connection. Members are destroyed in reverse order, so the dock goes before the Editor
    // it is connected to.
    struct Host {
        Editor editor{nullptr};
        ToolOptionDockWidget dock{nullptr};
        Host()
        {
            editor.setObject(guitest::newDocument());
            editor.resetUI();
            dock.makeConnectionToEditor(&editor);
        }
    };

private slots:
    void initTestCase()
    {
        guitest::installConnectionGuard();
        // Registration lets Qt carry a ToolType as a signal argument in a QVariant or a queued
        // call.
        qRegisterMetaType<ToolType>();
    }

    // QtTest runs this before each data row as well as before each plain test, so a width or
    // feather stored by one row is followed by a reset before the next begins.
    void init() { guitest::resetSettings(); }

    // Before the first tool choice: everything enabled, Size and Feather from
    // the pencil's stored values, Pressure checked, the swatch black.
    void construction_data()
    {
        QTest::addColumn<QVariant>("pencilFeather");
        QTest::addColumn<double>("shownFeather");
        QTest::newRow("feather never stored") << QVariant() << 0.0;
        QTest::newRow("pencil feather stored") << QVariant(-1.0) << -1.0;
    }

    void construction()
    {
        QFETCH(QVariant, pencilFeather);
        QFETCH(double, shownFeather);
        QSettings settings(QStringLiteral("Tarvik"), QStringLiteral("Tarvik"));
        settings.setValue(QStringLiteral("pencilWidth"), 2.0);
        // An invalid QVariant marks the row where the key is left out altogether, which differs
        // from storing a value: the missing key shows 0.0, the stored -1.0 shows as -1.0.
        if (pencilFeather.isValid())
            settings.setValue(QStringLiteral("pencilFeather"), pencilFeather);
        // The stored values must be in place before the dock is built, since its constructor is
        // what shows them.
        settings.sync();

        ToolOptionDockWidget dock(nullptr);
        QCOMPARE(dock.windowTitle(), QStringLiteral("Options"));
        // A stored feather of -1 still leaves the Feather slider enabled here, whereas
        // setPenFeather(-1) disables it in the setters test.
        QCOMPARE(enabled(&dock), QStringLiteral("111111"));
        QCOMPARE(dock.sizeSlider->shownText(), text(2.0));
        // The Size slider is logarithmic from 0.2 to 200, so 2.0 sits a third of the way along:
        // log10(2 / 0.2) / 3 = 0.333, rounded to 33.
        QCOMPARE(dock.sizeSlider->sliderPosition(), 33);
        QCOMPARE(dock.sizeSlider->toolTip(), QStringLiteral("Set Pen Width"));
        QCOMPARE(dock.featherSlider->shownText(), text(shownFeather));
        QCOMPARE(dock.featherSlider->sliderPosition(), 0);
        QVERIFY(dock.pressureBox->isChecked());
        QVERIFY(!dock.invisibleBox->isChecked());
        QVERIFY(!dock.preserveAlphaBox->isChecked());
        QVERIFY(!dock.followContourBox->isChecked());
        QCOMPARE(swatchColour(dock.colourSwatch), QColor(Qt::black));
        QCOMPARE(dock.colourSwatch->toolTip(), QStringLiteral("Display Colors"));

        const struct {
            QWidget* control;
            QString text;
            QString toolTip;
            int row;
        } boxes[] = {{dock.pressureBox, "Pressure", "Size with pressure", 11},
                     {dock.preserveAlphaBox, "Alpha", "Preserve Alpha", 12},
                     {dock.followContourBox, "Contours", "Stop at contours", 13},
                     {dock.invisibleBox, "Invisible", "Make invisible", 14},
                     {dock.sizeSlider, QString(), "Set Pen Width", 8},
                     {dock.featherSlider, QString(), QString(), 9}};
        auto* grid = qobject_cast<QGridLayout*>(dock.widget()->layout());
        // A failed QVERIFY leaves the test function, so the loop below never uses a null grid.
        QVERIFY(grid);
        for (const auto& box : boxes) {
            // The two sliders are in the same table but are not check boxes; the cast gives null
            // for them and only their tool tip and grid place are compared.
            if (auto* check = qobject_cast<QCheckBox*>(box.control)) {
                QCOMPARE(check->text(), box.text);
                QCOMPARE(check->font().family(), QStringLiteral("Helvetica"));
            }
            QCOMPARE(box.control->toolTip(), box.toolTip);
            // For a widget that is not in the grid, indexOf gives -1 and getItemPosition leaves
            // these variables alone, so the row stays -1 and the comparison fails.
            int row = -1, column = -1, rowSpan = 0, columnSpan = 0;
            grid->getItemPosition(grid->indexOf(box.control), &row, &column, &rowSpan, &columnSpan);
            QCOMPARE(row, box.row);
            QCOMPARE(columnSpan, 2);
        }
        // Row 15 lies just below the last control in row 14 and takes up spare height, which keeps
        // the controls together at the top.
        QCOMPARE(grid->rowStretch(15), 1);
    }

    // After each tool choice exactly that tool's options are enabled. A
    // follow-contour switch left on beforehand shows through only for the
    // pen and the brush, which push nothing for it.
    void eachToolShowsItsOptions_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("mask");
        QTest::addColumn<double>("size");
        QTest::addColumn<double>("feather");
        QTest::addColumn<QString>("checked");
        // checked: Pressure, Invisible, Alpha, Contours as shown; a disabled box
        // keeps its check.
        QTest::newRow("pencil") << int(PENCIL) << "101010" << 3.0 << -1.0 << "1001";
        QTest::newRow("eraser") << int(ERASER) << "101000" << 24.0 << -1.0 << "1001";
        QTest::newRow("select") << int(SELECT) << "000000" << -1.0 << -1.0 << "1001";
        QTest::newRow("move") << int(MOVE) << "000000" << -1.0 << -1.0 << "1001";
        QTest::newRow("hand") << int(HAND) << "000000" << -1.0 << -1.0 << "1001";
        QTest::newRow("smudge") << int(SMUDGE) << "000000" << -1.0 << -1.0 << "1001";
        QTest::newRow("eyedropper") << int(EYEDROPPER) << "000000" << -1.0 << -1.0 << "1001";
        QTest::newRow("bucket") << int(BUCKET) << "000000" << -1.0 << -1.0 << "0001";
        QTest::newRow("pen") << int(PEN) << "111111" << 1.5 << 0.0 << "1001";
        QTest::newRow("polyline") << int(POLYLINE) << "100000" << 1.5 << -1.0 << "1001";
        QTest::newRow("brush") << int(BRUSH) << "111011" << 48.0 << 70.0 << "1001";
    }

    void eachToolShowsItsOptions()
    {
        QFETCH(int, kind);
        QFETCH(QString, mask);
        QFETCH(double, size);
        QFETCH(double, feather);
        QFETCH(QString, checked);
        // The temporary QSettings is gone by the end of this statement, before Host builds the
        // dock. Only the pencil row depends on it, expecting the width 3.0.
        QSettings(QStringLiteral("Tarvik"), QStringLiteral("Tarvik")).setValue(QStringLiteral("pencilWidth"), 3.0);
        Host host;
        host.editor.toolSet->selectOn();
        // The switch has to be set before the tool is chosen. Set afterwards, it would overwrite
        // whatever the tool pushed and the mask would no longer show the tool's own choice.
        host.editor.setFollowContour(1);
        host.editor.toolSet->setCurrentTool(ToolType(kind));
        ToolOptionDockWidget& dock = host.dock;
        QCOMPARE(enabled(&dock), mask);
        if (size >= 0)
            QCOMPARE(dock.sizeSlider->getValue(), size);
        if (feather >= 0)
            QCOMPARE(dock.featherSlider->getValue(), feather);
        QString shown;
        for (QCheckBox* box : {dock.pressureBox, dock.invisibleBox, dock.preserveAlphaBox, dock.followContourBox})
            shown += box->isChecked() ? QLatin1Char('1') : QLatin1Char('0');
        QCOMPARE(shown, checked);
    }

    // A drag of the Size handle sets the pen's width once per move; the
    // value coming back puts the handle where it already is.
    void sizeDragRoundTrip()
    {
        Host host;
        host.editor.toolSet->penOn();
        auto* handle = host.dock.sizeSlider->findChild<QSlider*>();
        // The log starts after the pen is chosen, so the properties announced by that choice are
        // not counted as part of the drag.
        guitest::PropertyLog log(&host.editor);
        // QAbstractSlider emits sliderMoved only while the slider is marked as down; without this
        // line the new position would count as a move from code and no width would be sent.
        handle->setSliderDown(true);
        handle->setSliderPosition(50);
        const qreal width = 0.2 * std::sqrt(1000.0);
        // Position 50 gives 0.2 * 31.62 = 6.32455..., which arg() writes with six significant
        // digits as 6.32456. A single entry shows that the width coming back to the slider did not
        // start another round.
        QCOMPARE(log.take(), QStringList{QStringLiteral("width %1").arg(width)});
        QVERIFY(std::abs(host.editor.getScribbleArea()->getTool(PEN)->properties.width - width) < 1e-9);
        QCOMPARE(handle->sliderPosition(), 50);
        QCOMPARE(host.dock.sizeSlider->shownText(), text(width));
        // Letting go emits sliderReleased, which sends the width once more even though the handle
        // has not moved since.
        handle->setSliderDown(false);
        QCOMPARE(log.take().size(), 1);

        // A key press moves the handle and sends nothing.
        QTest::keyClick(handle, Qt::Key_Right);
        QVERIFY(log.take().isEmpty());
        // The handle has stepped on, but the pen keeps the width from the drag, so the two now
        // differ.
        QVERIFY(std::abs(host.editor.getScribbleArea()->getTool(PEN)->properties.width - width) < 1e-9);
    }

    // A negative value disables a control and leaves what it shows; the next
    // value enables it again. The swatch shows colours and chooses none.
    void setters()
    {
        Host host;
        ToolOptionDockWidget& dock = host.dock;
        dock.setPenWidth(5);
        dock.setPenWidth(-1);
        QVERIFY(!dock.sizeSlider->isEnabled());
        QCOMPARE(dock.sizeSlider->shownText(), text(5));
        dock.setPenWidth(3);
        QVERIFY(dock.sizeSlider->isEnabled());
        QCOMPARE(dock.sizeSlider->shownText(), text(3));

        // The expected message has to be announced before the call that prints it. QtTest also
        // fails the test if it never arrives, so the wording is checked too.
        QTest::ignoreMessage(QtDebugMsg, "Set Feather Value -1.000000");
        dock.setPenFeather(-1);
        QVERIFY(!dock.featherSlider->isEnabled());

        // Zero is a real value, off but available, while -1 means not available. The check mark
        // therefore stays cleared through the second call, and only the enabled state changes.
        dock.setPressure(0);
        QVERIFY(dock.pressureBox->isEnabled());
        QVERIFY(!dock.pressureBox->isChecked());
        dock.setPressure(-1);
        QVERIFY(!dock.pressureBox->isEnabled());
        QVERIFY(!dock.pressureBox->isChecked());
        // A value of 2 must also check the box, so the setter may not compare with 1 alone.
        dock.setPenInvisibility(2);
        QVERIFY(dock.invisibleBox->isChecked());
        QTest::ignoreMessage(QtDebugMsg, "Setting - Preserve Alpha=1");
        dock.setPreserveAlpha(1);
        QVERIFY(dock.preserveAlphaBox->isChecked());
        dock.setFollowContour(-1);
        QVERIFY(!dock.followContourBox->isEnabled());

        // The Editor's colour announcements reach the swatch.
        host.editor.selectVectorColourNumber(3);
        QCOMPARE(swatchColour(dock.colourSwatch), host.editor.object->getColour(3).colour);
        host.editor.setBitmapColour(QColor(10, 200, 30));
        QCOMPARE(swatchColour(dock.colourSwatch), QColor(10, 200, 30));

        // The log and the spy are created after the two colour changes above, so anything they
        // record can only come from the click.
        guitest::PropertyLog log(&host.editor);
        QSignalSpy colours(&host.editor, &Editor::penColorValueChange);
        QTest::ignoreMessage(QtDebugMsg, "Clock Colour choose button.");
        QTest::mouseClick(dock.colourSwatch, Qt::LeftButton);
        QVERIFY(log.take().isEmpty());
        QCOMPARE(colours.size(), 0);
        QCOMPARE(swatchColour(dock.colourSwatch), QColor(10, 200, 30));
        QVERIFY(!QApplication::activeModalWidget());
    }
};

TARVIK_GUI_TEST_MAIN(TestToolOptionDockWidget)
#include "tst_tooloptiondockwidget.moc"
