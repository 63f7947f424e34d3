#pragma once

#include "day/DaySlotInstance.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>

class APIClient;

// What the catch-up cards share: their header line, their one failure text,
// the undo they hand the sheet, and the skip as the catch-up flow reads it.
namespace CatchUpCards {

// Takes an answer back; reports no error of its own.
using Undo = std::function<QCoro::Task<>()>;

// "CATCH UP · LUNCH · 12:30" (the time only when the slot has one); never
// translated.
QString header(const DaySlotInstance& slot);

QString failureText();

// Skips the slot of `date`. True when the backend skipped it, or answered
// that there was nothing to skip ("not_found"); false for any other error
// text and any failed call.
QCoro::Task<bool> skipSlot(APIClient* api, QString slotId, QString date);

// A card's "Skip": skipSlot, then on success a light tap and `onSettled` (the
// sheet moves on). True when skipped.
QCoro::Task<bool> skipAndSettle(APIClient* api, QString slotId, QString date,
                                std::function<void()> onSettled);

} // namespace CatchUpCards
