#ifndef GENERALPAGE_H
#define GENERALPAGE_H

#include <QWidget>

// The General page of the Preferences dialog: window opacity, appearance,
// canvas background, rendering and vector editing.
class GeneralPage : public QWidget
{
    Q_OBJECT

public:
    // The parent is the Preferences dialog, whose signals the widgets drive.
    explicit GeneralPage(QWidget* parent);
};

#endif
