/*
 * Builds a preferences page whose controls start from the stored settings and report later changes
 * through the dialog found from the parent. The page itself writes nothing to the store. The
 * connections come after the values are filled in, so opening the page announces nothing.
 */
#include "timelinepage.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QSpinBox>
#include <QVBoxLayout>

#include "preferencecontrols.h"
#include "preferences.h"

using namespace preferencecontrols;

TimelinePage::TimelinePage(QWidget* parent) : QWidget(parent)
{
    const QSettings settings(QStringLiteral("Tarvik"), QStringLiteral("Tarvik"));

    auto* timelineBox = new QGroupBox(tr("Timeline"));
    QSpinBox* frameSize = spinBox(4, 20, numberOr(settings, "frameSize", 6));
    auto* length = new QLineEdit;
    length->setInputMask(QStringLiteral("0009"));
    length->setFixedWidth(50);
    // A missing, zero or non-numeric length reads as 0 and shows as 240; the mask allows up to
    // four digits, so 9999 is the largest entry.
    length->setText(settings.value(QStringLiteral("length")).toInt() == 0 ? QStringLiteral("240")
                                                                           : text(settings, "length"));
    auto* shortScrub = new QCheckBox(tr("Short scrub"));
    shortScrub->setChecked(settings.value(QStringLiteral("shortScrub")).toBool());
    auto* timelineLayout = new QVBoxLayout;
    timelineLayout->addWidget(new QLabel(tr("Frame size in Pixels")));
    timelineLayout->addWidget(frameSize);
    timelineLayout->addWidget(new QLabel(tr("Timeline size in Frames")));
    timelineLayout->addWidget(length);
    timelineLayout->addWidget(shortScrub);
    timelineBox->setLayout(timelineLayout);

    setBoxAtTop(this, timelineBox);

    if (Preferences* dialog = dialogOf(parent)) {
        connect(frameSize, qOverload<int>(&QSpinBox::valueChanged), dialog, &Preferences::frameSizeChange);
        connect(length, &QLineEdit::textChanged, dialog, &Preferences::lengthSizeChange);
        // stateChanged sends 0 or 2, not 0 or 1, so receivers must test for nonzero.
        connect(shortScrub, &QCheckBox::stateChanged, dialog, &Preferences::scrubChange);
    }
}
