#pragma once

#include "day/AddMealEntriesOutput.h"
#include "day/AmountEditContext.h"
#include "day/views/EntryQuantityCell.h"
#include "ui/MacroPills.h"

#include <QAbstractButton>

#include <functional>
#include <optional>

class MacroPills;
class ToolCardText;

// One meal entry the assistant logged: its grams, its name and, with an
// amount, its macro pills. The whole row is a button that asks for the
// entry's amount editor.
class LogResultEntryRow : public QAbstractButton {
    Q_OBJECT

public:
    struct Fields {
        AddMealEntriesOutput::Entry entry;
        bool tappable = false; // false: a tap does nothing
    };
    struct Display {
        EntryQuantityCell::Fields quantity;
        QString name;
        std::optional<MacroPillsFields> pills;
        QString accessibleLabel; // "Edit Rice, 151 grams"
        QString accessibleHint;
    };

    static Display derive(const Fields& fields);
    // What the amount editor gets: the grams rounded (0 without an amount),
    // the meal type as sent.
    static AmountEditContext context(const AddMealEntriesOutput::Entry& entry);

    explicit LogResultEntryRow(Fields fields, QWidget* parent = nullptr);
    void setFields(const Fields& fields);
    Display display() const { return derive(m_fields); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // A tap on a tappable row: the entry's amount editor is asked for.
    void tapped(const AmountEditContext& context);

protected:
    void paintEvent(QPaintEvent*) override {}

private:
    void apply();

    Fields m_fields;
    EntryQuantityCell* m_quantity;
    ToolCardText* m_name;
    MacroPills* m_pills;
};
