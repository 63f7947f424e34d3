#pragma once

#include "chat/tools/SetMacroTargetsOutput.h"
#include "chat/tools/views/DayStateToolCard.h"
#include "day/DayState.h"
#include "ui/MealMacroTotals.h"

#include <optional>

class PulseLabel;
class ToolCardText;

// The targets a "setMacroTargets" call set: the grams the assistant sent and
// the server's kilocalories, with the target type's name when the user has
// two or more types (read from the store's day record each time it draws).
class SetMacroTargetsCard : public DayStatePayloadCard<SetMacroTargetsOutput> {
    Q_OBJECT

public:
    struct Display {
        QString header;
        std::optional<QString> typeName;
        MealMacroTotals::Fields totals;
        QString accessibleLabel;
    };

    static Display derive(const SetMacroTargetsOutput& payload,
                          const std::optional<DayState>& state);

    // The model says which store the day record is read from.
    SetMacroTargetsCard(Fields fields, std::unique_ptr<DayStateCardModel> model,
                        QWidget* parent = nullptr);

    Display display() const;

private:
    void apply() override;

    PulseLabel* m_header;
    QWidget* m_nameGap;
    ToolCardText* m_name;
    MealMacroTotals* m_totals;
};
