#ifndef FILESPAGE_H
#define FILESPAGE_H

#include <QWidget>

// The Files page of the Preferences dialog: autosave.
class FilesPage : public QWidget
{
    Q_OBJECT

public:
    // The parent is the Preferences dialog, whose signals the widgets drive.
    explicit FilesPage(QWidget* parent);
};

#endif
