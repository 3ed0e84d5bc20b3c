#ifndef DIALOGANSWERS_H
#define DIALOGANSWERS_H

// Answers the modal dialogs that the code under test opens, in turn, from a
// queue of answers (a message box button, a file name for a file dialog, a
// rejection), and records every message box as "title | text | details".
// A dialog that finds the queue empty is rejected and recorded as unexpected.

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QProgressDialog>
#include <QQueue>
#include <QTimer>

#include <functional>

class DialogAnswers : public QObject
{
public:
    using Answer = std::function<void(QWidget*)>;

    DialogAnswers()
    {
        timer.setInterval(5);
        QObject::connect(&timer, &QTimer::timeout, this, [this] { poll(); });
        timer.start();
    }

    DialogAnswers& then(Answer answer)
    {
        answers.enqueue(std::move(answer));
        return *this;
    }
    DialogAnswers& button(QMessageBox::StandardButton which)
    {
        return then([which](QWidget* dialog) {
            if (auto* box = qobject_cast<QMessageBox*>(dialog)) {
                if (QAbstractButton* b = box->button(which)) {
                    b->click();
                    return;
                }
            }
            static_cast<QDialog*>(dialog)->reject();
        });
    }
    // A file dialog's choice; anything else is rejected.
    DialogAnswers& file(const QString& path)
    {
        return then([path](QWidget* dialog) {
            if (auto* files = qobject_cast<QFileDialog*>(dialog)) {
                files->selectFile(path);
                // selectFile() leaves a focused name field as it was.
                if (auto* name = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
                    name->setText(path);
                static_cast<QDialog*>(files)->accept();
                return;
            }
            static_cast<QDialog*>(dialog)->reject();
        });
    }
    DialogAnswers& cancel()
    {
        return then([](QWidget* dialog) { static_cast<QDialog*>(dialog)->reject(); });
    }
    // Accepts whatever dialog comes (an Options dialog as it was filled in).
    DialogAnswers& accept(std::function<void(QDialog*)> fill = {})
    {
        return then([fill](QWidget* dialog) {
            if (fill)
                fill(static_cast<QDialog*>(dialog));
            static_cast<QDialog*>(dialog)->accept();
        });
    }

    bool done() const { return answers.isEmpty(); }
    QStringList messages;
    QStringList unexpected;
    QStringList fileDialogTitles;

private:
    // The answer runs from the dialog's own event loop, so that this timer is
    // free to answer a dialog opened from within the answer (a file dialog's
    // question whether to replace a file). Right after an answer the dialog
    // that opened the answered one may still be up for a moment before it
    // closes in turn: nothing is answered until the event loop has run again.
    void poll()
    {
        QWidget* dialog = QApplication::activeModalWidget();
        if (hold || !dialog || dialog == scheduled || qobject_cast<QProgressDialog*>(dialog)
            || !qobject_cast<QDialog*>(dialog))
            return;
        scheduled = dialog;
        if (auto* box = qobject_cast<QMessageBox*>(dialog))
            messages << box->windowTitle() + QStringLiteral(" | ") + box->text() + QStringLiteral(" | ")
                            + box->informativeText();
        if (qobject_cast<QFileDialog*>(dialog))
            fileDialogTitles << dialog->windowTitle();
        Answer answer;
        if (answers.isEmpty()) {
            unexpected << dialog->metaObject()->className() + QStringLiteral(": ") + dialog->windowTitle();
            answer = [](QWidget* d) { static_cast<QDialog*>(d)->reject(); };
        } else {
            answer = answers.dequeue();
        }
        QTimer::singleShot(0, dialog, [this, answer, dialog] {
            scheduled = nullptr;
            answer(dialog);
            hold = true;
            QTimer::singleShot(0, this, [this] { hold = false; });
        });
    }

    QQueue<Answer> answers;
    QPointer<QWidget> scheduled;
    bool hold = false;
    QTimer timer;
};

#endif
