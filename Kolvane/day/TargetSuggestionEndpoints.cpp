#include "day/TargetSuggestionEndpoints.h"

ConfirmTargetSuggestionBody
confirmTargetSuggestionBody(const DayPendingTargetSuggestion& suggestion) {
    // The targets set are the figures the user saw and confirmed, so that
    // each screen shows them as the card did.
    using S = DayPendingTargetSuggestion;
    return {S::shown(suggestion.proteinG), S::shown(suggestion.carbsG), S::shown(suggestion.fatG),
            S::shown(suggestion.kcal),     suggestion.setOnDate,        suggestion.suggestionKey};
}

Endpoint<EmptyResponse>
Endpoints::confirmTargetSuggestion(const DayPendingTargetSuggestion& suggestion) {
    return confirmTargetSuggestion(confirmTargetSuggestionBody(suggestion));
}
