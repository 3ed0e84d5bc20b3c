#ifndef PREFERENCECONTROLS_H
#define PREFERENCECONTROLS_H

#include <QString>

class Preferences;
class QGroupBox;
class QSettings;
class QSlider;
class QSpinBox;
class QWidget;

// What the Preferences pages share: the dialog their widgets report to, the
// reading of the store (each page opens its own, for reading only) and
// their controls.
namespace preferencecontrols {

// The dialog a page was built for; null when the parent is something else.
Preferences* dialogOf(QWidget* parent);

// A horizontal slider over the range, showing the value (held in range).
QSlider* slider(int minimum, int maximum, int value);

// A spin box of the fixed width of the pages' number fields.
QSpinBox* spinBox(int minimum, int maximum, int value);

// The integer of the key; the fallback when it reads 0 (or is missing).
int numberOr(const QSettings& settings, const char* key, int fallback);

QString text(const QSettings& settings, const char* key);

// The page's one group box, with the room below it left empty.
void setBoxAtTop(QWidget* page, QGroupBox* box);

}

#endif
