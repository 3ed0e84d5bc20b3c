/*
 * Builds the page in one pass: the constructor reads the store, gives each control its starting
 * value, groups the controls in boxes and finally connects them to the dialog's signals. The page
 * keeps no pointers to its controls and writes nothing back; from then on a change travels
 * straight from control to signal. Defaults for missing keys are settled here, control by control,
 * through the way each stored text or number is tested.
 */
#include "generalpage.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QRadioButton>
#include <QSettings>
#include <QSlider>
#include <QVBoxLayout>

#include "preferencecontrols.h"
#include "preferences.h"
#include "scribblearea.h"

using namespace preferencecontrols;

namespace {

// Ids 1 to 5, in the order of the canvas's background numbers.
const char* const backgroundNames[] = {"checkerboard", "white", "grey", "dots", "weave"};

// Paints the 32 by 32 preview for a background id. Ids 2 and 3 are plain colours made here; 1, 4
// and 5 ask the canvas for the brush by name. The id must lie in 1 to 5, as it indexes the name
// table without a check.
QIcon backgroundSwatch(int id)
{
    QBrush brush;
    if (id == 2)
        brush = QBrush(Qt::white);
    else if (id == 3)
        brush = QBrush(Qt::lightGray);
    else
        brush = ScribbleArea::getBackgroundBrush(QLatin1String(backgroundNames[id - 1]));
    QPixmap swatch(32, 32);
    QPainter painter(&swatch);
    painter.fillRect(swatch.rect(), brush);
    // Painting has to finish before the pixmap is copied into the icon.
    painter.end();
    return QIcon(swatch);
}

// The box gets no parent here; it gains one when its layout is set on a group box.
QCheckBox* checkBox(const QString& text, bool checked)
{
    auto* box = new QCheckBox(text);
    box->setChecked(checked);
    return box;
}

}

GeneralPage::GeneralPage(QWidget* parent) : QWidget(parent)
{
    const QSettings settings(QStringLiteral("Tarvik"), QStringLiteral("Tarvik"));

    // Window opacity: the store holds the transparency.
    auto* windowOpacityBox = new QGroupBox(tr("Window opacity"));
    // A stored 20 shows as 80 and a missing key as 100. A stored 80 would give 20, which the
    // slider lifts to its minimum of 30, so the window can't be made nearly invisible from here.
    QSlider* windowOpacity = slider(30, 100, 100 - settings.value(QStringLiteral("windowOpacity")).toInt());
    auto* windowOpacityLayout = new QGridLayout;
    windowOpacityLayout->addWidget(new QLabel(tr("Opacity")), 0, 0);
    windowOpacityLayout->addWidget(windowOpacity, 0, 1);
    windowOpacityBox->setLayout(windowOpacityLayout);

    auto* appearanceBox = new QGroupBox(tr("Appearance"));
    // The direction of the test sets the default: shadows need the text "true" and so start off
    // when the key is missing, while tool cursors are on unless the text is "false".
    QCheckBox* shadows = checkBox(tr("Shadows"), text(settings, "shadows") == QLatin1String("true"));
    QCheckBox* toolCursors = checkBox(tr("Tool Cursors"), text(settings, "toolCursors") != QLatin1String("false"));
    auto* appearanceLayout = new QVBoxLayout;
    appearanceLayout->addWidget(shadows);
    appearanceLayout->addWidget(toolCursors);
    appearanceBox->setLayout(appearanceLayout);

    auto* backgroundBox = new QGroupBox(tr("Background"));
    // The group makes the buttons exclusive and carries their ids; being a child of the page, it
    // outlives this constructor.
    auto* backgrounds = new QButtonGroup(this);
    backgrounds->setExclusive(true);
    auto* backgroundLayout = new QHBoxLayout;
    const QString background = text(settings, "background");
    for (int id = 1; id <= 5; ++id) {
        auto* button = new QRadioButton;
        button->setIcon(backgroundSwatch(id));
        button->setIconSize(QSize(32, 32));
        // The store holds the name, not the id. If the text matches none of the five names, no
        // button starts checked.
        button->setChecked(background == QLatin1String(backgroundNames[id - 1]));
        backgrounds->addButton(button, id);
        backgroundLayout->addWidget(button);
    }
    backgroundBox->setLayout(backgroundLayout);

    auto* renderingBox = new QGroupBox(tr("Rendering"));
    QCheckBox* antialiasing = checkBox(tr("Antialiasing"), text(settings, "antialiasing") != QLatin1String("false"));
    auto* gradientsBox = new QGroupBox(tr("Gradients"));
    auto* gradients = new QButtonGroup(this);
    gradients->setExclusive(true);
    auto* gradientsLayout = new QHBoxLayout;
    QString gradientsText = text(settings, "gradients");
    // With nothing stored, id 2 is preselected, which is the button labelled "Quick".
    if (gradientsText.isEmpty())
        gradientsText = QStringLiteral("2");
    // The macro only marks the labels for translation; the lookup happens in the tr call below.
    // Position gives the id, so reordering the names would change what a stored number selects.
    const char* const gradientNames[] = {QT_TR_NOOP("None"), QT_TR_NOOP("Quick"), QT_TR_NOOP("Gradient1"),
                                         QT_TR_NOOP("Gradient2")};
    for (int id = 1; id <= 4; ++id) {
        auto* button = new QRadioButton(tr(gradientNames[id - 1]));
        button->setChecked(gradientsText == QString::number(id));
        gradients->addButton(button, id);
        gradientsLayout->addWidget(button);
    }
    gradientsBox->setLayout(gradientsLayout);
    // Inverted like the window opacity: a stored 30 shows as 70. The signal later carries the
    // slider's own value, the opacity, not the stored transparency.
    QSlider* curveOpacity = slider(0, 100, 100 - settings.value(QStringLiteral("curveOpacity")).toInt());
    auto* renderingLayout = new QGridLayout;
    renderingLayout->addWidget(antialiasing, 0, 0);
    renderingLayout->addWidget(gradientsBox, 1, 0);
    renderingLayout->addWidget(new QLabel(tr("Vector curve opacity")), 2, 0);
    renderingLayout->addWidget(curveOpacity, 3, 0);
    renderingBox->setLayout(renderingLayout);

    auto* editingBox = new QGroupBox(tr("Editing"));
    // Shown as stored, without inversion; a missing key reads 0 and the slider holds it at 1.
    QSlider* curveSmoothing = slider(1, 100, settings.value(QStringLiteral("curveSmoothing")).toInt());
    QCheckBox* highResPosition =
        checkBox(tr("Tablet high-resolution position"), text(settings, "highResPosition") == QLatin1String("true"));
    auto* editingLayout = new QGridLayout;
    editingLayout->addWidget(new QLabel(tr("Vector curve smoothing")), 0, 0);
    editingLayout->addWidget(curveSmoothing, 1, 0);
    editingLayout->addWidget(highResPosition, 2, 0);
    editingBox->setLayout(editingLayout);

    auto* layout = new QVBoxLayout;
    layout->addWidget(windowOpacityBox);
    layout->addWidget(appearanceBox);
    layout->addWidget(backgroundBox);
    layout->addWidget(renderingBox);
    layout->addWidget(editingBox);
    setLayout(layout);

    // Only now, so that building the page reports nothing.
    if (Preferences* dialog = dialogOf(parent)) {
        connect(windowOpacity, &QSlider::valueChanged, dialog, &Preferences::windowOpacityChange);
        connect(shadows, &QCheckBox::stateChanged, dialog, &Preferences::shadowsChange);
        connect(toolCursors, &QCheckBox::stateChanged, dialog, &Preferences::toolCursorsChange);
        // This signal comes from user clicks, not from setChecked, and passes the id given to
        // addButton, here 1 to 5.
        connect(backgrounds, &QButtonGroup::idClicked, dialog, &Preferences::backgroundChange);
        connect(antialiasing, &QCheckBox::stateChanged, dialog, &Preferences::antialiasingChange);
        connect(gradients, &QButtonGroup::idClicked, dialog, &Preferences::gradientsChange);
        connect(curveOpacity, &QSlider::valueChanged, dialog, &Preferences::curveOpacityChange);
        connect(curveSmoothing, &QSlider::valueChanged, dialog, &Preferences::curveSmoothingChange);
        connect(highResPosition, &QCheckBox::stateChanged, dialog, &Preferences::highResPositionChange);
    }
}
