/*
 * Builds the autosave page from the stored values and forwards each later change as a signal of
 * the dialog. The constructor fills the controls first and connects them last, so showing the
 * stored state reports nothing.
 */
#include "filespage.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QSettings>
#include <QSpinBox>
#include <QVBoxLayout>

#include "preferencecontrols.h"
#include "preferences.h"

using namespace preferencecontrols;

FilesPage::FilesPage(QWidget* parent) : QWidget(parent)
{
    const QSettings settings(QStringLiteral("Tarvik"), QStringLiteral("Tarvik"));

    auto* autosaveBox = new QGroupBox(tr("Autosave documents"));
    auto* autosave = new QCheckBox(tr("Enable autosave"));
    autosave->setChecked(text(settings, "autosave") == QLatin1String("true"));
    // A missing or zero count shows as 20, and a stored 3 is raised to the box's minimum of 5.
    QSpinBox* autosaveNumber = spinBox(5, 200, numberOr(settings, "autosaveNumber", 20));
    auto* autosaveLayout = new QVBoxLayout;
    autosaveLayout->addWidget(autosave);
    autosaveLayout->addWidget(new QLabel(tr("Number of modifications before autosaving:")));
    autosaveLayout->addWidget(autosaveNumber);
    autosaveBox->setLayout(autosaveLayout);

    setBoxAtTop(this, autosaveBox);

    // With any other parent the page still shows its values but reports no changes.
    if (Preferences* dialog = dialogOf(parent)) {
        connect(autosave, &QCheckBox::stateChanged, dialog, &Preferences::autosaveChange);
        connect(autosaveNumber, qOverload<int>(&QSpinBox::valueChanged), dialog, &Preferences::autosaveNumberChange);
    }
}
