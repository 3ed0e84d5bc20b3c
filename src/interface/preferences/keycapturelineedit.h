#ifndef KEYCAPTURELINEEDIT_H
#define KEYCAPTURELINEEDIT_H

#include <QKeySequence>
#include <QLineEdit>

class QKeyEvent;

// The shortcut page's field: a key press (with its modifiers) becomes the
// field's text and a captured sequence; nothing is typed into it.
class KeyCaptureLineEdit : public QLineEdit
{
    Q_OBJECT

public:
    explicit KeyCaptureLineEdit(QWidget* parent = nullptr);

signals:
    void keyCaptured(QKeySequence seq);

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

#endif
