#ifndef SHORTCUTSPAGE_H
#define SHORTCUTSPAGE_H

#include <QKeySequence>
#include <QString>
#include <QWidget>

class QModelIndex;
class QSettings;
class QStandardItemModel;
class Ui_ShortcutsPage;

// The Preferences dialog's Shortcuts page: lists the settings group
// "shortcuts" (one command key and its sequence a row) and stores a
// sequence captured for the clicked command at once, asking first when
// another command holds it. The actions take the stored sequences when the
// dialog is gone (MainWindow2::loadAllShortcuts).
class ShortcutsPage : public QWidget
{
    Q_OBJECT

public:
    explicit ShortcutsPage(QWidget* parent = nullptr);
    ~ShortcutsPage() override;

private slots:
    void tableItemClicked(const QModelIndex& index);
    void keyCapLineEditTextChanged(QKeySequence sequence);
    void pressRestoreShortcutsButton();

private:
    void loadShortcutsFromSetting();
    // Both work on a settings object whose current group is "shortcuts".
    bool isKeySequenceExist(const QSettings& settings, QString key, QKeySequence sequence);
    void removeDuplicateKeySequence(QSettings* settings, QKeySequence sequence);

    QStandardItemModel* shortcutModel = nullptr;
    int selectedRow = -1;
    Ui_ShortcutsPage* ui = nullptr;
};

#endif
