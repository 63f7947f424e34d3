#pragma once

#include <QString>
#include <QTime>

#include <optional>

// Slot times as the day structure writes them: 24-hour "HH:mm".
namespace SlotTimeText {

// "%02d:%02d" of the hour and minute; seconds are dropped, not rounded.
QString hourMinuteString(const QTime& time);
// A lenient read of a stored time: the text split at every ":" (empty pieces
// dropped), the pieces that are whole numbers (an optional sign, digits only)
// kept; exactly two numbers that make a valid hour and minute give that time.
// "7:5" is 07:05, "x:07:30" is 07:30; "07:30:00", "0730" and "25:00" give none.
std::optional<QTime> read(const QString& text);

// Where a draft row's picker starts: the stored time, else now.
QTime draftPickerStart(const std::optional<QString>& usualTime, const QTime& now);
// Where a structure row's picker starts: 08:00 without a time, the stored
// time, else now.
QTime slotPickerStart(const std::optional<QString>& effectiveTime, const QTime& now);

} // namespace SlotTimeText
