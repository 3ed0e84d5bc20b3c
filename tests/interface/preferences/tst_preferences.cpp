/*
 * Tests the preferences dialog through its real widgets, both on its own and opened from a main
 * window. Helpers find the controls by their visible texts and work them with simulated mouse and
 * keyboard input. A table describes settings as data and closures; one data-driven test takes a
 * row, seeds the settings store, opens the dialog, changes the control and compares the emitted
 * signal, the stored value and the window's state. The other tests cover defaults, the canvas
 * redraw, signals without a control, and shortcuts that vanish while a dialog is open and return
 * after the last one. The store is shared by the tests and the tested code, so it is reset before
 * each test.
 */
#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMetaMethod>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSettings>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTreeView>
#include <QtTest>

#include <functional>
#include <vector>

#include "basetool.h"
#include "defaultshortcuts.h"
#include "editor.h"
#include "filespage.h"
#include "generalpage.h"
#include "guitestutil.h"
#include "keycapturelineedit.h"
#include "mainwindow2.h"
#include "preferences.h"
#include "scribblearea.h"
#include "shortcutspage.h"
#include "strokemanager.h"
#include "timeline.h"
#include "timelinecells.h"
#include "timelinepage.h"
#include "toolspage.h"

namespace {

QSettings& store()
{
    // Built on the first call and kept for the whole run. QSettings objects of one process that
    // name the same organization and application share their data, so a value written by the
    // window can be read here without a sync.
    static QSettings settings(QStringLiteral("Tarvik"), QStringLiteral("Tarvik"));
    return settings;
}

// Every key of the store with its value, to see that nothing was written.
QStringList snapshot()
{
    QStringList entries;
    // A value that has no string form is listed as an empty text, so for such a value only the key
    // itself is compared.
    for (const QString& key : store().allKeys())
        entries << key + QLatin1Char('=') + store().value(key).toString();
    return entries;
}

// The widgets of a dialog, found as a user finds them: by their texts.
template <typename T>
T* withText(QWidget* dialog, const QString& text)
{
    // The search goes through all descendants, so it also reaches pages of the stack that are not
    // showing. The text must match exactly, and the first match wins.
    for (T* widget : dialog->findChildren<T*>()) {
        if (widget->text() == text)
            return widget;
    }
    return nullptr;
}

QGroupBox* group(QWidget* dialog, const QString& title)
{
    for (QGroupBox* box : dialog->findChildren<QGroupBox*>()) {
        if (box->title() == title)
            return box;
    }
    return nullptr;
}

QSlider* sliderIn(QWidget* dialog, const char* title)
{
    QGroupBox* box = group(dialog, QLatin1String(title));
    // Gives null when the group is missing or holds no slider; callers that dereference the result
    // directly rely on both being there.
    return box ? box->findChild<QSlider*>() : nullptr;
}

// The field under a label.
template <typename T>
T* fieldUnder(QWidget* dialog, const char* label)
{
    QLabel* caption = withText<QLabel>(dialog, QLatin1String(label));
    if (!caption)
        return nullptr;
    // The label must lie directly in its parent's own layout. In a nested layout indexOf() gives
    // -1, and the +1 would then pick item 0 instead of the neighbour.
    QLayout* layout = caption->parentWidget()->layout();
    QLayoutItem* next = layout->itemAt(layout->indexOf(caption) + 1);
    // Null past the last item, and also when the next item is a spacer, a layout or a widget of
    // another type.
    return next ? qobject_cast<T*>(next->widget()) : nullptr;
}

QRadioButton* backgroundButton(QWidget* dialog, int id)
{
    // Ids count from 1 and follow the order in which the buttons were made, so id 4 is the list's
    // index 3. An id out of range gives null, but the group itself must exist.
    return group(dialog, QStringLiteral("Background"))->findChildren<QRadioButton*>().value(id - 1);
}

void click(QAbstractButton* button)
{
    // A failed check here returns only from this helper. The calling test runs on unless it asks
    // currentTestFailed().
    QVERIFY(button);
    // Aims near the left edge, at half height, where the indicator is. A check box reacts only on
    // its indicator and label, so the centre of a box stretched by its layout could miss.
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, QPoint(8, button->height() / 2));
}

// A slider handle dragged to the value.
void drag(QSlider* slider, int value)
{
    QVERIFY(slider);
    // Pressing first makes the move count as a user's drag, so sliderMoved is emitted as well. The
    // release commits the position if the slider does not track.
    slider->setSliderDown(true);
    slider->setSliderPosition(value);
    slider->setSliderDown(false);
}

// The text typed over a field's whole content.
void type(QWidget* field, const QString& text)
{
    QVERIFY(field);
    field->setFocus();
    // Selecting all and deleting is an edit of its own, made before the first character. A line
    // edit therefore reports an empty text first, which the length row of the table expects.
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, text);
}

QListWidget* pageList(QWidget* dialog)
{
    return dialog->findChild<QListWidget*>();
}

QStackedWidget* pageStack(QWidget* dialog)
{
    return dialog->findChild<QStackedWidget*>();
}

void showPage(QWidget* dialog, int row)
{
    QListWidget* list = pageList(dialog);
    // The rectangle is in viewport coordinates, so the click must go to the viewport and not to
    // the list. The dialog has to be shown before, so that the items are laid out.
    const QRect item = list->visualItemRect(list->item(row));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, item.center());
    // The rows of the list and the pages of the stack share one numbering; Setting::page relies on
    // it.
    QCOMPARE(pageStack(dialog)->currentIndex(), row);
}

// One setting: what the page shows for a stored value, what a user's change
// sends, what the receiver then stores and how it applies it.
struct Setting
{
    // Becomes the name of the data row in the test's output.
    const char* name;
    // Row in the page list: 0 General, 1 Files, 2 Timeline, 3 Tools.
    int page;
    const char* key;
    // Written to the store before the dialog opens. It should differ from what the change leaves
    // behind, or the row would prove nothing.
    QVariant seed;
    // Runs before the change and checks that the control reflects the seed.
    std::function<void(QWidget*)> shows;
    std::function<void(QWidget*)> change;
    // Kept as a meta method, so that signals with different argument types fit into one table and
    // one spy.
    QMetaMethod signal;
    // The first argument of each emission as text, in order. Check boxes send their
    // Qt::CheckState, so "2" is checked and "0" is unchecked.
    QStringList sent;
    // What the store holds afterwards, read as text. It can differ from the value sent: a window
    // opacity of 55 is stored as 45.
    QString stored;
    // Checks the effect in the window, in the receiver's own unit: a curve smoothing sent as 60 is
    // read back as 3.0. It may be empty, as for the tool cursors, and is then skipped.
    std::function<void(MainWindow2&)> applied;
};

template <typename Signal>
QMetaMethod signalOf(Signal signal)
{
    return QMetaMethod::fromSignal(signal);
}

const std::vector<Setting>& settingsTable()
{
    // These factories return closures that outlive the call, so they capture by value. The
    // captured char pointers stay valid because string literals are passed in.
    auto checked = [](const char* text, bool on) {
        return [text, on](QWidget* d) {
            QCheckBox* box = withText<QCheckBox>(d, QLatin1String(text));
            QVERIFY(box);
            QCOMPARE(box->isChecked(), on);
        };
    };
    auto clickBox = [](const char* text) {
        return [text](QWidget* d) { click(withText<QCheckBox>(d, QLatin1String(text))); };
    };
    auto sliderShows = [](const char* title, int value) {
        return [title, value](QWidget* d) {
            QVERIFY(sliderIn(d, title));
            QCOMPARE(sliderIn(d, title)->value(), value);
        };
    };
    auto spinShows = [](const char* label, int value) {
        return [label, value](QWidget* d) {
            QVERIFY(fieldUnder<QSpinBox>(d, label));
            QCOMPARE(fieldUnder<QSpinBox>(d, label)->value(), value);
        };
    };
    // The spin box reports along the way only numbers that it accepts. Typing 45 for an onion
    // layer is expected to send 4 and then 45, while typing 30 for the autosave number sends just
    // 30.
    auto typeInto = [](const char* label, const char* text) {
        return [label, text](QWidget* d) { type(fieldUnder<QSpinBox>(d, label), QLatin1String(text)); };
    };
    // Builds a row for one onion layer. The three rows differ only in name, label, key, signal and
    // getter, and the getter is a member pointer called on the window's editor.
    auto onion = [=](const char* name, const char* label, const char* key, void (Preferences::*signal)(int),
                     int (Editor::*opacity)() const) {
        return Setting{name, 3, key, 40, spinShows(label, 40), typeInto(label, "45"), signalOf(signal),
                       {"4", "45"}, "45", [opacity](MainWindow2& w) { QCOMPARE((w.editor->*opacity)(), 45); }};
    };
    // The two opacity sliders show the complement of the stored number. A seed of 80 would show
    // 100 - 80 = 20, which the slider's minimum lifts to 30; dragging to 55 sends 55 and stores
    // 100 - 55 = 45. For the curves a seed of 40 shows 60, and 25 is stored as 75.
    static const std::vector<Setting> table = {
        // General; a stored transparency of 80 is held at the slider's 30.
        {"window opacity", 0, "windowOpacity", 80, sliderShows("Window opacity", 30),
         [](QWidget* d) { drag(sliderIn(d, "Window opacity"), 55); }, signalOf(&Preferences::windowOpacityChange),
         {"55"}, "45", [](MainWindow2& w) { QCOMPARE(qRound(w.windowOpacity() * 100), 55); }},
        {"shadows", 0, "shadows", "true", checked("Shadows", true), clickBox("Shadows"),
         signalOf(&Preferences::shadowsChange), {"0"}, "false",
         [](MainWindow2& w) { QVERIFY(!w.scribbleArea->isShadowsEnabled()); }},
        {"tool cursors", 0, "toolCursors", "false", checked("Tool Cursors", false), clickBox("Tool Cursors"),
         signalOf(&Preferences::toolCursorsChange), {"2"}, "true", {}},
        // The checked button again sends its id again.
        {"background", 0, "background", "dots",
         [](QWidget* d) {
             // The seed "dots" belongs to id 4, so that button alone may be checked.
             for (int id = 1; id <= 5; ++id)
                 QCOMPARE(backgroundButton(d, id)->isChecked(), id == 4);
             // In the order of the ids, hence names[id - 1] below.
             const char* const names[] = {"checkerboard", "white", "grey", "dots", "weave"};
             for (int id = 1; id <= 5; ++id) {
                 // Paints the expected picture with the same brush that the canvas uses, so that a
                 // button's icon cannot drift from the background it selects.
                 QImage swatch(32, 32, QImage::Format_ARGB32_Premultiplied);
                 QPainter painter(&swatch);
                 painter.fillRect(swatch.rect(), ScribbleArea::getBackgroundBrush(QLatin1String(names[id - 1])));
                 painter.end();
                 // QImage comparison fails for differing formats, so the icon's image is converted
                 // first.
                 QCOMPARE(backgroundButton(d, id)->icon().pixmap(32, 32).toImage().convertToFormat(swatch.format()),
                          swatch);
             }
         },
         [](QWidget* d) {
             // The seed has id 4 checked, so the first click is a real change. The last id sent,
             // 3, decides what is stored, by its name: "grey".
             click(backgroundButton(d, 5));
             click(backgroundButton(d, 5));
             click(backgroundButton(d, 3));
         },
         signalOf(&Preferences::backgroundChange), {"5", "5", "3"}, "grey",
         [](MainWindow2& w) { QCOMPARE(w.scribbleArea->getBackground().color(), QColor(Qt::lightGray)); }},
        {"antialiasing", 0, "antialiasing", "false", checked("Antialiasing", false), clickBox("Antialiasing"),
         signalOf(&Preferences::antialiasingChange), {"2"}, "true",
         [](MainWindow2& w) { QVERIFY(w.scribbleArea->isAntialiasingEnabled()); }},
        {"gradients", 0, "gradients", "3",
         [](QWidget* d) {
             // Mode 3 belongs to Gradient1, and the None button clicked next stands for mode 1.
             QVERIFY(withText<QRadioButton>(d, QStringLiteral("Gradient1"))->isChecked());
             QVERIFY(!withText<QRadioButton>(d, QStringLiteral("Quick"))->isChecked());
         },
         [](QWidget* d) { click(withText<QRadioButton>(d, QStringLiteral("None"))); },
         signalOf(&Preferences::gradientsChange), {"1"}, "1",
         [](MainWindow2& w) { QCOMPARE(w.scribbleArea->getGradientsMode(), 1); }},
        {"curve opacity", 0, "curveOpacity", 40, sliderShows("Rendering", 60),
         [](QWidget* d) { drag(sliderIn(d, "Rendering"), 25); }, signalOf(&Preferences::curveOpacityChange),
         {"25"}, "75", [](MainWindow2& w) { QCOMPARE(w.scribbleArea->getCurveOpacity(), 0.25); }},
        {"curve smoothing", 0, "curveSmoothing", 40, sliderShows("Editing", 40),
         [](QWidget* d) { drag(sliderIn(d, "Editing"), 60); }, signalOf(&Preferences::curveSmoothingChange),
         {"60"}, "60", [](MainWindow2& w) { QCOMPARE(w.scribbleArea->getCurveSmoothing(), 3.0); }},
        {"high resolution", 0, "highResPosition", "false", checked("Tablet high-resolution position", false),
         clickBox("Tablet high-resolution position"), signalOf(&Preferences::highResPositionChange), {"2"}, "true",
         [](MainWindow2& w) { QVERIFY(w.scribbleArea->getStrokeManager()->isHighResPositionEnabled()); }},
        // Files
        {"autosave", 1, "autosave", "false", checked("Enable autosave", false), clickBox("Enable autosave"),
         signalOf(&Preferences::autosaveChange), {"2"}, "true", [](MainWindow2& w) { QVERIFY(w.editor->autosave); }},
        {"autosave number", 1, "autosaveNumber", 15, spinShows("Number of modifications before autosaving:", 15),
         typeInto("Number of modifications before autosaving:", "30"), signalOf(&Preferences::autosaveNumberChange),
         {"30"}, "30", [](MainWindow2& w) { QCOMPARE(w.editor->autosaveNumber, 30); }},
        // Timeline
        {"frame size", 2, "frameSize", 8, spinShows("Frame size in Pixels", 8), typeInto("Frame size in Pixels", "10"),
         signalOf(&Preferences::frameSizeChange), {"10"}, "10",
         [](MainWindow2& w) { QCOMPARE(w.timeLine->trackPanel->getFrameSize(), 10); }},
        // Every edit sends the field's text, partial numbers included.
        {"length", 2, "length", 500,
         [](QWidget* d) { QCOMPARE(fieldUnder<QLineEdit>(d, "Timeline size in Frames")->text(), QStringLiteral("500")); },
         [](QWidget* d) { type(fieldUnder<QLineEdit>(d, "Timeline size in Frames"), QStringLiteral("300")); },
         signalOf(&Preferences::lengthSizeChange), {"", "3", "30", "300"}, "300",
         [](MainWindow2& w) {
             // The text passed through "", "3" and "30" on its way; only the final 300 may remain,
             // both as the frame length and as the scroll bar's range.
             QCOMPARE(w.timeLine->getFrameLength(), 300);
             QCOMPARE(w.timeLine->hScrollBar->maximum(), 300);
         }},
        {"short scrub", 2, "shortScrub", "false", checked("Short scrub", false), clickBox("Short scrub"),
         signalOf(&Preferences::scrubChange), {"2"}, "true",
         [](MainWindow2& w) { QVERIFY(w.timeLine->trackPanel->isShortScrub()); }},
        // Tools
        onion("onion layer 1", "Onion layer 1 opacity - % (50 is recommended):", "onionLayer1Opacity",
              &Preferences::onionLayer1OpacityChange, &Editor::getOnionLayer1Opacity),
        onion("onion layer 2", "Onion layer 2 opacity - % (30 is recommended):", "onionLayer2Opacity",
              &Preferences::onionLayer2OpacityChange, &Editor::getOnionLayer2Opacity),
        onion("onion layer 3", "Onion layer 3 opacity - % (20 is recommended):", "onionLayer3Opacity",
              &Preferences::onionLayer3OpacityChange, &Editor::getOnionLayer3Opacity),
    };
    return table;
}

// What a page's controls show, in the order they were made.
QStringList pageState(QWidget* page)
{
    QStringList state;
    for (QWidget* widget : page->findChildren<QWidget*>()) {
        // Scroll bars are abstract sliders too, so their positions are part of the state.
        if (auto* slider = qobject_cast<QAbstractSlider*>(widget))
            state << QString::number(slider->value());
        else if (auto* spin = qobject_cast<QSpinBox*>(widget))
            state << QString::number(spin->value());
        else if (auto* button = qobject_cast<QAbstractButton*>(widget); button && button->isCheckable())
            state << QString::number(button->isChecked());
        else if (auto* field = qobject_cast<QLineEdit*>(widget); field && !qobject_cast<QSpinBox*>(field->parent()))
            state << field->text();
    }
    return state;
}

QStringList sentValues(const QSignalSpy& spy)
{
    QStringList values;
    // Turning the arguments into text lets int and string signals be compared alike. A spied
    // signal needs at least one argument.
    for (const QList<QVariant>& arguments : spy)
        values << arguments.at(0).toString();
    return values;
}

// Shows the window and makes it the active one, so that its shortcuts fire.
void activate(QWidget& window)
{
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QApplication::setActiveWindow(&window);
    // Activation may only arrive through the event loop. A key sent before it would find no active
    // window, and the shortcut would not fire.
    QTRY_VERIFY(window.isActiveWindow());
}

ToolType toolOf(MainWindow2& window)
{
    return window.scribbleArea->currentTool()->type();
}

}

// Qt Test calls initTestCase() once and init() before each test function, and again before each
// data row, so no row sees the settings left by another.
class TestPreferences : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { guitest::installConnectionGuard(); }

    void init() { guitest::resetSettings(); }

    void dialog()
    {
        // Built without a parent or main window, so nothing receives its signals and only the
        // dialog's own behaviour is tested.
        Preferences dialog(nullptr);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Preferences"));
        QListWidget* list = pageList(&dialog);
        QCOMPARE(list->viewMode(), QListView::IconMode);
        QCOMPARE(list->iconSize(), QSize(96, 84));
        QCOMPARE(list->movement(), QListView::Static);
        QCOMPARE(list->maximumWidth(), 128);
        QCOMPARE(list->spacing(), 12);
        QStringList texts;
        for (int row = 0; row < list->count(); ++row) {
            QListWidgetItem* item = list->item(row);
            texts << item->text();
            QVERIFY(!item->icon().isNull());
            QVERIFY(!item->icon().pixmap(64).isNull());
            QCOMPARE(item->textAlignment(), int(Qt::AlignHCenter));
            // Compared as a whole, so that an item that became editable or draggable would fail
            // too.
            QCOMPARE(item->flags(), Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        }
        QCOMPARE(texts, (QStringList{"General", "Files", "Timeline", "Tools", "Shortcuts"}));
        // The Tools and Files rows show the same picture. Icons have no comparison of their own,
        // so their rendered pixels are compared.
        QCOMPARE(list->item(3)->icon().pixmap(64).toImage(), list->item(1)->icon().pixmap(64).toImage());

        QStackedWidget* stack = pageStack(&dialog);
        QCOMPARE(stack->count(), 5);
        // The order of the pages must match the texts above, because a row number selects the
        // page.
        QVERIFY(qobject_cast<GeneralPage*>(stack->widget(0)));
        QVERIFY(qobject_cast<FilesPage*>(stack->widget(1)));
        QVERIFY(qobject_cast<TimelinePage*>(stack->widget(2)));
        QVERIFY(qobject_cast<ToolsPage*>(stack->widget(3)));
        QVERIFY(qobject_cast<ShortcutsPage*>(stack->widget(4)));
        QCOMPARE(list->currentRow(), 0);
        QCOMPARE(stack->currentIndex(), 0);

        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        showPage(&dialog, 4);
        showPage(&dialog, 2);
        // Without a current item the previous one decides.
        dialog.changePage(nullptr, list->item(1));
        QCOMPARE(stack->currentIndex(), 1);
        // With neither item given, the page stays as it was.
        dialog.changePage(nullptr, nullptr);
        QCOMPARE(stack->currentIndex(), 1);
    }

    // What each page shows when its keys read empty or 0.
    void fallbacks()
    {
        Preferences dialog(nullptr);
        // The store holds a transparency, so a missing value, read as 0, shows as full opacity.
        QCOMPARE(sliderIn(&dialog, "Window opacity")->value(), 100);
        QCOMPARE(sliderIn(&dialog, "Window opacity")->minimum(), 30);
        QVERIFY(!withText<QCheckBox>(&dialog, QStringLiteral("Shadows"))->isChecked());
        QVERIFY(withText<QCheckBox>(&dialog, QStringLiteral("Tool Cursors"))->isChecked());
        for (int id = 1; id <= 5; ++id) {
            // Without a stored name no button is preselected, although the buttons form a choice.
            QVERIFY(!backgroundButton(&dialog, id)->isChecked());
            QVERIFY(backgroundButton(&dialog, id)->text().isEmpty());
        }
        QVERIFY(withText<QCheckBox>(&dialog, QStringLiteral("Antialiasing"))->isChecked());
        QVERIFY(withText<QRadioButton>(&dialog, QStringLiteral("Quick"))->isChecked());
        QCOMPARE(sliderIn(&dialog, "Rendering")->value(), 100);
        // A smoothing that reads 0 is shown as 1.
        QCOMPARE(sliderIn(&dialog, "Editing")->value(), 1);
        QVERIFY(!withText<QCheckBox>(&dialog, QStringLiteral("Tablet high-resolution position"))->isChecked());
        QVERIFY(!withText<QCheckBox>(&dialog, QStringLiteral("Enable autosave"))->isChecked());
        QCOMPARE(fieldUnder<QSpinBox>(&dialog, "Number of modifications before autosaving:")->value(), 20);
        QCOMPARE(fieldUnder<QSpinBox>(&dialog, "Frame size in Pixels")->value(), 6);
        QCOMPARE(fieldUnder<QLineEdit>(&dialog, "Timeline size in Frames")->text(), QStringLiteral("240"));
        QVERIFY(!withText<QCheckBox>(&dialog, QStringLiteral("Short scrub"))->isChecked());
        // The percentages in these labels are advice and not fallbacks: a missing key shows 0.
        for (const char* label : {"Onion layer 1 opacity - % (50 is recommended):",
                                  "Onion layer 2 opacity - % (30 is recommended):",
                                  "Onion layer 3 opacity - % (20 is recommended):"})
            QCOMPARE(fieldUnder<QSpinBox>(&dialog, label)->value(), 0);

        // A length that is not a number shows the default too.
        store().setValue(QStringLiteral("length"), QStringLiteral("many"));
        // A new dialog is needed, since the controls take their values from the store while the
        // dialog is built.
        Preferences again(nullptr);
        QCOMPARE(fieldUnder<QLineEdit>(&again, "Timeline size in Frames")->text(), QStringLiteral("240"));
    }

    void settings_data()
    {
        // The column carries only an index into the table. Passing a Setting itself would require
        // declaring it to Qt's meta-type system.
        QTest::addColumn<int>("row");
        for (int i = 0; i < int(settingsTable().size()); ++i)
            QTest::newRow(settingsTable()[i].name) << i;
    }

    // Each setting as a user meets it in a real window: the page shows the
    // stored value, opening writes nothing, a change leaves as the dialog's
    // signal and its owner applies and stores it; a dialog opened later
    // shows the stored value.
    void settings()
    {
        QFETCH(int, row);
        const Setting& setting = settingsTable()[row];
        MainWindow2 window;
        // Seeded after the window is built, so that nothing the window writes at its start can
        // replace the seed. The snapshot follows, so it includes both.
        store().setValue(QLatin1String(setting.key), setting.seed);
        const QStringList before = snapshot();
        window.showPreferences();
        // The dialog is destroyed when it closes. The guarded pointer then turns null, which is
        // how the test notices it further down.
        QPointer<Preferences> dialog = window.preferences;
        QVERIFY(dialog);
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        // Compared only after the dialog is exposed, so that a write made while it is being shown
        // is caught too.
        QCOMPARE(snapshot(), before);

        showPage(dialog, setting.page);
        setting.shows(dialog);
        // The checks in the closure return only from the closure, so a failure has to be passed on
        // here before the control is touched.
        if (QTest::currentTestFailed())
            return;
        // The spies start after the dialog has filled its controls, so only emissions caused by
        // the change are counted.
        QSignalSpy sent(dialog.data(), setting.signal);
        QSignalSpy style(dialog.data(), &Preferences::styleChanged);
        QSignalSpy fontSize(dialog.data(), &Preferences::fontSizeChange);
        QSignalSpy label(dialog.data(), &Preferences::labelChange);
        setting.change(dialog);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(sentValues(sent), setting.sent);
        // Read without waiting: the receiver has to store the value before the signal's emission
        // returns.
        QCOMPARE(store().value(QLatin1String(setting.key)).toString(), setting.stored);
        if (setting.applied)
            setting.applied(window);
        // No control may set off these three signals; a sum of 0 means that each count is 0.
        QCOMPARE(style.count() + fontSize.count() + label.count(), 0);

        // Closing keeps the change; the next dialog shows it.
        const QStringList shown = pageState(pageStack(dialog)->widget(setting.page));
        QVERIFY(!shown.isEmpty());
        dialog->close();
        // Destruction goes through the event loop, so it is waited for.
        QTRY_VERIFY(!dialog);
        // Closing must neither revert the value nor write another one.
        QCOMPARE(store().value(QLatin1String(setting.key)).toString(), setting.stored);
        window.showPreferences();
        QVERIFY(window.preferences);
        QCOMPARE(pageState(pageStack(window.preferences)->widget(setting.page)), shown);
    }

    // A new onion-skin opacity shows at once, also on frames whose picture
    // the canvas had kept.
    void onionOpacityShowsAtOnce()
    {
        MainWindow2 window;
        window.resize(800, 600);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        Editor* editor = window.editor;
        ScribbleArea* canvas = editor->getScribbleArea();
        editor->setTool(PEN);
        editor->setCurrentLayer(0);
        const QPoint middle = canvas->rect().center();
        // The stroke runs 60 pixels to either side of the centre, so the pixel sampled below lies
        // on it.
        guitest::drawStroke(canvas, guitest::strokeLine(middle - QPoint(60, 0), middle + QPoint(60, 0), 12));
        editor->scrubTo(2);
        // The new key on frame 2 is empty. What shows of the stroke there comes from the preceding
        // frame, drawn as onion skin at 50 percent.
        editor->addKey();
        QCOMPARE(editor->currentFrame, 2);
        QVERIFY(canvas->isOnionPrevEnabled());
        QCOMPARE(editor->getOnionLayer1Opacity(), 50);
        // This grab also makes the canvas paint frame 2 with the old opacity, so a picture kept
        // from it would be out of date after the change.
        const QColor before = canvas->grab().toImage().pixelColor(middle);
        // Proves that the onion skin is visible at all; on a white pixel the comparison at the end
        // would mean nothing.
        QVERIFY(before != QColor(Qt::white));

        window.showPreferences();
        showPage(window.preferences, 3);
        type(fieldUnder<QSpinBox>(window.preferences, "Onion layer 1 opacity - % (50 is recommended):"),
             QStringLiteral("10"));
        QCOMPARE(editor->getOnionLayer1Opacity(), 10);
        // Neither the frame nor the drawing has changed since the first grab, so the new opacity
        // alone has to bring about the repaint.
        const QColor after = canvas->grab().toImage().pixelColor(middle);
        // A weaker onion skin lets more of the white ground through, so the pixel must become
        // lighter. The message shows both colours if it does not.
        QVERIFY2(after.lightness() > before.lightness(),
                 qPrintable(before.name() + QLatin1String(" -> ") + after.name()));
    }

    // The three signals that no control drives reach their owners all the
    // same (the table above covers the other seventeen).
    void undrivenSignalsAreConnected()
    {
        MainWindow2 window;
        // The dialog must come from the window, as its signals have to be connected to their
        // receivers.
        window.showPreferences();
        // Emitted by hand in place of a control. The store is read in the next line, so the
        // receiver has to run within the emission.
        emit window.preferences->labelChange(0);
        QCOMPARE(store().value(QStringLiteral("drawLabel")).toString(), QStringLiteral("false"));
        emit window.preferences->fontSizeChange(9);
        QCOMPARE(store().value(QStringLiteral("labelFontSize")).toInt(), 9);
        // The style is sent as a number but stored by its name.
        emit window.preferences->styleChanged(1);
        QCOMPARE(store().value(QStringLiteral("style")).toString(), QStringLiteral("aqua"));
    }

    // While a dialog is open no shortcut works; Escape closes and destroys
    // it, and the keys work again, with the Shortcuts page's edits.
    void escapeDestroysTheDialog()
    {
        MainWindow2 window;
        activate(window);
        window.showPreferences();
        QPointer<Preferences> dialog = window.preferences;
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        // The shortcuts are taken off the actions themselves, so each action of the window must
        // have an empty one.
        for (QAction* action : window.findChildren<QAction*>())
            QVERIFY2(action->shortcut().isEmpty(), qPrintable(action->objectName()));
        // The window is made active again while the dialog stays open. Otherwise E could fail
        // merely because the window is inactive.
        activate(window);
        QTest::keyClick(&window, Qt::Key_E);
        QCOMPARE(toolOf(window), PENCIL);

        // A new key for the eraser on the Shortcuts page.
        showPage(dialog, 4);
        auto* tree = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
        QAbstractItemModel* model = tree->model();
        QModelIndex eraser;
        for (int row = 0; row < model->rowCount(); ++row) {
            // The tree shows the command without its "Cmd" prefix, while the store's key below
            // keeps it.
            if (model->index(row, 0).data().toString() == QLatin1String("ToolEraser"))
                eraser = model->index(row, 0);
        }
        // Scrolled into view first, because the click needs a rectangle inside the viewport.
        tree->scrollTo(eraser);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, tree->visualRect(eraser).center());
        // The click has selected the row whose key the capture field now changes. The new key is
        // in the store at once, without a confirming button.
        QTest::keyClick(dialog->findChild<KeyCaptureLineEdit*>(), Qt::Key_F9, Qt::ShiftModifier);
        QCOMPARE(store().value(QStringLiteral("shortcuts/CmdToolEraser")).toString(), QStringLiteral("Shift+F9"));

        // Escape from the list of pages, as a user leaves the dialog.
        pageList(dialog)->setFocus();
        QTest::keyClick(pageList(dialog), Qt::Key_Escape);
        QTRY_VERIFY(!dialog);
        QCOMPARE(window.findChildren<Preferences*>().size(), 0);
        activate(window);
        // Shift+F9 works without a restart, so the keys handed back on closing are the stored ones
        // and not those the window started with.
        QTest::keyClick(&window, Qt::Key_F9, Qt::ShiftModifier);
        QCOMPARE(toolOf(window), ERASER);
        // An unedited key is tried as well, to show that the other shortcuts have returned too.
        QTest::keyClick(&window, Qt::Key_N);
        QCOMPARE(toolOf(window), PENCIL);

        // Reopened: the keys go again, and come back once it is closed.
        window.showPreferences();
        dialog = window.preferences;
        QVERIFY(window.findChild<QAction*>(QStringLiteral("actionEraser"))->shortcut().isEmpty());
        withText<QPushButton>(dialog, QStringLiteral("Close"))->click();
        QTRY_VERIFY(!dialog);
        // The edited key must survive a second round of taking away and giving back.
        QCOMPARE(window.findChild<QAction*>(QStringLiteral("actionEraser"))->shortcut(),
                 QKeySequence(Qt::SHIFT | Qt::Key_F9));
    }

    // The keys come back only when the last of several dialogs has gone; a
    // window closed with a dialog open takes the dialog with it.
    void twoDialogs()
    {
        // Declared outside the inner block so that it outlives the window and can be checked after
        // the window is gone.
        QPointer<Preferences> second;
        {
            MainWindow2 window;
            activate(window);
            window.showPreferences();
            QPointer<Preferences> first = window.preferences;
            window.showPreferences();
            second = window.preferences;
            // Each call opens another dialog, and window.preferences points to the newest. The
            // first one stays open, so the test keeps its own pointer to it.
            QVERIFY(first && second && first != second);
            QVERIFY(first->isVisible());

            QTest::keyClick(first, Qt::Key_Escape);
            QTRY_VERIFY(!first);
            // One dialog is still open, so closing the first must not bring the keys back yet.
            QVERIFY(window.findChild<QAction*>(QStringLiteral("actionEraser"))->shortcut().isEmpty());
            activate(window);
            QTest::keyClick(&window, Qt::Key_E);
            QCOMPARE(toolOf(window), PENCIL);

            second->close();
            QTRY_VERIFY(!second);
            // The default key E returns here, as this test has edited no shortcut.
            QCOMPARE(window.findChild<QAction*>(QStringLiteral("actionEraser"))->shortcut(), QKeySequence(Qt::Key_E));
            activate(window);
            QTest::keyClick(&window, Qt::Key_E);
            QCOMPARE(toolOf(window), ERASER);

            // Left open on purpose: the end of the block destroys the window while this dialog
            // exists.
            window.showPreferences();
            second = window.preferences;
        }
        // Checked without waiting, since the dialog has to go within the window's destructor and
        // not later through the event loop.
        QVERIFY(!second);
    }
};

// The .moc file is included at the end because a class with Q_OBJECT is defined in this .cpp file;
// the generated code needs the full class above it.
TARVIK_GUI_TEST_MAIN(TestPreferences)
#include "tst_preferences.moc"
