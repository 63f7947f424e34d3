#pragma once

#include "ui/InlineRow.h"
#include "ui/InlineRowsWidget.h"

#include <QWidget>

// The grams of protein, fat and carbohydrate still left (or already over) for
// the day, on one line at the trailing edge: "P 30g left · F 5g over · C 0g left".
class MacroRemainingLine : public InlineRowsWidget {
    Q_OBJECT

public:
    // Positive or zero: still left to reach the target; negative: over it.
    struct Fields {
        int remainingP = 0;
        int remainingC = 0;
        int remainingF = 0;
    };

    struct Group {
        QString letter;
        ThemedColor letterColor;
        QString amountText;
        ThemedColor amountColor;
        QString wordText;
        ThemedColor wordColor;
    };

    struct Display {
        QList<Group> groups; // protein, fat, carbohydrate
        InlineRow row;
        QString accessibleLabel;
    };

    static Display derive(const Fields& fields);

    explicit MacroRemainingLine(Fields fields, QWidget* parent = nullptr);

    const Fields& fields() const { return m_fields; }
    void setFields(const Fields& fields);
    Display display() const { return derive(m_fields); }

protected:
    QList<InlineRow> rows() const override;
    QString accessibleLabel() const override { return display().accessibleLabel; }

private:
    Fields m_fields;
};
