#pragma once

#include "chat/tools/SetDayTypeOutput.h"
#include "chat/tools/views/DayStateToolCard.h"
#include "day/DayState.h"
#include "ui/MealMacroTotals.h"

#include <optional>

class DayStateStore;
class PulseLabel;
class ToolCardText;

// The day type a "setDayType" call switched to. Gaps of the answer (the
// type's name and description, the targets) are filled from the day record
// the store holds, read each time the card draws; the card never loads it.
class SetDayTypeCard : public DayStateToolCard {
    Q_OBJECT

public:
    struct Fields {
        SetDayTypeOutput payload;
        DayStateStore* dayState = nullptr; // read only; may be null
    };

    struct Display {
        QString header;
        QString typeName;
        std::optional<QString> description;
        std::optional<MealMacroTotals::Fields> macros;
        QString accessibleLabel;
    };

    static Display derive(const SetDayTypeOutput& payload, const std::optional<DayState>& state);

    explicit SetDayTypeCard(Fields fields, QWidget* parent = nullptr);

    const Fields& fields() const { return m_fields; }
    void setFields(const Fields& fields);
    Display display() const;

private:
    void apply() override;

    Fields m_fields;
    PulseLabel* m_header;
    ToolCardText* m_name;
    QWidget* m_descriptionGap;
    ToolCardText* m_description;
    QWidget* m_macrosGap;
    MealMacroTotals* m_macros;
};
