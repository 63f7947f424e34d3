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

    // The model says which store the day record is read from.
    SetDayTypeCard(Fields fields, std::unique_ptr<DayStateCardModel> model,
                   QWidget* parent = nullptr);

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
