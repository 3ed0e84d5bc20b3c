#ifndef MAINWINDOW2_H
#define MAINWINDOW2_H

#include <QDomDocument>
#include <QDomElement>
#include <QMainWindow>
#include <QPointer>
#include <QString>

class DisplayOptionDockWidget;
class Editor;
class Object;
class Palette;
class Preferences;
class QCloseEvent;
class QMenu;
class QProgressDialog;
class ScribbleArea;
class TimeLine;
class ToolOptionDockWidget;
class ToolSetWidget;
class Ui_MainWindow2;

// The program's one window: it builds the document, the Editor (its central
// widget, which builds the canvas and the tool dock) and the docks around it,
// and owns the document commands (new, open, save, the save question, the
// palette files). The Editor reads the four public dock pointers, which
// exist from the end of construction on.
class MainWindow2 : public QMainWindow
{
    Q_OBJECT

public:
    explicit MainWindow2(QWidget* parent = nullptr);
    ~MainWindow2() override;

    void makeTimeLineConnections();
    void arrangePalettes();
    void readSettings();
    void writeSettings();
    // The title of a window without a document file.
    static QString defaultTitle();
    // Adds an entry for the path to the recent-file menu.
    void addRecentFile(QString path);

    // Why the last openObject() failed, for the user; empty after a success.
    QString openError() const { return lastOpenError; }
    // The warning of a document that could not be opened, with the reason.
    void warnUnreadable(const QString& path);

    Object* object = nullptr;
    Editor* editor = nullptr;
    ScribbleArea* scribbleArea = nullptr;
    Palette* palette = nullptr;
    DisplayOptionDockWidget* displayOptionWidget = nullptr;
    ToolOptionDockWidget* toolOptionWidget = nullptr;
    TimeLine* timeLine = nullptr;
    ToolSetWidget* toolSet = nullptr;
    // The form: actions, menus, menu bar and status bar (mainwindow2.ui).
    Ui_MainWindow2* ui = nullptr;
    QMenu* recentFileMenu = nullptr;
    // The Preferences dialog made last; null until the first one and once
    // it is gone.
    QPointer<Preferences> preferences;

    // --- Menus and shortcuts ------------------------------------------------
    // Wires every action to what carries it out; once, from the constructor.
    void createMenus();
    // The stored key sequence of a command key ("CmdNewFile"), in portable
    // text; empty when the key is absent.
    QString sc(QString name);

public slots:
    // The window's opacity in percent (held to the preferences' 30..100);
    // the transparency is what is stored.
    void setOpacity(int value);
    void resetToolsSettings();

    // --- Documents --------------------------------------------------------
    void newDocument();
    void openDocument();
    // Saves to the document's path, or asks for one; true when it was saved.
    bool saveDocument();
    bool saveAsNewDocument();
    // The save question: true when the caller may discard the document
    // (it was not modified, it was saved, or the user chose not to save).
    bool maybeSave();
    // Reads the file into a new document, which replaces the current one
    // only when the whole file was read; nothing changes otherwise.
    bool openObject(QString path);

    // --- Menus and shortcuts ------------------------------------------------
    // Undo and Redo name the records they would restore, and are enabled
    // exactly when they would do something; run at every change of the
    // records and when the Edit menu opens or closes.
    void undoActSetText();
    void undoActSetEnabled();

    // --- Preferences ------------------------------------------------------
    // Opens another modeless Preferences dialog wired to the owners of its
    // settings; the window's shortcuts are off until no dialog is left.
    void showPreferences();

protected:
    void closeEvent(QCloseEvent* event) override;

private slots:
    void dockAllPalettes();
    void helpBox();
    void aboutTarvik();

    // Writes the data folder and the document file so that the previous
    // document stays whole until the new one is (StagedSave); a failure is
    // shown and leaves the document modified.
    bool saveObject(QString path);
    // The editor state element.
    QDomElement createDomElement(QDomDocument& doc);
    // Applies an editor state element to the Editor and the canvas, held in
    // range for the current document; false only for a null element.
    bool loadDomElement(QDomElement element, QString path);
    void openRecent();
    void importPalette();
    void exportPalette();

    // --- Menus and shortcuts ------------------------------------------------
    // Gives each action with a command key the sequence stored under it,
    // after filling the group "shortcuts" from the defaults when it lacks
    // "CmdNewFile" (the first start).
    void loadAllShortcuts();
    // Takes the shortcut from every action of the window.
    void unloadAllShortcuts();

    // --- Preferences ------------------------------------------------------
    // A Preferences dialog is gone: the shortcuts come back (with the
    // Shortcuts page's edits) once it was the last one.
    void preferencesDestroyed();

private:
    // The document that New, Open and a failed recent entry put in place;
    // the old one goes once the event loop regains control.
    void replaceDocument(Object* replacement);
    // A window-modal progress dialog while the window is shown; none in the
    // command-line mode, which never shows it.
    QProgressDialog* startProgress(const QString& label);

    QString lastOpenError;
    // A save or open is running: the progress dialog lets events through,
    // and neither may start again meanwhile, nor may the window close.
    bool busy = false;

    // --- Preferences ------------------------------------------------------
    // Preferences dialogs not yet destroyed.
    int openPreferences = 0;
    // Destroys the dialogs still open, before the window's parts go.
    void closePreferences();
};

#endif
