#pragma once

#include "chat/tools/SetMacroTargetsOutput.h"
#include "chat/tools/views/DayStateToolCard.h"
#include "day/DayState.h"
#include "ui/MealMacroTotals.h"

#include <optional>

class DayStateStore;
class PulseLabel;
class ToolCardText;

// The targets a "setMacroTargets" call set: the grams the assistant sent and
// the server's kilocalories, with the target type's name when the user has
// two or more types (read from the store's day record each time it draws).
class SetMacroTargetsCard : public DayStateToolCard {
    Q_OBJECT

public:
    struct Fields {
        SetMacroTargetsOutput payload;
        DayStateStore* dayState = nullptr; // read only; may be null
    };

    struct Display {
        QString header;
        std::optional<QString> typeName;
        MealMacroTotals::Fields totals;
        QString accessibleLabel;
    };

    static Display derive(const SetMacroTargetsOutput& payload,
                          const std::optional<DayState>& state);

    explicit SetMacroTargetsCard(Fields fields, QWidget* parent = nullptr);

    const Fields& fields() const { return m_fields; }
    void setFields(const Fields& fields);
    Display display() const;

private:
    void apply() override;

    Fields m_fields;
    PulseLabel* m_header;
    QWidget* m_nameGap;
    ToolCardText* m_name;
    MealMacroTotals* m_totals;
};
