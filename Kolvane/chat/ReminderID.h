#pragma once

#include <QString>

#include <optional>

// The four daily reminders, in the order they come in a day. The raw values
// are the notifications' identifiers.
enum class ReminderID {
    morningWeight,
    breakfast,
    lunch,
    dinnerPlan
};
QString toString(ReminderID reminder);
std::optional<ReminderID> reminderIDFromString(const QString& text);

// What a tapped reminder puts into the composer: "Log my breakfast", "Log my
// lunch", "Plan my dinner"; none for the morning weigh-in, whose tap handler
// supplies its own text.
std::optional<QString> chatPrompt(ReminderID reminder);
