#pragma once

#include "chat/tools/VerifyMealEntriesOutput.h"
#include "chat/tools/views/PayloadToolCard.h"
#include "ui/MacroRemainingLine.h"
#include "ui/MealMacroTotals.h"

#include <optional>

class MacroRemainingLine;
class MealMacroTotals;
class PulseLabel;

// A "verifyMealEntries" call: how many items were marked eaten, today's
// totals after that and, when targets came along, what is left of each macro.
class VerifyMealEntriesCard : public PayloadToolCard<VerifyMealEntriesOutput> {
    Q_OBJECT

public:
    struct Display {
        QString header;
        QString totalsLabel;
        MealMacroTotals::Fields totals;
        std::optional<MacroRemainingLine::Fields> remaining;
        QString accessibleLabel;
    };

    static Display derive(const Fields& fields);

    explicit VerifyMealEntriesCard(Fields fields, QWidget* parent = nullptr);

    Display display() const { return derive(fields()); }

private:
    void apply() override;

    PulseLabel* m_header;
    PulseLabel* m_totalsLabel;
    MealMacroTotals* m_totals;
    QWidget* m_remainingHost;
    MacroRemainingLine* m_remaining;
};
