#pragma once

#include "ui/PulsePalette.h"

#include <QWidget>

class PulseLabel;
class QLineEdit;

// One labelled, editable number with a unit: the caption, a flexible gap,
// the number in the locale's format and the unit. Typing is taken when
// editing ends; text that does not read as a number (an empty field
// included) puts the last value back. No bounds and no rounding.
class EstimateNumberField : public QWidget {
    Q_OBJECT

public:
    struct Fields {
        QString label;
        double value = 0;
        QString suffix;
        ThemedColor accent = PulseColor::PulseInk;
    };

    EstimateNumberField(Fields fields, QWidget* parent = nullptr);

    double value() const { return m_fields.value; }
    // Shows a new value (not while the user is typing in the field).
    void setValue(double value);
    QLineEdit* field() const { return m_field; }

    // The number as the field shows it in the current locale.
    static QString format(double value);

signals:
    // The user committed a number.
    void valueEdited(double value);

private:
    void commit();
    void applyAccent();

    Fields m_fields;
    QLineEdit* m_field;
};
