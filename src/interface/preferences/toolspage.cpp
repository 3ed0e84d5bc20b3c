/*
 * Builds a preferences page with one opacity box per onion layer, driven by a single table. A
 * row's key supplies the box's starting value, and its member pointer names what the dialog gets
 * when that box changes. Boxes are filled before they are connected, so opening the page announces
 * nothing.
 */
#include "toolspage.h"

#include <QGroupBox>
#include <QLabel>
#include <QSettings>
#include <QSpinBox>
#include <QVBoxLayout>

#include "preferencecontrols.h"
#include "preferences.h"

using namespace preferencecontrols;

ToolsPage::ToolsPage(QWidget* parent) : QWidget(parent)
{
    const QSettings settings(QStringLiteral("Tarvik"), QStringLiteral("Tarvik"));
    Preferences* dialog = dialogOf(parent);

    const struct
    {
        const char* label;
        const char* key;
        // The rows are matched to opacities[] by index, so a fourth row needs the array size and
        // both loop limits raised with it.
        void (Preferences::*change)(int);
    } layers[] = {
        {QT_TR_NOOP("Onion layer 1 opacity - % (50 is recommended):"), "onionLayer1Opacity",
         &Preferences::onionLayer1OpacityChange},
        {QT_TR_NOOP("Onion layer 2 opacity - % (30 is recommended):"), "onionLayer2Opacity",
         &Preferences::onionLayer2OpacityChange},
        {QT_TR_NOOP("Onion layer 3 opacity - % (20 is recommended):"), "onionLayer3Opacity",
         &Preferences::onionLayer3OpacityChange},
    };
    auto* onionBox = new QGroupBox(tr("Onion skin"));
    auto* onionLayout = new QVBoxLayout;
    QSpinBox* opacities[3];
    for (int i = 0; i < 3; ++i) {
        opacities[i] = spinBox(0, 100, settings.value(QLatin1String(layers[i].key)).toInt());
        // QT_TR_NOOP only marks the texts for translation; the lookup happens in tr() here.
        onionLayout->addWidget(new QLabel(tr(layers[i].label)));
        onionLayout->addWidget(opacities[i]);
    }
    onionBox->setLayout(onionLayout);

    setBoxAtTop(this, onionBox);

    if (dialog) {
        for (int i = 0; i < 3; ++i)
            connect(opacities[i], qOverload<int>(&QSpinBox::valueChanged), dialog, layers[i].change);
    }
}
