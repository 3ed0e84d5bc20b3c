/*
 * Drives a shown ShortcutsPage with simulated clicks and key presses, then compares the tree's
 * rows, the capture field and the label with the "shortcuts" group in the settings store. Before
 * each test the settings are reset and the defaults written, so an entry that the page should list
 * when it opens is stored before the Page is built. Clicking a row chooses the command, and the
 * next captured sequence is stored under it. The capture cases test the field alone, without a
 * page.
 */
#include <QAbstractItemModel>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTreeView>
#include <QtTest>

#include "defaultshortcuts.h"
#include "dialoganswers.h"
#include "guitestutil.h"
#include "keycapturelineedit.h"
#include "shortcutspage.h"

namespace {

// Built on the first call, not during static initialisation. The helpers and tests share this one
// handle, so a group left open by beginGroup would also prefix the keys that stored() asks for.
QSettings& store()
{
    static QSettings settings(QStringLiteral("Tarvik"), QStringLiteral("Tarvik"));
    return settings;
}

// A missing key and a key with an empty sequence both give an empty string, so a test that must
// tell them apart asks store().contains(), as restoreDefaults does.
QString stored(const QString& key)
{
    return store().value(QStringLiteral("shortcuts/") + key).toString();
}

// A shown page over the group as the store holds it, driven by mouse and
// keys as a user drives it.
struct Page
{
    Page()
    {
        page.resize(360, 600);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
    }
    QTreeView* tree() const { return page.findChild<QTreeView*>(QStringLiteral("treeView")); }
    // Asked of the tree on each call rather than kept, so the helpers still read the right model
    // if the page replaces it on a reload.
    QAbstractItemModel* model() const { return tree()->model(); }
    KeyCaptureLineEdit* field() const { return page.findChild<KeyCaptureLineEdit*>(QStringLiteral("keySeqLineEdit")); }
    QLabel* actionName() const { return page.findChild<QLabel*>(QStringLiteral("actionNameLabel")); }
    // The rows as "name=sequence".
    QStringList rows() const
    {
        QStringList list;
        for (int row = 0; row < model()->rowCount(); ++row)
            list << model()->index(row, 0).data().toString() + QLatin1Char('=')
                        + model()->index(row, 1).data().toString();
        return list;
    }
    // Returns -1 for an unknown name. That row gives an invalid index, which click() rejects, and
    // listing() uses it to show that a command is absent.
    int rowOf(const QString& name) const
    {
        for (int row = 0; row < model()->rowCount(); ++row) {
            if (model()->index(row, 0).data().toString() == name)
                return row;
        }
        return -1;
    }
    void click(const QString& name, int column = 0)
    {
        const QModelIndex index = model()->index(rowOf(name), column);
        QVERIFY(index.isValid());
        // The row may lie outside the view of a 600 pixel page. Scroll first and take the
        // rectangle afterwards, since visualRect() gives viewport coordinates for the current
        // scroll position.
        tree()->scrollTo(index);
        QTest::mouseClick(tree()->viewport(), Qt::LeftButton, Qt::NoModifier, tree()->visualRect(index).center());
    }
    // The event goes straight to the field, with or without focus, so captureWithoutCommand can
    // press keys before any row is clicked.
    void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) { QTest::keyClick(field(), Qt::Key(key), modifiers); }

    ShortcutsPage page{nullptr};
};

}

class TestShortcutsPage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { guitest::installConnectionGuard(); }

    void init()
    {
        // The reset must precede the defaults, which give the 61 entries that listing() and
        // restoreDefaults() count on.
        guitest::resetSettings();
        restoreShortcutsToDefault();
    }

    // Every key of the group in the store's order, less "Cmd", with its
    // sequence as the user reads it; only the sequences can be edited.
    void listing()
    {
        // A key outside the defaults: 61 defaults and this one make the 62 rows expected below.
        store().setValue(QStringLiteral("shortcuts/CmdNoAction"), QStringLiteral("Ctrl+F9"));
        Page page;
        QCOMPARE(page.model()->rowCount(), 62);
        QCOMPARE(page.model()->columnCount(), 2);
        store().beginGroup(QStringLiteral("shortcuts"));
        const QStringList keys = store().allKeys();
        store().endGroup();
        // Row n must show key n, so this checks the order as well as the names. mid(3) cuts off
        // "Cmd": "CmdPlay" becomes "Play".
        for (int row = 0; row < keys.size(); ++row)
            QCOMPARE(page.model()->index(row, 0).data().toString(), keys.at(row).mid(3));
        const QStringList rows = page.rows();
        for (const char* row : {"GotoPreviousFrame=,", "GotoNextFrame=.", "Play=Return", "NewFile=Ctrl+N",
                                "SaveAs=Ctrl+Shift+S", "ImportImage=", "NoAction=Ctrl+F9", "Exit=Ctrl+Q"})
            QVERIFY2(rows.contains(QLatin1String(row)), row);
        QCOMPARE(page.rowOf(QStringLiteral("ImportMovie")), -1);
        QCOMPARE(page.rowOf(QStringLiteral("Help")), -1);
        const int play = page.rowOf(QStringLiteral("Play"));
        QVERIFY(!(page.model()->flags(page.model()->index(play, 0)) & Qt::ItemIsEditable));
        QVERIFY(page.model()->flags(page.model()->index(play, 1)) & Qt::ItemIsEditable);
        QCOMPARE(page.actionName()->text(), QStringLiteral("None"));
        QCOMPARE(page.page.findChild<QPushButton*>(QStringLiteral("restoreShortcutsButton"))->text(),
                 QStringLiteral("Restore Default Shortcuts"));
    }

    void capture_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("captured");
        // An empty expected text marks a press that must not be captured, here a modifier key on
        // its own; capture() branches on it.
        QTest::newRow("shift alone") << int(Qt::Key_Shift) << int(Qt::ShiftModifier) << QString();
        QTest::newRow("control alone") << int(Qt::Key_Control) << int(Qt::ControlModifier) << QString();
        QTest::newRow("alt alone") << int(Qt::Key_Alt) << int(Qt::AltModifier) << QString();
        QTest::newRow("meta alone") << int(Qt::Key_Meta) << int(Qt::MetaModifier) << QString();
        QTest::newRow("shift a") << int(Qt::Key_A) << int(Qt::ShiftModifier) << "Shift+A";
        QTest::newRow("ctrl alt x") << int(Qt::Key_X) << int(Qt::ControlModifier | Qt::AltModifier) << "Ctrl+Alt+X";
        QTest::newRow("meta f2") << int(Qt::Key_F2) << int(Qt::MetaModifier) << "Meta+F2";
        // Backspace and Delete edit the text of an ordinary line edit; here they must be captured
        // like other keys.
        QTest::newRow("backspace") << int(Qt::Key_Backspace) << 0 << "Backspace";
        QTest::newRow("delete") << int(Qt::Key_Delete) << 0 << "Del";
        QTest::newRow("comma") << int(Qt::Key_Comma) << 0 << ",";
        QTest::newRow("keypad ignored") << int(Qt::Key_5) << int(Qt::KeypadModifier) << "5";
    }

    // A key press becomes the field's text and one captured sequence; no
    // press edits the field as text.
    void capture()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, captured);
        KeyCaptureLineEdit field(nullptr);
        field.setText(QStringLiteral("before"));
        QSignalSpy spy(&field, &KeyCaptureLineEdit::keyCaptured);
        // QTest fails the case if an announced message never arrives, so this also checks that a
        // lone modifier is logged. It has to be announced before the event is sent.
        if (captured.isEmpty())
            QTest::ignoreMessage(QtDebugMsg, "only!");
        QKeyEvent press(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers));
        QCoreApplication::sendEvent(&field, &press);
        QVERIFY(press.isAccepted());
        if (captured.isEmpty()) {
            QCOMPARE(spy.count(), 0);
            QCOMPARE(field.text(), QStringLiteral("before"));
        } else {
            QCOMPARE(spy.count(), 1);
            QCOMPARE(spy.at(0).at(0).value<QKeySequence>().toString(QKeySequence::PortableText), captured);
            QCOMPARE(field.text(), captured);
        }
    }

    // A click picks the command (either column) and gives the field the
    // keys; a captured sequence is stored at once and listed.
    void storeCaptured()
    {
        Page page;
        QTest::ignoreMessage(QtDebugMsg, "You Select Item: P");
        page.click(QStringLiteral("ToolPen"), 1);
        QCOMPARE(page.actionName()->text(), QStringLiteral("ToolPen"));
        QCOMPARE(page.field()->text(), QStringLiteral("P"));
        QTRY_VERIFY(page.field()->hasFocus());

        QTest::ignoreMessage(QtDebugMsg, "Shortcut CmdToolPen = Ctrl+Shift+P");
        page.press(Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(stored(QStringLiteral("CmdToolPen")), QStringLiteral("Ctrl+Shift+P"));
        QVERIFY(page.rows().contains(QStringLiteral("ToolPen=Ctrl+Shift+P")));
        QCOMPARE(page.field()->text(), QStringLiteral("Ctrl+Shift+P"));

        // The command's own sequence again: stored without a question.
        DialogAnswers answers;
        page.press(Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(stored(QStringLiteral("CmdToolPen")), QStringLiteral("Ctrl+Shift+P"));
        // The recorder was created before the press, so an empty list shows that a command does
        // not conflict with itself.
        QCOMPARE(answers.messages, QStringList());
    }

    // Without a clicked command a capture shows its keys and stores nothing.
    void captureWithoutCommand()
    {
        Page page;
        page.press(Qt::Key_F9, Qt::ControlModifier);
        QCOMPARE(page.field()->text(), QStringLiteral("Ctrl+F9"));
        store().beginGroup(QStringLiteral("shortcuts"));
        for (const QString& key : store().allKeys())
            QVERIFY(store().value(key).toString() != QLatin1String("Ctrl+F9"));
        store().endGroup();
    }

    void conflict_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("openFile");
        QTest::addColumn<QString>("newFile");
        QTest::newRow("yes") << int(QMessageBox::Yes) << "Ctrl+N" << "";
        QTest::newRow("no") << int(QMessageBox::No) << "Ctrl+O" << "Ctrl+N";
        // Cancel is not clicked as a button: conflict() takes this value as the sign to reject the
        // dialog.
        QTest::newRow("closed") << int(QMessageBox::Cancel) << "Ctrl+O" << "Ctrl+N";
    }

    // A sequence another command holds asks first; Yes empties every
    // command that holds it, anything else stores nothing.
    void conflict()
    {
        QFETCH(int, answer);
        QFETCH(QString, openFile);
        QFETCH(QString, newFile);
        // Gives Ctrl+N a second holder beside NewFile, so Yes must empty both. That is why CmdExit
        // is later compared with the value expected of CmdNewFile.
        store().setValue(QStringLiteral("shortcuts/CmdExit"), QStringLiteral("Ctrl+N"));
        Page page;
        page.click(QStringLiteral("OpenFile"));

        DialogAnswers answers;
        // These three start with values that the checks below refuse, so the checks cannot pass
        // unless the handler has filled them in. The parent, for one, starts as the page where
        // null is expected.
        bool defaultIsNo = false;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QWidget* parent = &page.page;
        // Set up before the key press, because the question is opened and answered while press()
        // runs. The box's properties are copied out here so that they can be checked afterwards.
        answers.then([&](QWidget* dialog) {
            auto* box = static_cast<QMessageBox*>(dialog);
            defaultIsNo = box->defaultButton() == box->button(QMessageBox::No);
            icon = box->icon();
            parent = box->parentWidget();
            if (answer == QMessageBox::Cancel)
                box->reject();
            else
                box->button(QMessageBox::StandardButton(answer))->click();
        });
        page.press(Qt::Key_N, Qt::ControlModifier);
        QVERIFY(answers.done());
        QCOMPARE(answers.messages, QStringList{" | Shortcut Conflict! | Ctrl+N is already used, overwrite?"});
        QVERIFY(defaultIsNo);
        QCOMPARE(icon, QMessageBox::Warning);
        QCOMPARE(parent, nullptr);

        QCOMPARE(stored(QStringLiteral("CmdOpenFile")), openFile);
        QCOMPARE(stored(QStringLiteral("CmdNewFile")), newFile);
        QCOMPARE(stored(QStringLiteral("CmdExit")), newFile);
        QVERIFY(page.rows().contains(QStringLiteral("OpenFile=") + openFile));
        QVERIFY(page.rows().contains(QStringLiteral("NewFile=") + newFile));
        // After a refusal the field is empty: it shows neither the refused Ctrl+N nor the Ctrl+O
        // that OpenFile keeps.
        QCOMPARE(page.field()->text(), answer == QMessageBox::Yes ? QStringLiteral("Ctrl+N") : QString());
    }

    // The button brings back the defaults, drops every other key and lists
    // the result; the chosen command and the field stay as they were.
    void restoreDefaults()
    {
        Page page;
        page.click(QStringLiteral("ToolPen"));
        page.press(Qt::Key_P, Qt::ControlModifier | Qt::AltModifier);
        // Written straight to the store behind the open page. The restore must remove this key,
        // which leaves the 61 default rows.
        store().setValue(QStringLiteral("shortcuts/CmdImportMovie"), QStringLiteral("Ctrl+M"));
        QTest::mouseClick(page.page.findChild<QPushButton*>(QStringLiteral("restoreShortcutsButton")), Qt::LeftButton);
        QCOMPARE(stored(QStringLiteral("CmdToolPen")), QStringLiteral("P"));
        QVERIFY(!store().contains(QStringLiteral("shortcuts/CmdImportMovie")));
        QCOMPARE(page.model()->rowCount(), 61);
        QVERIFY(page.rows().contains(QStringLiteral("ToolPen=P")));
        QCOMPARE(page.actionName()->text(), QStringLiteral("ToolPen"));
        QCOMPARE(page.field()->text(), QStringLiteral("Ctrl+Alt+P"));

        // The same row stays chosen after the reload.
        page.press(Qt::Key_F9);
        // A capture without a chosen command stores nothing, so F9 arriving here shows that
        // ToolPen is still chosen.
        QCOMPARE(stored(QStringLiteral("CmdToolPen")), QStringLiteral("F9"));
    }
};

TARVIK_GUI_TEST_MAIN(TestShortcutsPage)
#include "tst_shortcutspage.moc"
