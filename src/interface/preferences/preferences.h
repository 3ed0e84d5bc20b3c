#ifndef PREFERENCES_H
#define PREFERENCES_H

#include <QDialog>
#include <QString>

class QCloseEvent;
class QListWidget;
class QListWidgetItem;
class QStackedWidget;

// The modeless Preferences dialog. It keeps no settings: its pages show the
// stored values and every change leaves at once as one of the signals
// below, which the main window connects to the owner of the setting (the
// owner applies and stores it). A close, the Close button or Escape
// destroys the dialog.
class Preferences : public QDialog
{
    Q_OBJECT

public:
    explicit Preferences(QWidget* parent = nullptr);

    void createIcons();

public slots:
    void changePage(QListWidgetItem* current, QListWidgetItem* previous);
    // Escape: closed and destroyed like a close, never merely hidden (the
    // main window's shortcuts come back only once the dialog is gone).
    void reject() override;

signals:
    // Emitted by the pages only. No control drives styleChanged,
    // fontSizeChange and labelChange.
    void windowOpacityChange(int value);
    void curveOpacityChange(int value);
    void curveSmoothingChange(int value);
    void highResPositionChange(int state);
    void antialiasingChange(int state);
    void gradientsChange(int id);
    void backgroundChange(int id);
    void shadowsChange(int state);
    void toolCursorsChange(int state);
    void styleChanged(int style);
    void autosaveChange(int state);
    void autosaveNumberChange(int number);
    void lengthSizeChange(QString length);
    void fontSizeChange(int size);
    void frameSizeChange(int size);
    void labelChange(int label);
    void scrubChange(int state);
    void onionLayer1OpacityChange(int opacity);
    void onionLayer2OpacityChange(int opacity);
    void onionLayer3OpacityChange(int opacity);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QListWidget* pageList = nullptr;
    QStackedWidget* pageStack = nullptr;
};

#endif
