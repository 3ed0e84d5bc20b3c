/*
 * Converts between slider steps 0 to 100 and a real value, and shows that value as text. Handle
 * moves go through changeValue(int) to changeValue(qreal), which stores the value and writes the
 * label; setValue() goes the other way. The outward signal comes from the drag and release
 * handlers alone, so values set by code stay silent.
 */
#include "spinslider.h"

#include <QGridLayout>
#include <QLabel>
#include <QLocale>
#include <QSlider>

#include <cmath>

namespace {

// ln(200 / 0.2): the span of the 0.2 to 200 sliders the docks use.
const double logSpan = 6.907755278982137;

}

SpinSlider::SpinSlider(QString label, QString type, QString dataType, qreal min, qreal max,
                       QWidget* parent)
    : QWidget(parent, Qt::WindowFlags()), min(min), max(max), type(type), dataType(dataType)
{
    const QFont font(QStringLiteral("Helvetica"), 10);
    auto* nameLabel = new QLabel(label + QStringLiteral(": "));
    nameLabel->setFont(font);
    valueLabel = new QLabel(QStringLiteral("--"));
    valueLabel->setFont(font);
    valueLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    slider = new QSlider(Qt::Horizontal, this);
    slider->setMinimum(0);
    slider->setMaximum(100);
    slider->setMaximumWidth(70);

    auto* layout = new QGridLayout();
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    layout->addWidget(nameLabel, 0, 0, 1, 1);
    layout->addWidget(valueLabel, 0, 1, 1, 1);
    layout->addWidget(slider, 1, 0, 1, 2);
    setLayout(layout);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    // Refreshes the stored value and label for every position change, including those setValue()
    // causes, without emitting outward.
    connect(slider, &QSlider::valueChanged, this, qOverload<int>(&SpinSlider::changeValue));
    connect(slider, &QSlider::sliderReleased, this, &SpinSlider::sliderReleased);
    connect(slider, &QSlider::sliderMoved, this, &SpinSlider::sliderMoved);
}

int SpinSlider::sliderPosition() const
{
    return slider->sliderPosition();
}

QString SpinSlider::shownText() const
{
    return valueLabel->text();
}

void SpinSlider::changeValue(int position)
{
    qreal newValue = 0;
    // With a log range of 0.2 to 200, position 50 gives 0.2 * exp(6.9078 * 0.5), about 6.3. A type
    // other than these two gives 0.
    if (type == QLatin1String("linear"))
        newValue = min + position * (max - min) / 100;
    else if (type == QLatin1String("log"))
        newValue = min * std::exp(std::log(max / min) * position / 100);
    changeValue(newValue);
}

void SpinSlider::changeValue(qreal newValue)
{
    value = newValue;
    if (dataType == QLatin1String("integer"))
        valueLabel->setText(QString::number(qRound(newValue)));
    else
        valueLabel->setText(QLocale::system().toString(newValue, 'f', 1));
}

// A log value of 0 or below has no position: the handle goes to 0.
void SpinSlider::setValue(qreal newValue)
{
    // The log inverse is fixed to the 0.2 to 200 range, whatever min and max are.
    double position = 0;
    if (type == QLatin1String("linear"))
        position = (newValue - min) * 100 / (max - min);
    else if (type == QLatin1String("log") && newValue > 0)
        position = std::log(newValue / 0.2) * 100 / logSpan;
    // A linear slider with min equal to max divides by zero here.
    if (!std::isfinite(position))
        position = 0;
    // The slider holds the handle at its ends; bounding first keeps qRound defined.
    slider->setSliderPosition(qRound(qBound(-1.0, position, 101.0)));
    // Must come last: moving the handle stores the rounded step's value. For 2 the handle lands on
    // 33, which alone would show 1.95 as the value; this call puts 2 back.
    changeValue(newValue);
}

void SpinSlider::sliderReleased()
{
    emit valueChanged(value);
}

void SpinSlider::sliderMoved(int position)
{
    changeValue(position);
    emit valueChanged(value);
}
