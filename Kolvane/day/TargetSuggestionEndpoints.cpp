#include "day/TargetSuggestionEndpoints.h"

ConfirmTargetSuggestionBody
confirmTargetSuggestionBody(const DayPendingTargetSuggestion& suggestion) {
    return {suggestion.proteinG, suggestion.carbsG,    suggestion.fatG,
            suggestion.kcal,     suggestion.setOnDate, suggestion.suggestionKey};
}

Endpoint<EmptyResponse>
Endpoints::confirmTargetSuggestion(const DayPendingTargetSuggestion& suggestion) {
    return confirmTargetSuggestion(confirmTargetSuggestionBody(suggestion));
}
