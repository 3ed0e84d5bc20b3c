#ifndef SPINSLIDER_H
#define SPINSLIDER_H

#include <QString>
#include <QWidget>

class QLabel;
class QSlider;

// A labelled slider of 100 steps mapped linearly ("linear") or
// logarithmically ("log") onto [min, max]. It reports a value only when the
// user drags or releases the handle.
class SpinSlider : public QWidget
{
    Q_OBJECT

public:
    SpinSlider(QString label, QString type, QString dataType, qreal min, qreal max,
               QWidget* parent = nullptr);

    qreal getValue() const { return value; }
    int sliderPosition() const;
    QString shownText() const;

signals:
    void valueChanged(qreal value);

public slots:
    void changeValue(qreal value);
    void changeValue(int position);
    // Shows a value given from outside; emits nothing.
    void setValue(qreal value);
    void sliderReleased();
    void sliderMoved(int position);

private:
    QLabel* valueLabel = nullptr;
    QSlider* slider = nullptr;
    qreal value = 1.0;
    qreal min = 0;
    qreal max = 0;
    QString type;
    QString dataType;
};

#endif
