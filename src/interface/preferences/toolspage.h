#ifndef TOOLSPAGE_H
#define TOOLSPAGE_H

#include <QWidget>

// The Tools page of the Preferences dialog: the onion skins' opacities.
class ToolsPage : public QWidget
{
    Q_OBJECT

public:
    // The parent is the Preferences dialog, whose signals the widgets drive.
    explicit ToolsPage(QWidget* parent);
};

#endif
