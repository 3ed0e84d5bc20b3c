/*
 * Declares a dialog that is seeded with a name and a size and read back through its getters.
 */
#ifndef CAMERAPROPERTIESDIALOG_H
#define CAMERAPROPERTIESDIALOG_H

#include <QDialog>
#include <QString>

class QLineEdit;
class QSpinBox;

// Name and view size of a camera layer.
class CameraPropertiesDialog : public QDialog
{
    Q_OBJECT

public:
    CameraPropertiesDialog(QString name, int width, int height);

    QString getName() const;
    void setName(QString name);
    int getWidth() const;
    void setWidth(int width);
    int getHeight() const;
    void setHeight(int height);

private:
    // The dialog owns these three fields through its layout, so nothing deletes them by hand.
    QLineEdit* nameBox = nullptr;
    QSpinBox* widthBox = nullptr;
    QSpinBox* heightBox = nullptr;
};

#endif
