/*
 * Checks the menus of the main window: their structure, what each action looks like, which
 * shortcut it takes from the settings and what triggering it does. Three tables drive most of it:
 * the expected default shortcuts, the expected properties of the actions, and a list pairing each
 * action with a preparation and a check. The last of these runs on a small prepared document whose
 * pixel counts and key positions are known, with dialog answers queued before the action is
 * triggered. Settings are shared between the tests and the windows through one store, which is
 * reset before every test and data row; values must be stored before a window is built or its
 * shortcuts are loaded again.
 */
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QFile>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QStatusBar>
#include <QUrl>
#include <QtTest>

#include <functional>
#include <vector>

#include "backupelement.h"
#include "basetool.h"
#include "bitmapimage.h"
#include "defaultshortcuts.h"
#include "dialoganswers.h"
#include "editor.h"
#include "guitestutil.h"
#include "layer.h"
#include "layerbitmap.h"
#include "mainwindow2.h"
#include "object.h"
#include "palette.h"
#include "preferences.h"
#include "scribblearea.h"
#include "timeline.h"
#include "toolsetwidget.h"

namespace {

// The compiled-in defaults, in the order of the file.
const struct
{
    // The name below the "shortcuts" group of the settings, without the group's prefix.
    const char* key;
    // Portable text as QKeySequence reads it. An empty string means that the command has a key in
    // the settings but no shortcut.
    const char* sequence;
} defaultTable[] = {
    {"CmdNewFile", "Ctrl+N"},
    {"CmdOpenFile", "Ctrl+O"},
    {"CmdSaveFile", "Ctrl+S"},
    {"CmdSaveAs", "Ctrl+Shift+S"},
    {"CmdPrint", "Ctrl+P"},
    {"CmdExit", "Ctrl+Q"},
    {"CmdImportImage", ""},
    {"CmdImportImageSequence", ""},
    {"CmdImportSound", ""},
    {"CmdExportXsheet", "Ctrl+Alt+X"},
    {"CmdExportImageSequence", "Ctrl+R"},
    {"CmdExportImage", "Ctrl+Shift+R"},
    {"CmdExportMovie", ""},
    {"CmdExportPalette", ""},
    {"CmdExportSvgImage", ""},
    {"CmdExportSound", "Ctrl+I"},
    {"CmdUndo", "Ctrl+Z"},
    {"CmdRedo", "Ctrl+Shift+Z"},
    {"CmdCut", "Ctrl+X"},
    {"CmdCopy", "Ctrl+C"},
    {"CmdPaste", "Ctrl+V"},
    {"CmdSelectAll", "Ctrl+A"},
    {"CmdDeselectAll", "Ctrl+Shift+A"},
    {"CmdClear", "Ctrl+D"},
    {"CmdPreferences", ""},
    {"CmdResetWindows", ""},
    {"CmdZoomIn", "Ctrl+Up"},
    {"CmdZoomOut", "Ctrl+Down"},
    {"CmdRotateClockwise", "R"},
    {"CmdRotateAntiClosewise", "Z"},
    {"CmdResetZoomRotate", "Ctrl+H"},
    {"CmdFlipHorizontal", "Shift+H"},
    {"CmdFlipVertical", "Shift+V"},
    {"CmdPreview", "Alt+P"},
    {"CmdGrid", "G"},
    {"CmdOnionSkinPrevious", "O"},
    {"CmdOnionSkinNext", "Alt+O"},
    {"CmdPlay", "Return"},
    {"CmdLoop", "Ctrl+L"},
    {"CmdGotoNextFrame", "."},
    {"CmdGotoPreviousFrame", ","},
    {"CmdAddFrame", "F7"},
    {"CmdDuplicateFrame", "F6"},
    {"CmdRemoveFrame", "Shift+F5"},
    {"CmdToolMove", "Q"},
    {"CmdToolClear", "L"},
    {"CmdToolSelect", "V"},
    {"CmdToolBrush", "B"},
    {"CmdToolPolyline", "Y"},
    {"CmdToolSmudge", "A"},
    {"CmdToolPen", "P"},
    {"CmdToolHand", "H"},
    {"CmdToolPencil", "N"},
    {"CmdToolBucket", "K"},
    {"CmdToolEyedropper", "I"},
    {"CmdToolEraser", "E"},
    {"CmdNewBitmapLayer", ""},
    {"CmdNewVectorLayer", ""},
    {"CmdNewSoundLayer", ""},
    {"CmdNewCameraLayer", ""},
    {"CmdDeleteCurrentLayer", ""},
};

// A key missing from the table gives a null string, which compares equal to the empty sequence of
// a known key. actionTable() depends on that for CmdImportMovie, CmdImportPalette and CmdHelp,
// which the defaults do not contain.
QString defaultSequence(const QString& key)
{
    for (const auto& entry : defaultTable) {
        if (key == QLatin1String(entry.key))
            return QLatin1String(entry.sequence);
    }
    return QString();
}

QSettings& store()
{
    // Created on first use and kept for the whole run. QSettings objects of one process with the
    // same organisation and application share their values, so what is set here is seen at once by
    // the window and the other way round.
    static QSettings settings(QStringLiteral("Tarvik"), QStringLiteral("Tarvik"));
    return settings;
}

// The keys come back without the "shortcuts/" prefix. The group must be closed again because the
// store is shared: left open, a later "shortcuts/CmdHelp" would mean
// "shortcuts/shortcuts/CmdHelp".
QStringList shortcutKeys()
{
    store().beginGroup(QStringLiteral("shortcuts"));
    const QStringList keys = store().allKeys();
    store().endGroup();
    return keys;
}

// Object names of a menu's entries, "-" for a separator and the submenu's
// object name for a submenu.
QStringList entries(const QWidget* menu)
{
    QStringList names;
    // The parameter is a plain QWidget so that the menu bar can be listed like a menu. The action
    // that opens a submenu is described by the name of that submenu, which is why the menu is
    // asked for before the action's own name.
    for (const QAction* action : menu->actions()) {
        if (action->isSeparator())
            names << QStringLiteral("-");
        else if (action->menu())
            names << action->menu()->objectName();
        else
            names << action->objectName();
    }
    return names;
}

// Shows the window and makes it the active one, as shortcuts need; under
// Xvfb without a window manager nothing activates a window by itself.
void activate(QWidget& window)
{
    // The order matters: the window must be on screen before it can be activated, and activation
    // arrives through the event loop, so it is waited for rather than checked once. A failed check
    // leaves only this helper, and the calling test runs on with the failure recorded.
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QApplication::setActiveWindow(&window);
    QTRY_VERIFY(window.isActiveWindow());
}

// Receives the URLs the program asks the desktop to open.
class UrlCatcher : public QObject
{
    Q_OBJECT

public:
    // Expected to hold one entry after the Help action and to stay empty for the other actions.
    QList<QUrl> urls;

public slots:
    // Found by its name through the string passed to setUrlHandler(), hence a slot.
    void open(const QUrl& url) { urls << url; }
};

// A window with a small document: a red block in the bitmap key at frame 1
// and a second bitmap key at frame 5.
struct Host
{
    Host()
    {
        // The key stays the same object in the layer; the assignment below only replaces its
        // content with a transparent 100 x 100 picture.
        BitmapImage* key = bitmapKey(1);
        *key = BitmapImage(window.object, QRect(0, 0, 100, 100), QColor(Qt::transparent));
        BitmapImage block(window.object, QRect(10, 10, 30, 20), QColor(Qt::red));
        // The block covers 30 x 20 pixels, which is where the 600 in the checks comes from.
        key->paste(&block);
        // With keys at 1 and 5 there is a gap for the actions that insert a key at 2, and a second
        // key that can be removed.
        bitmapLayer()->addImageAtFrame(5);
        // The layer was changed behind the Editor's back, so the last frame has to be worked out
        // again.
        window.editor->updateMaxFrame();
        // Cleared last, so that a set flag after the action can only come from the action or its
        // preparation.
        window.object->modified = false;
        // Used only to compare addresses after a new document was made; it is not dereferenced, so
        // it does not matter whether that document still exists.
        firstObject = window.object;
    }
    // Gives null for an unknown name; actionsReachTheirReceivers() checks for that before it
    // triggers anything.
    QAction* action(const QString& name) const { return window.findChild<QAction*>(name); }
    Editor* editor() const { return window.editor; }
    ScribbleArea* canvas() const { return window.scribbleArea; }
    // Looks the layer up through the window each time, so it follows a change of document. The
    // cast is unchecked and needs a bitmap layer at index 0.
    LayerBitmap* bitmapLayer() const { return static_cast<LayerBitmap*>(window.object->getLayer(0)); }
    BitmapImage* bitmapKey(int frame) const { return bitmapLayer()->getBitmapImageAtFrame(frame); }
    ToolType tool() const { return canvas()->currentTool()->type(); }
    // Red pixels in the key at frame 1.
    int redPixels() const
    {
        // The bounds of the picture are inclusive, hence <= in both loops. A pixel counts if alpha
        // and red both exceed 128, so the transparent ground adds nothing and the untouched block
        // gives 600.
        const BitmapImage* key = bitmapKey(1);
        int count = 0;
        for (int y = key->top(); y <= key->bottom(); ++y)
            for (int x = key->left(); x <= key->right(); ++x)
                count += qAlpha(key->pixel(x, y)) > 128 && qRed(key->pixel(x, y)) > 128;
        return count;
    }
    // The selection matches the red block exactly: cutting it leaves no red pixel and copying it
    // yields a picture of 30 x 20.
    void select() { canvas()->setSelection(QRectF(10, 10, 30, 20), true); }

    // Declared before the answers, so the window is built first and destroyed after them.
    MainWindow2 window;
    // Filled by the preparation step, since a modal dialog blocks the triggered action until it is
    // answered. The test later asks whether all prepared answers were used.
    DialogAnswers answers;
    Object* firstObject = nullptr;
    // The class of a dialog that came up.
    QString seen;
};

// What triggering one action must do, checked on a fresh window.
struct Reach
{
    // Object name of the action, also used as the name of the test row. It points to a string
    // literal, so it stays valid as long as the table.
    const char* action;
    // Runs on the fresh host before the trigger. It may be empty when the action needs no
    // preparation.
    std::function<void(Host&)> arrange;
    // Runs after the trigger and may be empty as well, as it is for the Help action, whose effect
    // is seen outside the host.
    std::function<void(Host&)> check;
};

// Built once, on the first call, and then handed out by reference, so rows can be addressed by
// index. A new action in the form needs a row here, or everyActionIsReached() reports it as
// missing.
const std::vector<Reach>& reaches()
{
    // Starts from a different tool, since otherwise an action that did nothing would pass. The
    // others start from the pencil; the pencil itself starts from the eraser.
    auto tool = [](const char* name, ToolType type) {
        // The type is captured by value because the stored functions are called long after this
        // helper has returned.
        return Reach{name, [type](Host& h) { h.editor()->setTool(type == PENCIL ? ERASER : PENCIL); },
                     [type](Host& h) { QCOMPARE(h.tool(), type); }};
    };
    // The dialog is cancelled, so no file is read or written. Comparing the whole list of titles
    // also shows that exactly one file dialog came up.
    auto fileDialog = [](const char* name, const char* title) {
        return Reach{name, [](Host& h) { h.answers.cancel(); },
                     [title](Host& h) { QCOMPARE(h.answers.fileDialogTitles, QStringList{QLatin1String(title)}); }};
    };
    auto newLayer = [](const char* name, int type) {
        // A new document has three layers, so the added one is the fourth, has index 3 and must
        // have become the current one.
        return Reach{name, {}, [type](Host& h) {
                         QCOMPARE(h.window.object->getLayerCount(), 4);
                         QCOMPARE(h.window.object->getLayer(3)->type, type);
                         QCOMPARE(h.editor()->currentLayer, 3);
                     }};
    };
    auto clears = [](const char* name) {
        // Nothing is selected beforehand: the whole key is emptied, and the newest undo record
        // must carry the label of the clearing.
        return Reach{name, {}, [](Host& h) {
                         QCOMPARE(h.redPixels(), 0);
                         QCOMPARE(h.editor()->backupList.last()->undoText, QStringLiteral("ClearImg"));
                     }};
    };
    // For entries that can be triggered but must leave everything as it was. The selection is made
    // first so that there is an area the entry could have acted on; pixels, selection, modified
    // flag and undo records are then compared.
    auto nothing = [](const char* name) {
        return Reach{name, [](Host& h) { h.select(); }, [](Host& h) {
                         QCOMPARE(h.redPixels(), 600);
                         QVERIFY(h.canvas()->selectionActive);
                         QVERIFY(!h.window.object->modified);
                         QVERIFY(h.editor()->backupList.isEmpty());
                     }};
    };
    auto disabled = [](const char* name) {
        // QAction::trigger() does nothing on a disabled action, so the current frame and the
        // modified flag must be unchanged. The name is captured to look the action up again.
        return Reach{name, {}, [name](Host& h) {
                         QVERIFY(!h.action(QLatin1String(name))->isEnabled());
                         QCOMPARE(h.editor()->currentFrame, 1);
                         QVERIFY(!h.window.object->modified);
                     }};
    };
    static const std::vector<Reach> table = {
        // File
        {"actionNew", {}, [](Host& h) {
             // Three things tell the new document apart: another address, the same one in window
             // and Editor, and a first layer with a key at 1 only, where the prepared document had
             // keys at 1 and 5.
             QVERIFY(h.window.object != h.firstObject);
             QCOMPARE(h.editor()->object, h.window.object);
             QCOMPARE(static_cast<LayerBitmap*>(h.window.object->getLayer(0))->framePositions, QList<int>{1});
         }},
        fileDialog("actionOpen", "Open File..."),
        fileDialog("actionSave", "Save As..."),
        fileDialog("actionSave_as", "Save As..."),
        fileDialog("actionImport_Image", "Import image..."),
        fileDialog("actionImport_Image_Sequence", "Select one or more files to open"),
        fileDialog("actionImport_Movie", "Import movie"),
        {"actionImport_Sound", [](Host& h) {
             // Creating the sound layer also makes it the current one, so the import is tried with
             // a sound layer selected.
             h.editor()->newSoundLayer();
             h.answers.cancel();
         },
         [](Host& h) { QCOMPARE(h.answers.fileDialogTitles, QStringList{QStringLiteral("Import sound...")}); }},
        fileDialog("actionImport_Palette", "Import"),
        fileDialog("actionExport_X_sheet", "Save As"),
        fileDialog("actionExport_Image_Sequence", "Save Image Sequence"),
        fileDialog("actionExport_Image", "Save Image"),
        fileDialog("actionExport_Movie", "Export Movie As..."),
        fileDialog("actionExport_Svg_Image", "Save SVG"),
        fileDialog("actionExport_Palette", "Export As"),
        {"actionPrint", [](Host& h) {
             // The dialog is open only during the trigger, so its class name is noted for the
             // later check, and reject() ends it without printing. Capturing the host by reference
             // works because the host outlives the trigger.
             h.answers.then([&h](QWidget* dialog) {
                 h.seen = QLatin1String(dialog->metaObject()->className());
                 static_cast<QDialog*>(dialog)->reject();
             });
         },
         [](Host& h) { QCOMPARE(h.seen, QStringLiteral("QPrintPreviewDialog")); }},
        {"actionExit", [](Host& h) {
             // The window has to be visible first; a window never shown would satisfy the check
             // below without the action doing anything.
             h.window.show();
             QVERIFY(QTest::qWaitForWindowExposed(&h.window));
         },
         [](Host& h) { QTRY_VERIFY(!h.window.isVisible()); }},
        // Edit
        {"actionUndo", [](Host& h) { h.editor()->backup(QStringLiteral("Brush")); },
         [](Host& h) { QCOMPARE(h.editor()->backupIndex, -1); }},
        {"actionRedo", [](Host& h) {
             // One record puts backupIndex at 0 and undo() lowers it to -1, so a redo that works
             // has to bring it back to 0.
             h.editor()->backup(QStringLiteral("Brush"));
             h.editor()->undo();
         },
         [](Host& h) { QCOMPARE(h.editor()->backupIndex, 0); }},
        {"actionCut", [](Host& h) { h.select(); }, [](Host& h) {
             // Cutting takes the pixels away and also ends the selection, whereas copying, below,
             // leaves all 600 pixels in place.
             QCOMPARE(h.redPixels(), 0);
             QVERIFY(!h.canvas()->selectionActive);
         }},
        {"actionCopy", [](Host& h) { h.select(); }, [](Host& h) {
             QCOMPARE(h.redPixels(), 600);
             // The clipboard holds only the selected area, not the 100 x 100 picture it was taken
             // from.
             QCOMPARE(QApplication::clipboard()->image().size(), QSize(30, 20));
         }},
        {"actionPaste", [](Host& h) {
             // Copying first gives the clipboard something to paste. The paste is recognised by
             // the switch to the move tool.
             h.select();
             h.editor()->copy();
         },
         [](Host& h) { QCOMPARE(h.tool(), MOVE); }},
        clears("actionDelete"),
        nothing("actionCrop"),
        nothing("actionCrop_To_Selection"),
        {"actionSelect_All", {}, [](Host& h) { QVERIFY(h.canvas()->selectionActive); }},
        {"actionDeselect_All", [](Host& h) { h.select(); }, [](Host& h) {
             // Letting go of the selection must not lose what was in it: the block still has its
             // 600 pixels.
             QVERIFY(!h.canvas()->selectionActive);
             QCOMPARE(h.redPixels(), 600);
         }},
        {"actionPreference", {}, [](Host& h) {
             QVERIFY(h.window.preferences);
             // Creating the window and showing it are checked apart; the display may take a turn
             // of the event loop, so it is waited for.
             QTRY_VERIFY(h.window.preferences->isVisible());
             QCOMPARE(h.window.preferences->windowTitle(), QStringLiteral("Preferences"));
         }},
        // View
        {"actionReset_Windows", [](Host& h) { h.window.palette->setFloating(true); },
         [](Host& h) { QVERIFY(!h.window.palette->isFloating()); }},
        {"actionReset_View", [](Host& h) {
             // The rotation and the flip are kept in different transforms, so both are disturbed
             // here and both have to be back to normal afterwards, together with the document's
             // mirror flag.
             h.editor()->rotatecw();
             h.editor()->toggleMirror();
         },
         [](Host& h) {
             QVERIFY(h.canvas()->getMyView().isIdentity());
             QVERIFY(!h.canvas()->getCentralView().isRotating());
             QVERIFY(!h.window.object->mirror);
         }},
        {"actionZoom_In", {}, [](Host& h) { QCOMPARE(h.canvas()->getCentralView().m11(), 1.2); }},
        {"actionZoom_Out", {}, [](Host& h) { QCOMPARE(h.canvas()->getCentralView().m11(), 0.8); }},
        {"actionRotate_Clockwise", {}, [](Host& h) {
             // For a pure rotation m12 is the sine of the angle, so more than 0.3 means a turn of
             // over 17 degrees. The sign gives the direction: positive is clockwise on screen,
             // where y grows downwards.
             QVERIFY(h.canvas()->getCentralView().m12() > 0.3);
         }},
        {"actionRotate_Anticlosewise", {}, [](Host& h) {
             // The same size of turn with the opposite sign, which a mix-up of the two rotation
             // entries would fail.
             QVERIFY(h.canvas()->getCentralView().m12() < -0.3);
         }},
        {"actionHorizontal_Flip", {}, [](Host& h) {
             QCOMPARE(h.canvas()->getMyView(), QTransform(-1, 0, 0, 1, 0, 0));
             QVERIFY(h.window.object->mirror);
         }},
        {"actionVertical_Flip", {}, [](Host& h) {
             // This matrix maps (x, y) to (x, -y), so (5, 7) goes to (5, -7). The vertical flip
             // raises the same mirror flag as the horizontal one.
             QCOMPARE(h.canvas()->getMyView(), QTransform(1, 0, 0, -1, 0, 0));
             QVERIFY(h.window.object->mirror);
         }},
        disabled("actionPreview"),
        disabled("actionGrid"),
        // The entries start as the canvas shows its onion skins.
        {"actionOnionPrevious", {}, [](Host& h) {
             // The previous skin is on in a new window, so one trigger turns it off, while the
             // next skin goes from off to on. Canvas and menu entry are both read, since either
             // could change without the other.
             QVERIFY(!h.canvas()->isOnionPrevEnabled());
             QVERIFY(!h.action(QStringLiteral("actionOnionPrevious"))->isChecked());
         }},
        {"actionOnionNext", {}, [](Host& h) {
             QVERIFY(h.canvas()->isOnionNextEnabled());
             QVERIFY(h.action(QStringLiteral("actionOnionNext"))->isChecked());
         }},
        // Animation
        {"actionPlay", {}, [](Host& h) {
             QVERIFY(h.editor()->playing);
             h.editor()->play();
         }},
        {"actionLoop", {}, [](Host& h) {
             // The Editor's state and the check mark are separate, and both must follow the
             // trigger.
             QVERIFY(h.editor()->looping);
             QVERIFY(h.action(QStringLiteral("actionLoop"))->isChecked());
         }},
        {"actionNext_Frame", {}, [](Host& h) { QCOMPARE(h.editor()->currentFrame, 2); }},
        {"actionPrevious_Frame", [](Host& h) { h.editor()->scrubTo(3); },
         [](Host& h) { QCOMPARE(h.editor()->currentFrame, 2); }},
        {"actionAdd_Frame", {}, [](Host& h) {
             // The current frame is 1, so the new key lands at 2, between the existing ones, and
             // becomes the current frame.
             QCOMPARE(h.bitmapLayer()->framePositions, (QList<int>{1, 2, 5}));
             QCOMPARE(h.editor()->currentFrame, 2);
         }},
        {"actionDuplicate_Frame", {}, [](Host& h) {
             QCOMPARE(h.bitmapLayer()->framePositions, (QList<int>{1, 2, 5}));
             // Pixel (20, 20) lies inside the red block, which spans 10 to 39 across and 10 to 29
             // down, so an empty new key would differ from the original.
             QCOMPARE(h.bitmapKey(2)->pixel(20, 20), h.bitmapKey(1)->pixel(20, 20));
         }},
        {"actionRemove_Frame", [](Host& h) { h.editor()->scrubTo(5); },
         [](Host& h) { QCOMPARE(h.bitmapLayer()->framePositions, QList<int>{1}); }},
        // Tools
        clears("actionClear"),
        tool("actionMove", MOVE),
        tool("actionSelect", SELECT),
        tool("actionBrush", BRUSH),
        tool("actionPolyline", POLYLINE),
        tool("actionSmudge", SMUDGE),
        tool("actionPen", PEN),
        tool("actionHand", HAND),
        tool("actionPencil", PENCIL),
        tool("actionBucket", BUCKET),
        tool("actionEyedropper", EYEDROPPER),
        tool("actionEraser", ERASER),
        {"actionResetToolsDefault", [](Host& h) { h.editor()->setTool(PEN); }, [](Host& h) {
             // The window's geometry is written as a side effect.
             QVERIFY(store().contains(QStringLiteral("editorPosition")));
             // Resetting the settings of the tools must not change which tool is selected.
             QCOMPARE(h.tool(), PEN);
         }},
        // Layer
        newLayer("actionNew_Bitmap_Layer", Layer::BITMAP),
        newLayer("actionNew_Vector_Layer", Layer::VECTOR),
        newLayer("actionNew_Sound_Layer", Layer::SOUND),
        newLayer("actionNew_Camera_Layer", Layer::CAMERA),
        {"actionDelete_Current_Layer", [](Host& h) { h.answers.button(QMessageBox::Ok); }, [](Host& h) {
             // Of three layers two remain once the question is answered with Ok; the answer was
             // queued before the trigger.
             QCOMPARE(h.window.object->getLayerCount(), 2);
             QCOMPARE(h.answers.messages.size(), 1);
             QVERIFY(h.answers.messages.first().startsWith(QStringLiteral("Warning | Are you sure")));
         }},
        // Help
        {"actionHelp", {}, {}},
        {"actionAbout", [](Host& h) { h.answers.button(QMessageBox::Ok); }, [](Host& h) {
             QCOMPARE(h.answers.messages.size(), 1);
             QVERIFY(h.answers.messages.first().startsWith(QStringLiteral("Tarvikon Animation 0.5.4 beta | ")));
         }},
    };
    return table;
}

}

// The form, the wiring of every action, the default shortcuts and their
// loading, and the Undo and Redo entries.
class TestMenus : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        guitest::installConnectionGuard();
        // Lets ToolType travel through queued connections and signal spies as a QVariant.
        qRegisterMetaType<ToolType>();
    }

    // Runs before each data row as well. That matters here because actionTable() and storedGroup()
    // write shortcuts that the next row must not find.
    void init() { guitest::resetSettings(); }

    void form()
    {
        MainWindow2 window;
        QCOMPARE(window.objectName(), QStringLiteral("MainWindow2"));
        auto* menubar = window.findChild<QMenuBar*>(QStringLiteral("menubar"));
        QVERIFY(menubar);
        QCOMPARE(window.menuBar(), menubar);
        QCOMPARE(window.statusBar(), window.findChild<QStatusBar*>(QStringLiteral("statusbar")));
        QVERIFY(window.statusBar()->currentMessage().isEmpty());
        QCOMPARE(window.centralWidget(), window.editor);

        // 67 actions, all the window's own, none with a mnemonic.
        QList<QAction*> actions;
        // Only direct children are wanted: the search would otherwise also return actions that
        // belong to menus and docks. The name prefix then leaves out actions Qt creates for the
        // window itself.
        for (QAction* action : window.findChildren<QAction*>(QString(), Qt::FindDirectChildrenOnly)) {
            if (action->objectName().startsWith(QLatin1String("action")))
                actions << action;
        }
        // Adding or removing an action in the form means changing this number as well as the
        // tables that list the actions by name.
        QCOMPARE(actions.size(), 67);
        for (QAction* action : actions)
            QVERIFY2(!action->text().contains(QLatin1Char('&')), qPrintable(action->objectName()));

        // The recent-file menu belongs to the window and is placed nowhere.
        QVERIFY(window.recentFileMenu);
        QCOMPARE(window.recentFileMenu->title(), QStringLiteral("Open recent"));
        QCOMPARE(window.recentFileMenu->parent(), &window);
        // The menu's own action is looked for in each menu and in the menu bar, since being listed
        // in one of them is what would make it visible.
        for (QMenu* menu : window.findChildren<QMenu*>()) {
            QVERIFY(!menu->actions().contains(window.recentFileMenu->menuAction()));
            QVERIFY(!menubar->actions().contains(window.recentFileMenu->menuAction()));
        }
        QCOMPARE(window.recentFileMenu->actions().size(), 1);
    }

    void menuTree_data()
    {
        // The name of each row is the object name of the menu, which menuTree() uses to find it.
        // The contents are written as entries() reports them, so the order and the separators
        // count too.
        QTest::addColumn<QString>("parent");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("contents");
        auto row = [](const char* menu, const char* parent, const char* title, const char* contents) {
            QTest::newRow(menu) << QString::fromLatin1(parent) << QString::fromLatin1(title)
                                << QString::fromLatin1(contents);
        };
        // The menu bar is listed like a menu, with the window as its parent. It has no title, and
        // the empty one given here is not compared.
        row("menubar", "MainWindow2", "",
            "menuFile menuEdit menuView menuAnimation menuTools menuLayer menuHelp");
        row("menuFile", "menubar", "File",
            "actionNew actionOpen menuOpen_Recnt actionSave actionSave_as - menuImport menuExport - "
            "actionPrint - actionExit");
        // This submenu holds nothing but a separator. The recent-file menu that form() examines is
        // a different object.
        row("menuOpen_Recnt", "menuFile", "Open recent ..", "-");
        row("menuImport", "menuFile", "Import",
            "- actionImport_Image actionImport_Image_Sequence actionImport_Movie actionImport_Sound - "
            "actionImport_Palette");
        row("menuExport", "menuFile", "Export",
            "- actionExport_X_sheet actionExport_Image_Sequence actionExport_Image actionExport_Movie "
            "actionExport_Svg_Image - actionExport_Palette");
        row("menuEdit", "menubar", "Edit",
            "actionUndo actionRedo - actionCut actionCopy actionPaste actionDelete - actionCrop "
            "actionCrop_To_Selection - actionSelect_All actionDeselect_All - actionPreference");
        row("menuView", "menubar", "View",
            "actionReset_Windows actionReset_View - actionZoom_In actionZoom_Out - actionRotate_Clockwise "
            "actionRotate_Anticlosewise - actionHorizontal_Flip actionVertical_Flip - actionPreview - "
            "actionGrid - menuOnion_Skin");
        row("menuOnion_Skin", "menuView", "Onion Skin", "actionOnionPrevious actionOnionNext");
        row("menuAnimation", "menubar", "Animation",
            "actionPlay actionLoop - actionNext_Frame actionPrevious_Frame - actionAdd_Frame "
            "actionDuplicate_Frame actionRemove_Frame");
        row("menuTools", "menubar", "Tools",
            "actionClear actionMove actionSelect actionBrush actionPolyline actionSmudge actionPen actionHand "
            "actionPencil actionBucket actionEyedropper actionEraser - actionResetToolsDefault");
        row("menuLayer", "menubar", "Layer",
            "actionNew_Bitmap_Layer actionNew_Vector_Layer actionNew_Sound_Layer actionNew_Camera_Layer - "
            "actionDelete_Current_Layer");
        row("menuHelp", "menubar", "Help", "actionHelp actionAbout");
    }

    void menuTree()
    {
        QFETCH(QString, parent);
        QFETCH(QString, title);
        QFETCH(QString, contents);
        MainWindow2 window;
        // Found anywhere below the window by the row's name, so its place in the tree has to be
        // confirmed separately through the parent.
        auto* menu = window.findChild<QWidget*>(QString::fromLatin1(QTest::currentDataTag()));
        QVERIFY(menu);
        QCOMPARE(menu->parent()->objectName(), parent);
        // The cast gives null for the menu bar, which is a QMenuBar, so the title is compared for
        // real menus only.
        if (auto* asMenu = qobject_cast<QMenu*>(menu))
            QCOMPARE(asMenu->title(), title);
        QCOMPARE(entries(menu).join(QLatin1Char(' ')), contents);
    }

    void actionTable_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("icon");
        // Empty means enabled and not checkable, "disabled" means not checkable either, and
        // "checked" and "unchecked" both say that the action can be checked.
        QTest::addColumn<QString>("state");
        // The command key whose stored sequence the action takes, or empty if the action takes
        // none.
        QTest::addColumn<QString>("key");
        auto row = [](const char* name, const char* text, const char* icon, const char* state, const char* key) {
            QTest::newRow(name) << QString::fromLatin1(text) << QString::fromLatin1(icon) << QString::fromLatin1(state)
                                << QString::fromLatin1(key);
        };
        row("actionNew", "New", ":/icons/new.png", "", "CmdNewFile");
        row("actionOpen", "Open", ":/icons/open.png", "", "CmdOpenFile");
        row("actionSave", "Save", ":/icons/save.png", "", "CmdSaveFile");
        row("actionSave_as", "Save As ..", ":/icons/saveas.png", "", "CmdSaveAs");
        row("actionImport_Image", "Image...", "", "", "CmdImportImage");
        row("actionImport_Image_Sequence", "Image Sequence...", "", "", "CmdImportImageSequence");
        row("actionImport_Movie", "Movie...", "", "", "CmdImportMovie");
        row("actionImport_Sound", "Sound...", "", "", "CmdImportSound");
        row("actionImport_Palette", "Palette...", "", "", "CmdImportPalette");
        row("actionExport_X_sheet", "X-sheet ...", "", "", "CmdExportXsheet");
        row("actionExport_Image_Sequence", "Image Sequence...", "", "", "CmdExportImageSequence");
        row("actionExport_Image", "Image...", "", "", "CmdExportImage");
        row("actionExport_Movie", "Movie...", "", "", "CmdExportMovie");
        row("actionExport_Svg_Image", "Svg Image...", "", "", "CmdExportSvgImage");
        row("actionExport_Palette", "Palette...", "", "", "CmdExportPalette");
        row("actionPrint", "Print", ":/icons/printer3.png", "", "CmdPrint");
        row("actionExit", "Exit", ":/icons/exit.png", "", "");
        // Undo has no record to restore in a new window.
        row("actionUndo", "Undo", ":/icons/undo.png", "disabled", "CmdUndo");
        row("actionRedo", "Redo", ":/icons/redo.png", "disabled", "CmdRedo");
        row("actionCut", "Cut", ":/icons/cut.png", "", "CmdCut");
        row("actionCopy", "Copy", ":/icons/copy.png", "", "CmdCopy");
        row("actionPaste", "Paste", ":/icons/paste.png", "", "CmdPaste");
        row("actionDelete", "Delete", "", "", "");
        row("actionCrop", "Crop", "", "", "");
        row("actionCrop_To_Selection", "Crop To Selection", "", "", "");
        row("actionSelect_All", "Select All", "", "", "CmdSelectAll");
        row("actionDeselect_All", "Deselect All", "", "", "CmdDeselectAll");
        row("actionPreference", "Preferences", "", "", "CmdPreferences");
        row("actionReset_Windows", "Reset Windows", "", "", "CmdResetWindows");
        row("actionReset_View", "Reset Zoom/Rotate", "", "", "CmdResetZoomRotate");
        row("actionZoom_In", "Zoom In", ":/icons/magnify.png", "", "CmdZoomIn");
        row("actionZoom_Out", "Zoom Out", ":/icons/magnify.png", "", "CmdZoomOut");
        row("actionRotate_Clockwise", "Rotate Clockwise", "", "", "CmdRotateClockwise");
        row("actionRotate_Anticlosewise", "Rotate AntiClosewise", "", "", "CmdRotateAntiClosewise");
        row("actionHorizontal_Flip", "Horizontal Flip", ":/icons/mirror.png", "", "CmdFlipHorizontal");
        row("actionVertical_Flip", "Vertical Flip", ":/icons/mirrorV.png", "", "CmdFlipVertical");
        row("actionPreview", "Preview", "", "disabled", "CmdPreview");
        row("actionGrid", "Grid", "", "disabled", "CmdGrid");
        // The canvas starts with the previous onion skin on and the next off.
        row("actionOnionPrevious", "Previous", ":/icons/onionPrev.png", "checked", "CmdOnionSkinPrevious");
        row("actionOnionNext", "Next", ":/icons/onionNext.png", "unchecked", "CmdOnionSkinNext");
        row("actionPlay", "Play", ":/icons/controls/play.png", "", "CmdPlay");
        row("actionLoop", "Loop", ":/icons/controls/loop.png", "unchecked", "CmdLoop");
        row("actionNext_Frame", "Next Frame", ":/icons/next.png", "", "CmdGotoNextFrame");
        row("actionPrevious_Frame", "Previous Frame", ":/icons/prev.png", "", "CmdGotoPreviousFrame");
        row("actionAdd_Frame", "Add Frame", ":/icons/add.png", "", "CmdAddFrame");
        row("actionDuplicate_Frame", "Duplicate Frame", ":/icons/controls/duplicate.png", "", "CmdDuplicateFrame");
        row("actionRemove_Frame", "Remove Frame", ":/icons/remove.png", "", "CmdRemoveFrame");
        row("actionClear", "Clear", ":/icons/clear.png", "", "CmdToolClear");
        row("actionMove", "Move", ":/icons/move.png", "", "CmdToolMove");
        row("actionSelect", "Select", ":/icons/select.png", "", "CmdToolSelect");
        row("actionBrush", "Brush", ":/icons/brush.png", "", "CmdToolBrush");
        row("actionPolyline", "Polyline", ":/icons/polyline.png", "", "CmdToolPolyline");
        row("actionSmudge", "Smudge", ":/icons/smudge.png", "", "CmdToolSmudge");
        row("actionPen", "Pen", ":/icons/pen.png", "", "CmdToolPen");
        row("actionHand", "Hand", ":/icons/hand.png", "", "CmdToolHand");
        row("actionPencil", "Pencil", ":/icons/pencil2.png", "", "CmdToolPencil");
        row("actionBucket", "Bucket", ":/icons/bucket.png", "", "CmdToolBucket");
        row("actionEyedropper", "Eyedropper", ":/icons/eyedropper.png", "", "CmdToolEyedropper");
        row("actionEraser", "Eraser", ":/icons/eraser.png", "", "CmdToolEraser");
        row("actionResetToolsDefault", "Reset to default", "", "", "");
        row("actionNew_Bitmap_Layer", "New Bitmap Layer", ":/icons/layer-bitmap.png", "", "CmdNewBitmapLayer");
        row("actionNew_Vector_Layer", "New Vector Layer", ":/icons/layer-vector.png", "", "CmdNewVectorLayer");
        row("actionNew_Sound_Layer", "New Sound Layer", ":/icons/layer-sound.png", "", "CmdNewSoundLayer");
        row("actionNew_Camera_Layer", "New Camera Layer", ":/icons/layer-camera.png", "", "CmdNewCameraLayer");
        row("actionDelete_Current_Layer", "Delete Current Layer", "", "", "");
        row("actionHelp", "Help", "", "", "CmdHelp");
        row("actionAbout", "About", "", "", "");
    }

    // Each action's text, icon and state in a new window with the default
    // shortcuts, and the shortcut it takes from its command key.
    void actionTable()
    {
        QFETCH(QString, text);
        QFETCH(QString, icon);
        QFETCH(QString, state);
        QFETCH(QString, key);
        MainWindow2 window;
        // The row is named after the action, so a misspelt row is caught by the check that
        // follows.
        auto* action = window.findChild<QAction*>(QString::fromLatin1(QTest::currentDataTag()));
        QVERIFY(action);
        QCOMPARE(action->parent(), &window);
        QCOMPARE(action->text(), text);
        if (icon.isEmpty()) {
            QVERIFY(action->icon().isNull());
        } else {
            // The picture is loaded from the resource on its own and compared with what the icon
            // shows. Asking for a pixmap of the picture's size avoids scaling, and both sides are
            // brought to one format because differing formats could compare as unequal.
            const QImage picture(icon);
            QVERIFY(!picture.isNull());
            QCOMPARE(action->icon().pixmap(picture.size()).toImage().convertToFormat(QImage::Format_ARGB32),
                     picture.convertToFormat(QImage::Format_ARGB32));
        }
        // The one state word is spread over three properties: "unchecked", for example, stands for
        // enabled, checkable and not checked.
        QCOMPARE(action->isEnabled(), state != QLatin1String("disabled"));
        QCOMPARE(action->isCheckable(), state == QLatin1String("checked") || state == QLatin1String("unchecked"));
        QCOMPARE(action->isChecked(), state == QLatin1String("checked"));
        if (text == QLatin1String("Reset to default"))
            QCOMPARE(action->toolTip(), text);
        // Import Movie, Import Palette and Help take a command key that the
        // defaults lack.
        QCOMPARE(action->shortcut(),
                 QKeySequence::fromString(key.isEmpty() ? QString() : defaultSequence(key), QKeySequence::PortableText));
        // Storing a sequence under the key and loading again proves that the action really listens
        // to this key; the default alone could not show that for actions whose default is empty.
        if (!key.isEmpty()) {
            store().setValue(QStringLiteral("shortcuts/") + key, QStringLiteral("Ctrl+Alt+F12"));
            // The slot is invoked by name, and checking the result catches a name that no longer
            // exists.
            QVERIFY(QMetaObject::invokeMethod(&window, "loadAllShortcuts"));
            QCOMPARE(action->shortcut(), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_F12));
            QCOMPARE(window.sc(key), QStringLiteral("Ctrl+Alt+F12"));
        }
    }

    void defaultFile()
    {
        QFile file(QStringLiteral(":resources/kb.ini"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The file is opened without the text flag, so carriage returns would still be present in
        // the bytes and the next check can find them.
        const QByteArray bytes = file.readAll();
        QVERIFY(!bytes.contains('\r'));
        QList<QByteArray> lines = bytes.split('\n');
        // Splitting at the final newline leaves one empty element, so this confirms that the file
        // ends in a newline. With it and the section header removed, only the 61 entries are left.
        QCOMPARE(lines.takeLast(), QByteArray());
        QCOMPARE(lines.takeFirst(), QByteArray("[General]"));
        QCOMPARE(lines.size(), 61);
        for (int i = 0; i < 61; ++i) {
            // An unquoted comma separates list elements in an INI value, so the shortcut that
            // consists of a comma has to stand in quotes in the file.
            QByteArray value = defaultTable[i].sequence;
            if (value == ",")
                value = "\",\"";
            QCOMPARE(lines.at(i), QByteArray(defaultTable[i].key) + '=' + value);
        }

        // The second half reads the same file through QSettings. Keys of the [General] section
        // appear without a group prefix, so they match the table directly.
        const QSettings defaults(QStringLiteral(":resources/kb.ini"), QSettings::IniFormat);
        QCOMPARE(defaults.allKeys().size(), 61);
        for (const auto& entry : defaultTable) {
            const QString value = defaults.value(QLatin1String(entry.key)).toString();
            QCOMPARE(value, QLatin1String(entry.sequence));
            // Every default is a sequence Qt reads back as written.
            QCOMPARE(QKeySequence::fromString(value, QKeySequence::PortableText).toString(QKeySequence::PortableText),
                     value);
        }
    }

    void restoreReplacesTheGroup()
    {
        // Three cases are seeded: a key the defaults lack, which must vanish, a default key with
        // another value, which must be reset, and a setting outside the group, which must survive.
        store().setValue(QStringLiteral("shortcuts/CmdImportMovie"), QStringLiteral("Ctrl+M"));
        store().setValue(QStringLiteral("shortcuts/CmdToolPen"), QStringLiteral("Ctrl+Shift+P"));
        store().setValue(QStringLiteral("penWidth"), 7);
        restoreShortcutsToDefault();
        QCOMPARE(shortcutKeys().size(), 61);
        for (const auto& entry : defaultTable)
            QCOMPARE(store().value(QStringLiteral("shortcuts/") + QLatin1String(entry.key)).toString(),
                     QLatin1String(entry.sequence));
        QVERIFY(!store().contains(QStringLiteral("shortcuts/CmdImportMovie")));
        QCOMPARE(store().value(QStringLiteral("penWidth")).toInt(), 7);
        // The comma has to come through as one string; read as a list separator it would have been
        // lost.
        QCOMPARE(store().value(QStringLiteral("shortcuts/CmdGotoPreviousFrame")).toString(), QStringLiteral(","));
    }

    void storedGroup_data()
    {
        // Seeded keys of the group ("key=value" with ";" between), then the
        // shortcuts expected on a few actions and the number of keys after.
        QTest::addColumn<QString>("seed");
        // Pairs of action and shortcut separated by ";". Nothing after the "=" means that the
        // action must have no shortcut.
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("keys");
        // The rows show what decides: if CmdNewFile is stored, the group is used as it is, and if
        // not, the whole group is replaced by the defaults. Here nothing is stored, so all 61 keys
        // appear and the three actions without a default stay without a shortcut.
        QTest::newRow("first start") << QString()
                                     << "actionNew=Ctrl+N;actionPen=P;actionPlay=Return;actionPrevious_Frame=,;"
                                        "actionImport_Movie=;actionImport_Palette=;actionHelp="
                                     << 61;
        // CmdNewFile is present, so the four keys stay alone. The pencil, whose key is not among
        // them, gets no shortcut rather than its default N.
        QTest::newRow("stored sequences")
            << "CmdNewFile=Ctrl+N;CmdToolPen=Ctrl+Shift+P;CmdImportMovie=Ctrl+M;CmdHelp=F1"
            << "actionNew=Ctrl+N;actionPen=Ctrl+Shift+P;actionImport_Movie=Ctrl+M;actionHelp=F1;actionPencil=" << 4;
        // It is the presence of the key that counts, not its value: the empty CmdNewFile still
        // keeps the defaults away, and the group stays at two keys.
        QTest::newRow("empty new file") << "CmdNewFile=;CmdToolPen=Ctrl+Shift+P"
                                        << "actionNew=;actionPen=Ctrl+Shift+P;actionOpen=" << 2;
        // Without CmdNewFile the two stored keys are discarded: the pen is back at P, the movie
        // import has no shortcut, and the group holds 61 keys.
        QTest::newRow("no new file") << "CmdToolPen=Ctrl+Shift+P;CmdImportMovie=Ctrl+M"
                                     << "actionNew=Ctrl+N;actionPen=P;actionImport_Movie=" << 61;
    }

    void storedGroup()
    {
        QFETCH(QString, seed);
        QFETCH(QString, expected);
        QFETCH(int, keys);
        // Runs before the window is built, because that is when the group is examined. An empty
        // seed yields no pairs, so no nameless key is stored on the first start.
        for (const QString& pair : seed.split(QLatin1Char(';'), Qt::SkipEmptyParts))
            store().setValue(QStringLiteral("shortcuts/") + pair.section(QLatin1Char('='), 0, 0),
                             pair.section(QLatin1Char('='), 1));
        MainWindow2 window;
        for (const QString& pair : expected.split(QLatin1Char(';'))) {
            // The part before the "=" names the action and the rest is its sequence, so
            // "actionPrevious_Frame=," expects a comma.
            const QString name = pair.section(QLatin1Char('='), 0, 0);
            QCOMPARE(window.findChild<QAction*>(name)->shortcut().toString(QKeySequence::PortableText),
                     pair.section(QLatin1Char('='), 1));
        }
        // Counted after the construction, which may have replaced the group.
        QCOMPARE(shortcutKeys().size(), keys);
    }

    // No action keeps a shortcut once they are taken away; loading applies
    // what is stored by then, and only then do the shortcuts fire.
    void unloadAndLoad()
    {
        MainWindow2 window;
        // Key presses trigger shortcuts only in the active window; without this the checks for an
        // unchanged tool would pass for the wrong reason.
        activate(window);

        QVERIFY(QMetaObject::invokeMethod(&window, "unloadAllShortcuts"));
        for (QAction* action : window.findChildren<QAction*>())
            QVERIFY2(action->shortcut().isEmpty(), qPrintable(action->objectName()));
        // E selects the eraser by default, so the pencil still being current shows that the
        // shortcut is gone.
        QTest::keyClick(&window, Qt::Key_E);
        QCOMPARE(window.scribbleArea->currentTool()->type(), PENCIL);

        store().setValue(QStringLiteral("shortcuts/CmdToolEraser"), QStringLiteral("Shift+E"));
        QVERIFY(QMetaObject::invokeMethod(&window, "loadAllShortcuts"));
        // With Shift+E stored, plain E must no longer do anything; only the press with the
        // modifier further down selects the eraser.
        QTest::keyClick(&window, Qt::Key_E);
        QCOMPARE(window.scribbleArea->currentTool()->type(), PENCIL);
        QTest::keyClick(&window, Qt::Key_E, Qt::ShiftModifier);
        QCOMPARE(window.scribbleArea->currentTool()->type(), ERASER);
        // N was not changed in the store, so its working again shows that loading brought back the
        // other shortcuts as well.
        QTest::keyClick(&window, Qt::Key_N);
        QCOMPARE(window.scribbleArea->currentTool()->type(), PENCIL);
        // Of the 61 default keys, CmdExit, CmdExportSound, CmdClear and CmdDeleteCurrentLayer are
        // taken by no action, which leaves 57. The changed eraser shortcut is still not empty and
        // keeps its place in the count.
        int withShortcut = 0;
        for (QAction* action : window.findChildren<QAction*>())
            withShortcut += !action->shortcut().isEmpty();
        // The 57 default keys that belong to an action, less the 12 of them
        // that are empty.
        QCOMPARE(withShortcut, 45);
    }

    void undoRedoTexts_data()
    {
        QTest::addColumn<QStringList>("labels");
        // Position of the record that Undo would restore, counted from 0; -1 means that there is
        // none.
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("undo");
        QTest::addColumn<QString>("redo");
        // A disabled entry is written in brackets.
        QTest::newRow("none") << QStringList() << -1 << "[Undo]" << "[Redo]";
        // The number shown is the position plus one, so the record at 0 reads "1 Brush". With no
        // later record there is nothing to redo.
        QTest::newRow("one") << QStringList{"Brush"} << 0 << "Undo   1 Brush" << "[Redo]";
        // At -1 everything has been undone, and Redo names the record at 0. The "NoOp" record
        // closing the list is not offered itself.
        QTest::newRow("undone") << QStringList{"Brush", "NoOp"} << -1 << "[Undo]" << "Redo   1 Brush";
        // The record at 1 is the newest real one. Only "NoOp" follows it, so Redo is disabled
        // although the list has a third element.
        QTest::newRow("at the newest") << QStringList{"Brush", "Eraser", "NoOp"} << 1 << "Undo   2 Eraser" << "[Redo]";
        // Undo names the record at 0 and Redo the one after it, at 1, shown as number 2.
        QTest::newRow("between") << QStringList{"Brush", "Eraser", "NoOp"} << 0 << "Undo   1 Brush"
                                 << "Redo   2 Eraser";
    }

    // The entries follow the records whether or not the Edit menu opens.
    void undoRedoTexts()
    {
        QFETCH(QStringList, labels);
        QFETCH(int, index);
        QFETCH(QString, undo);
        QFETCH(QString, redo);
        MainWindow2 window;
        QAction* undoAction = window.findChild<QAction*>(QStringLiteral("actionUndo"));
        QAction* redoAction = window.findChild<QAction*>(QStringLiteral("actionRedo"));
        // Folds the text and the enabled state into one string, so that a single comparison covers
        // both.
        auto shown = [](QAction* action) {
            return action->isEnabled() ? action->text() : QLatin1Char('[') + action->text() + QLatin1Char(']');
        };
        for (const QString& label : labels) {
            // The records are put into the list by hand with just a label, as only the texts are
            // under test. Nothing is drawn and no undo is carried out on them.
            auto* element = new BackupElement();
            element->undoText = label;
            window.editor->backupList << element;
        }
        window.editor->backupIndex = index;
        // Setting the list and the index directly announces nothing, so the entries have to be
        // brought up to date by this call.
        window.undoActSetText();
        QCOMPARE(shown(undoAction), undo);
        QCOMPARE(shown(redoAction), redo);

        // Opening and closing the menu changes nothing.
        auto* edit = window.findChild<QMenu*>(QStringLiteral("menuEdit"));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Unlike exec(), popup() returns at once, so the test can look at the entries while the
        // menu is open.
        edit->popup(window.mapToGlobal(QPoint(10, 10)));
        QTRY_VERIFY(edit->isVisible());
        QCOMPARE(shown(undoAction), undo);
        QCOMPARE(shown(redoAction), redo);
        edit->hide();
        QCOMPARE(shown(undoAction), undo);
        QCOMPARE(shown(redoAction), redo);
    }

    // Drawing, undoing and redoing keep the entries and their shortcuts in
    // step without the menu ever opening.
    void undoRedoShortcuts()
    {
        MainWindow2 window;
        activate(window);
        Editor* editor = window.editor;
        QAction* undoAction = window.findChild<QAction*>(QStringLiteral("actionUndo"));
        QAction* redoAction = window.findChild<QAction*>(QStringLiteral("actionRedo"));
        QVERIFY(!undoAction->isEnabled());

        // Here the record is made through the Editor, and the entries must change without
        // undoActSetText() being called by the test.
        editor->backup(QStringLiteral("Brush"));
        QCOMPARE(undoAction->text(), QStringLiteral("Undo   1 Brush"));
        QVERIFY(undoAction->isEnabled());
        QVERIFY(!redoAction->isEnabled());

        // The shortcut of a disabled action does not fire, so this press works only because the
        // record has just enabled Undo.
        QTest::keyClick(&window, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(editor->backupIndex, -1);
        QCOMPARE(undoAction->text(), QStringLiteral("Undo"));
        QVERIFY(!undoAction->isEnabled());
        QCOMPARE(redoAction->text(), QStringLiteral("Redo   1 Brush"));
        QVERIFY(redoAction->isEnabled());

        // Redo was enabled by the undo before it. The index returns from -1 to 0, and with nothing
        // left to redo the entry is disabled again.
        QTest::keyClick(&window, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(editor->backupIndex, 0);
        QCOMPARE(undoAction->text(), QStringLiteral("Undo   1 Brush"));
        QVERIFY(!redoAction->isEnabled());

        // A new document has no records.
        window.object->modified = false;
        window.newDocument();
        // Besides being disabled, the entry has to drop the label of the record from the old
        // document.
        QVERIFY(!undoAction->isEnabled());
        QCOMPARE(undoAction->text(), QStringLiteral("Undo"));
    }

    void actionsReachTheirReceivers_data()
    {
        // Only the index is passed as test data: a row of the table holds functions and would need
        // a registered type to be stored in a column.
        QTest::addColumn<int>("row");
        for (int i = 0; i < int(reaches().size()); ++i)
            QTest::newRow(reaches()[i].action) << i;
    }

    void actionsReachTheirReceivers()
    {
        QFETCH(int, row);
        const Reach& reach = reaches()[row];
        UrlCatcher catcher;
        // Set for every row and before the window exists, so that an action wrongly opening a file
        // would be caught instead of starting a viewer.
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
        {
            // The inner scope destroys the window while the catcher is still in place, so anything
            // opened during the closing would be recorded as well.
            Host host;
            QAction* action = host.action(QLatin1String(reach.action));
            QVERIFY(action);
            // Calling an empty std::function throws, and several rows leave out the preparation or
            // the check.
            if (reach.arrange)
                reach.arrange(host);
            action->trigger();
            if (reach.check)
                reach.check(host);
            // Two opposite mistakes are covered: an answer that was prepared but never asked for,
            // and a dialog that came up without one.
            QVERIFY(host.answers.done());
            QCOMPARE(host.answers.unexpected, QStringList());
        }
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        // The Help row has no check of its own because its only result is the recorded URL. For
        // the other rows the list must be empty.
        if (QLatin1String(reach.action) == QLatin1String("actionHelp")) {
            QCOMPARE(catcher.urls.size(), 1);
            QVERIFY(catcher.urls.first().toLocalFile().endsWith(QStringLiteral("/Help/User Manual.pdf")));
        } else {
            QVERIFY(catcher.urls.isEmpty());
        }
    }

    // Every action of the form is in the table above.
    void everyActionIsReached()
    {
        MainWindow2 window;
        // Compares in one direction only; a row naming an action that the form lacks fails in
        // actionsReachTheirReceivers() instead.
        QStringList reached;
        for (const Reach& reach : reaches())
            reached << QLatin1String(reach.action);
        QStringList missing;
        for (QAction* action : window.findChildren<QAction*>(QString(), Qt::FindDirectChildrenOnly)) {
            const QString name = action->objectName();
            if (name.startsWith(QLatin1String("action")) && !reached.contains(name))
                missing << name;
        }
        // Comparing a sorted list with an empty one, rather than counting, lets a failure point to
        // an action by name.
        missing.sort();
        QCOMPARE(missing, QStringList());
    }

    // Return plays, except while the canvas has a selection to commit.
    void returnOnTheCanvas()
    {
        Host host;
        activate(host.window);
        // The canvas needs the focus because it handles Return itself while something is selected;
        // the window has to be active before the focus can take effect.
        host.canvas()->setFocus();
        QTRY_VERIFY(host.canvas()->hasFocus());
        host.select();
        // The first press is used up by the selection and must not reach Play as well. The second
        // one starts playback and the third one stops it.
        QTest::keyClick(host.canvas(), Qt::Key_Return);
        QVERIFY(!host.canvas()->selectionActive);
        QVERIFY(!host.editor()->playing);
        QTest::keyClick(host.canvas(), Qt::Key_Return);
        QVERIFY(host.editor()->playing);
        QTest::keyClick(host.canvas(), Qt::Key_Return);
        QVERIFY(!host.editor()->playing);
    }

    // Loop and the timeline's loop button keep each other in step.
    void loopFollowsTheTimeline()
    {
        MainWindow2 window;
        QAction* loop = window.findChild<QAction*>(QStringLiteral("actionLoop"));
        // The signal goes through the menu entry to the Editor. Afterwards the entry is triggered,
        // so the way back to off starts from the menu, and both places are read each time.
        emit window.timeLine->loopClick(true);
        QVERIFY(loop->isChecked());
        QVERIFY(window.editor->looping);
        loop->trigger();
        QVERIFY(!window.editor->looping);
        QVERIFY(!loop->isChecked());
    }
};

// Provides main() for this test class. The .moc include has to follow the definitions of the
// Q_OBJECT classes, as the generated code refers to them.
TARVIK_GUI_TEST_MAIN(TestMenus)
#include "tst_menus.moc"
