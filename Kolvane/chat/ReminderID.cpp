/*
 * Maps reminders to identifier strings and back, and to translated composer text.
 */
#include "chat/ReminderID.h"

#include <QCoreApplication>

QString toString(ReminderID reminder) {
    switch (reminder) {
    case ReminderID::morningWeight:
        return QStringLiteral("reminder.morningWeight");
    case ReminderID::breakfast:
        return QStringLiteral("reminder.breakfast");
    case ReminderID::lunch:
        return QStringLiteral("reminder.lunch");
    // Leaves the switch for the return below, so the function ends in a return on every path. An
    // enumerator added without its own case would also get the dinner identifier.
    case ReminderID::dinnerPlan:
        break;
    }
    return QStringLiteral("reminder.dinnerPlan");
}

std::optional<ReminderID> reminderIDFromString(const QString& text) {
    // Searches by comparing toString results, so the strings are spelled in one place. The match
    // is exact and case-sensitive; a new reminder must join this list to be found.
    for (const ReminderID reminder : {ReminderID::morningWeight, ReminderID::breakfast,
                                      ReminderID::lunch, ReminderID::dinnerPlan})
        if (toString(reminder) == text)
            return reminder;
    return std::nullopt;
}

std::optional<QString> chatPrompt(ReminderID reminder) {
    switch (reminder) {
    case ReminderID::morningWeight:
        return std::nullopt;
    case ReminderID::breakfast:
        return QCoreApplication::translate("ReminderID", "Log my breakfast");
    case ReminderID::lunch:
        return QCoreApplication::translate("ReminderID", "Log my lunch");
    case ReminderID::dinnerPlan:
        break;
    }
    return QCoreApplication::translate("ReminderID", "Plan my dinner");
}
