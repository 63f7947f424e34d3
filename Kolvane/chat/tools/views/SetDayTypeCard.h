#pragma once

#include "chat/tools/SetDayTypeOutput.h"
#include "chat/tools/views/DayStateToolCard.h"
#include "day/DayState.h"
#include "ui/MealMacroTotals.h"

#include <optional>

class PulseLabel;
class ToolCardText;

// The day type a "setDayType" call switched to. Gaps of the answer (the
// type's name and description, the targets) are filled from the day record
// the store holds, read each time the card draws; the card never loads it.
class SetDayTypeCard : public DayStatePayloadCard<SetDayTypeOutput> {
    Q_OBJECT

public:
    struct Display {
        QString header;
        QString typeName;
        std::optional<QString> description;
        std::optional<MealMacroTotals::Fields> macros;
        QString accessibleLabel;
    };

    static Display derive(const SetDayTypeOutput& payload, const std::optional<DayState>& state);

    explicit SetDayTypeCard(Fields fields, QWidget* parent = nullptr);

    Display display() const;

private:
    void apply() override;

    PulseLabel* m_header;
    ToolCardText* m_name;
    QWidget* m_descriptionGap;
    ToolCardText* m_description;
    QWidget* m_macrosGap;
    MealMacroTotals* m_macros;
};
