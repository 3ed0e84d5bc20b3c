/*
 * Passes each question straight on to the matching static QFileDialog function; each call blocks
 * in the dialog's own event loop, so timers and other events can still run in the program before
 * the caller gets its answer.
 */
#include "filechooser.h"

#include <QFileDialog>

FileChooser::~FileChooser() = default;

QString FileChooser::openFileName(QWidget* parent, const QString& caption, const QString& folder,
                                  const QString& filter)
{
    return QFileDialog::getOpenFileName(parent, caption, folder, filter);
}

QStringList FileChooser::openFileNames(QWidget* parent, const QString& caption, const QString& folder,
                                       const QString& filter)
{
    return QFileDialog::getOpenFileNames(parent, caption, folder, filter);
}

QString FileChooser::saveFileName(QWidget* parent, const QString& caption, const QString& folder,
                                  const QString& filter)
{
    return QFileDialog::getSaveFileName(parent, caption, folder, filter);
}
