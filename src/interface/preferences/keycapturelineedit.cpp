/*
 * Turns one key press into a key sequence, shows it as native text and hands it on through
 * keyCaptured.
 */
#include "keycapturelineedit.h"

#include <QKeyEvent>

#include "plaindebug.h"

KeyCaptureLineEdit::KeyCaptureLineEdit(QWidget* parent) : QLineEdit(parent)
{
}

void KeyCaptureLineEdit::keyPressEvent(QKeyEvent* event)
{
    // Accepting keeps keys such as Escape from reaching the dialog, where they would close it.
    event->accept();
    const int key = event->key();
    if (key == Qt::Key_Control || key == Qt::Key_Shift || key == Qt::Key_Alt || key == Qt::Key_Meta) {
        // A modifier alone is no shortcut; wait for the key it goes with.
        plainDebug() << "only!";
        return;
    }
    // Key and modifiers share one integer: Ctrl+S is Key_S plus the Ctrl bit.
    int code = key;
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    if (modifiers & Qt::ControlModifier)
        code += Qt::CTRL;
    if (modifiers & Qt::ShiftModifier)
        code += Qt::SHIFT;
    if (modifiers & Qt::AltModifier)
        code += Qt::ALT;
    if (modifiers & Qt::MetaModifier)
        code += Qt::META;
    const QKeySequence sequence(code);
    // The text is set before the signal because ShortcutsPage may clear the field while handling
    // it.
    setText(sequence.toString(QKeySequence::NativeText));
    emit keyCaptured(sequence);
}
