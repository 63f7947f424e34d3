#pragma once

#include "day/DayPendingTargetSuggestion.h"
#include "net/SheetEndpoints.h"

// The confirm body for the day state's pending suggestion: its targets, date
// and identity; its current targets are not sent.
ConfirmTargetSuggestionBody
confirmTargetSuggestionBody(const DayPendingTargetSuggestion& suggestion);

namespace Endpoints {

// POST /api/sync/target-suggestion/confirm with the day state's pending
// suggestion.
Endpoint<EmptyResponse> confirmTargetSuggestion(const DayPendingTargetSuggestion& suggestion);

} // namespace Endpoints
