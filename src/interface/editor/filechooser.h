#ifndef FILECHOOSER_H
#define FILECHOOSER_H

#include <QString>
#include <QStringList>

class QWidget;

// The file names the Editor's commands ask the user for. This class asks with
// Qt's file dialogs (no options); tests hand the Editor one that answers at
// once and records what was asked, so they never wait on a dialog.
class FileChooser
{
public:
    virtual ~FileChooser();

    // Empty when the user cancelled.
    virtual QString openFileName(QWidget* parent, const QString& caption, const QString& folder,
                                 const QString& filter);
    virtual QStringList openFileNames(QWidget* parent, const QString& caption, const QString& folder,
                                      const QString& filter);
    virtual QString saveFileName(QWidget* parent, const QString& caption, const QString& folder,
                                 const QString& filter);
};

#endif
