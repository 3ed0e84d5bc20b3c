/*
 * Shows the stored shortcuts in a two-column table and writes a newly captured one back. A click
 * on a row records it in selectedRow and moves the focus to the capture field; the field's signal
 * then checks for a conflict, stores the sequence and reloads the table. The store is the source
 * of truth: the table is a copy, rebuilt after each change made here. Sequences are stored as
 * portable text and shown as native text.
 */
#include "shortcutspage.h"

#include <QMessageBox>
#include <QSettings>
#include <QStandardItem>
#include <QStandardItemModel>

#include "defaultshortcuts.h"
#include "keycapturelineedit.h"
#include "plaindebug.h"
#include "ui_shortcutspage.h"

namespace {

const QString shortcutsGroup = QStringLiteral("shortcuts");

// Stored sequences are portable text; QKeySequence(QString) would read them
// as native text.
QKeySequence stored(const QSettings& settings, const QString& key)
{
    // A missing or empty value gives an empty sequence.
    return QKeySequence::fromString(settings.value(key).toString(), QKeySequence::PortableText);
}

}

ShortcutsPage::ShortcutsPage(QWidget* parent) : QWidget(parent)
{
    ui = new Ui_ShortcutsPage();
    ui->setupUi(this);

    shortcutModel = new QStandardItemModel(this);
    // Filled before the view is attached, so that the first column is sized to real names.
    loadShortcutsFromSetting();
    ui->treeView->setModel(shortcutModel);
    ui->treeView->resizeColumnToContents(0);

    connect(ui->treeView, &QTreeView::clicked, this, &ShortcutsPage::tableItemClicked);
    connect(ui->keySeqLineEdit, &KeyCaptureLineEdit::keyCaptured, this, &ShortcutsPage::keyCapLineEditTextChanged);
    connect(ui->restoreShortcutsButton, &QPushButton::clicked, this, &ShortcutsPage::pressRestoreShortcutsButton);
}

ShortcutsPage::~ShortcutsPage()
{
    // The generated class is no QObject, so nothing else deletes it; the widgets it set up belong
    // to the page.
    delete ui;
}

void ShortcutsPage::tableItemClicked(const QModelIndex& index)
{
    // Either column may be clicked, as only the row counts.
    selectedRow = index.row();
    const QString name = shortcutModel->item(selectedRow, 0)->text();
    const QString sequence = shortcutModel->item(selectedRow, 1)->text();
    ui->actionNameLabel->setText(name);
    // Setting the text does not emit keyCaptured, so showing a shortcut stores nothing.
    ui->keySeqLineEdit->setText(sequence);
    plainDebug() << "You Select Item:" << sequence;
    ui->keySeqLineEdit->setFocus();
}

void ShortcutsPage::keyCapLineEditTextChanged(QKeySequence sequence)
{
    // Without a clicked row there is no command to store the sequence for.
    if (selectedRow < 0)
        return;
    // Puts back the three letters that loading cut off: the row "Copy" stands for the key
    // "CmdCopy".
    const QString key = QStringLiteral("Cmd") + shortcutModel->item(selectedRow, 0)->text();
    const QString value = sequence.toString(QKeySequence::PortableText);

    QSettings settings(QStringLiteral("Tarvik"), QStringLiteral("Tarvik"));
    settings.beginGroup(shortcutsGroup);
    if (isKeySequenceExist(settings, key, sequence)) {
        QMessageBox question;
        question.setText(QStringLiteral("Shortcut Conflict!"));
        question.setInformativeText(sequence.toString(QKeySequence::NativeText)
                                    + QStringLiteral(" is already used, overwrite?"));
        question.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        question.setDefaultButton(QMessageBox::No);
        question.setIcon(QMessageBox::Warning);
        if (question.exec() != QMessageBox::Yes) {
            // On refusal the store and the table stay as they were; only the field is emptied.
            ui->keySeqLineEdit->clear();
            return;
        }
        // The old holder is cleared before the new value is written; in the reverse order the new
        // entry would match too and be cleared.
        removeDuplicateKeySequence(&settings, sequence);
    }
    settings.setValue(key, value);
    settings.endGroup();
    settings.sync();
    loadShortcutsFromSetting();
    plainDebug().nospace() << "Shortcut " << key << " = " << value;
}

void ShortcutsPage::pressRestoreShortcutsButton()
{
    restoreShortcutsToDefault();
    // The table does not follow the store by itself, so it is read again.
    loadShortcutsFromSetting();
}

void ShortcutsPage::loadShortcutsFromSetting()
{
    QSettings settings(QStringLiteral("Tarvik"), QStringLiteral("Tarvik"));
    settings.beginGroup(shortcutsGroup);
    const QStringList keys = settings.allKeys();
    shortcutModel->setRowCount(keys.size());
    shortcutModel->setColumnCount(2);
    // A selection past the end of a shortened list is dropped, since its row no longer has items
    // to read.
    if (selectedRow >= keys.size())
        selectedRow = -1;
    for (int row = 0; row < keys.size(); ++row) {
        const QString& key = keys.at(row);
        const QKeySequence sequence = stored(settings, key);
        // Assumes each key in the group starts with a three-letter prefix.
        auto* name = new QStandardItem(key.mid(3));
        name->setEditable(false);
        shortcutModel->setItem(row, 0, name);
        shortcutModel->setItem(row, 1, new QStandardItem(sequence.toString(QKeySequence::NativeText)));
    }
    settings.endGroup();
}

bool ShortcutsPage::isKeySequenceExist(const QSettings& settings, QString key, QKeySequence sequence)
{
    for (const QString& other : settings.allKeys()) {
        // The command's own entry doesn't count, so capturing its present shortcut again raises no
        // question.
        if (other == key)
            continue;
        if (stored(settings, other) == sequence)
            return true;
    }
    return false;
}

void ShortcutsPage::removeDuplicateKeySequence(QSettings* settings, QKeySequence sequence)
{
    const QString text = sequence.toString(QKeySequence::PortableText);
    for (const QString& key : settings->allKeys()) {
        // The value is emptied but the key stays, so the command keeps its row. If CmdCopy holds
        // Ctrl+C and it is given to CmdCut, CmdCopy remains listed with no shortcut.
        if (settings->value(key).toString() == text)
            settings->setValue(key, QString());
    }
}
