#ifndef TIMELINEPAGE_H
#define TIMELINEPAGE_H

#include <QWidget>

// The Timeline page of the Preferences dialog: frame size, length, scrubbing.
class TimelinePage : public QWidget
{
    Q_OBJECT

public:
    // The parent is the Preferences dialog, whose signals the widgets drive.
    explicit TimelinePage(QWidget* parent);
};

#endif
