#pragma once

#include "chat/tools/views/ToolCardFrame.h"
#include "day/AddMealEntriesOutput.h"
#include "day/AmountEditContext.h"
#include "ui/MacroFigures.h"
#include "ui/MacroRemainingLine.h"
#include "ui/MealSection.h"

#include <QList>

#include <functional>
#include <optional>

class LogResultEntryRow;
class MealMacroTotals;
class PulseLabel;
class QVBoxLayout;

// An "addMealEntries" call: how many items were logged, each entry under its
// meal with the meal's subtotal, the day's totals after the logging and what
// is left of the targets. A tap on an entry asks for its amount editor.
class LogResultCard : public ToolCardFrame {
    Q_OBJECT

public:
    struct Fields {
        AddMealEntriesOutput payload;
        bool entriesTappable = false; // false: a tap on an entry does nothing
    };

    struct Group {
        QString key;
        QString titleKey;
        MealSubtotal subtotal; // sums first, rounded once
        QList<qsizetype> entries;
    };

    struct Display {
        QString eyebrow;
        QList<Group> groups;
        std::optional<MacroFigures> totals;
        std::optional<MacroRemainingLineFields> remaining;
        QString accessibleLabel; // read at the eyebrow
    };

    static Display derive(const Fields& fields);
    static QList<Group> groups(const AddMealEntriesOutput& payload);

    explicit LogResultCard(Fields fields, QWidget* parent = nullptr);

    const Fields& fields() const { return m_fields; }
    void setFields(const Fields& fields);
    Display display() const { return derive(m_fields); }
    QList<LogResultEntryRow*> rows() const { return m_rows; }
    PulseLabel* eyebrow() const { return m_eyebrow; }

signals:
    // A tap on an entry of a card whose entries are tappable.
    void entryTapped(const AmountEditContext& context);

private:
    void apply();

    Fields m_fields;
    PulseLabel* m_eyebrow;
    QWidget* m_groupsBox;
    QVBoxLayout* m_groupsLayout;
    QList<LogResultEntryRow*> m_rows;
    QStringList m_keys;
    MealMacroTotals* m_totals;
    QWidget* m_remainingGap;
    MacroRemainingLine* m_remaining;
};
