/*
 * Small builders and readers used by the page constructors; the controls are returned without a
 * parent, and a layout adopts them later.
 */
#include "preferencecontrols.h"

#include <QGroupBox>
#include <QSettings>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

#include "preferences.h"

namespace preferencecontrols {

// Pass the page's constructor argument, not its current parent, which changes once the page joins
// the stack.
Preferences* dialogOf(QWidget* parent)
{
    return qobject_cast<Preferences*>(parent);
}

QSlider* slider(int minimum, int maximum, int value)
{
    auto* control = new QSlider(Qt::Horizontal);
    // The range comes first: under Qt's default maximum of 99, a value of 100 would be cut to 99.
    control->setRange(minimum, maximum);
    control->setValue(value);
    return control;
}

QSpinBox* spinBox(int minimum, int maximum, int value)
{
    auto* control = new QSpinBox();
    control->setRange(minimum, maximum);
    control->setValue(value);
    control->setFixedWidth(50);
    return control;
}

int numberOr(const QSettings& settings, const char* key, int fallback)
{
    // Text that is no number also reads as 0 and so yields the fallback.
    const int value = settings.value(QLatin1String(key)).toInt();
    return value == 0 ? fallback : value;
}

QString text(const QSettings& settings, const char* key)
{
    return settings.value(QLatin1String(key)).toString();
}

void setBoxAtTop(QWidget* page, QGroupBox* box)
{
    auto* layout = new QVBoxLayout;
    layout->addWidget(box);
    layout->addStretch();
    page->setLayout(layout);
}

}
