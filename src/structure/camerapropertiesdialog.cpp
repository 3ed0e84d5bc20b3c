/*
 * Builds a dialog with a name field and two bounded size fields, and passes their contents in and
 * out through getters and setters. Ok and Cancel only close the dialog with a different result:
 * the fields keep their contents either way, so the caller has to check that result to tell the
 * two apart.
 */
#include "camerapropertiesdialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

CameraPropertiesDialog::CameraPropertiesDialog(QString name, int width, int height)
    : QDialog(nullptr)
{
    nameBox = new QLineEdit(name);
    widthBox = new QSpinBox();
    heightBox = new QSpinBox();
    // The ranges come before the values because a spin box starts with 0 to 99 and clamps: a width
    // of 1920 set first would become 99.
    widthBox->setRange(1, 10000);
    heightBox->setRange(1, 10000);
    widthBox->setValue(width);
    heightBox->setValue(height);

    auto* nameLayout = new QHBoxLayout();
    nameLayout->addWidget(new QLabel(tr("Camera name:")));
    nameLayout->addWidget(nameBox);

    auto* sizeLayout = new QHBoxLayout();
    sizeLayout->addWidget(new QLabel(tr("Camera size:")));
    sizeLayout->addWidget(widthBox);
    sizeLayout->addWidget(heightBox);

    auto* okButton = new QPushButton(tr("Ok"));
    auto* cancelButton = new QPushButton(tr("Cancel"));
    auto* buttonLayout = new QHBoxLayout();
    buttonLayout->addWidget(okButton);
    buttonLayout->addWidget(cancelButton);

    auto* layout = new QGridLayout();
    layout->addLayout(nameLayout, 0, 0);
    layout->addLayout(sizeLayout, 1, 0);
    layout->addLayout(buttonLayout, 2, 0);
    // Makes the dialog the parent of the fields, labels and buttons, which were created without
    // one, so they are deleted with it.
    setLayout(layout);

    // The dialog closes as the button goes down.
    connect(okButton, &QPushButton::pressed, this, &QDialog::accept);
    connect(cancelButton, &QPushButton::pressed, this, &QDialog::reject);
}

QString CameraPropertiesDialog::getName() const
{
    return nameBox->text();
}

void CameraPropertiesDialog::setName(QString name)
{
    nameBox->setText(name);
}

int CameraPropertiesDialog::getWidth() const
{
    return widthBox->value();
}

void CameraPropertiesDialog::setWidth(int width)
{
    // Clamped to the range set in the constructor: 0 becomes 1.
    widthBox->setValue(width);
}

int CameraPropertiesDialog::getHeight() const
{
    return heightBox->value();
}

void CameraPropertiesDialog::setHeight(int height)
{
    heightBox->setValue(height);
}
