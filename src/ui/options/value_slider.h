#pragma once

#include <QSlider>
#include <QString>

#include <functional>

/// What a slider position stands for: the number a screen reader is given and the words it shows
/// for it ("128 kbit/s").
struct SliderValue {
    double number = 0;
    QString text;
};

/// A slider whose positions stand for values of their own (the bit-rate table's entries):
/// assistive technology is given the value with its unit, not the position.
class ValueSlider : public QSlider {
    Q_OBJECT
public:
    using Meaning = std::function<SliderValue(int position)>;

    ValueSlider(Meaning meaning, QWidget* parent = nullptr);

    SliderValue ValueAt(int position) const { return m_meaning(position); }
    /// The position whose value is nearest number.
    int PositionOf(double number) const;

private:
    Meaning m_meaning;
};
