#pragma once

#include "day/DayPendingTargetSuggestion.h"

#include <QWidget>

#include <functional>

// Macro targets suggested from the coach's spreadsheet. Stand-in for the
// spreadsheet views' own card, which replaces it: it shows the suggestion
// and resolves nothing itself.
class TargetSuggestionCard : public QWidget {
    Q_OBJECT

public:
    TargetSuggestionCard(DayPendingTargetSuggestion suggestion, std::function<void()> onResolved,
                         QWidget* parent = nullptr);
};
