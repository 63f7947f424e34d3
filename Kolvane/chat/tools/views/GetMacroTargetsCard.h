#pragma once

#include "chat/tools/GetMacroTargetsOutput.h"
#include "chat/tools/views/PayloadToolCard.h"
#include "ui/MacroFigures.h"

#include <optional>

class MealMacroTotals;
class PulseLabel;

// A "getMacroTargets" call: the targets in force with the day they apply
// from, or that none are set, and how many earlier changes there were.
class GetMacroTargetsCard : public PayloadToolCard<GetMacroTargetsOutput> {
    Q_OBJECT

public:
    struct Display {
        QString eyebrow;
        std::optional<QString> effectiveLine; // with current targets
        std::optional<MacroFigures> macros;
        bool showsNone = false;
        std::optional<QString> historyLine; // "3 prior changes"
        QString accessibleLabel;
    };

    static Display derive(const Fields& fields);

    explicit GetMacroTargetsCard(Fields fields, QWidget* parent = nullptr);

    Display display() const { return derive(fields()); }

private:
    void apply() override;

    PulseLabel* m_effective;
    QWidget* m_macrosGap;
    MealMacroTotals* m_macros;
    PulseLabel* m_none;
    QWidget* m_historyGap;
    PulseLabel* m_history;
};
