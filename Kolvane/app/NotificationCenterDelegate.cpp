/*
 * Turns a tapped notification's identifier into chat text and delivers it. handleTap() passes the
 * result of draftText() to the installed route, or keeps it as pending while there is none.
 */
#include "app/NotificationCenterDelegate.h"

#include "chat/ReminderID.h"

#include <QCoreApplication>
#include <QLoggingCategory>

namespace {
Q_LOGGING_CATEGORY(lcNotifications, "com.kolvane.app.Notifications")
}

std::optional<QString> NotificationCenterDelegate::draftText(const QString& identifier) {
    // From the end: "reminder.dinnerPlan.d0" holds ".d" twice.
    const qsizetype marker = identifier.lastIndexOf(QStringLiteral(".d"));
    if (marker < 0)
        return std::nullopt;
    // For "reminder.dinnerPlan.d0" the marker is at 19, leaving "reminder.dinnerPlan"; the first
    // ".d", at 8, would leave just "reminder".
    const std::optional<ReminderID> reminder = reminderIDFromString(identifier.left(marker));
    if (!reminder)
        return std::nullopt;
    if (std::optional<QString> prompt = chatPrompt(*reminder))
        return prompt;
    // Reached only when chatPrompt() has no text for the reminder.
    if (*reminder == ReminderID::morningWeight)
        return QCoreApplication::translate("NotificationCenterDelegate", "Log my weight");
    return std::nullopt;
}

void NotificationCenterDelegate::handleTap(const QString& identifier,
                                           const std::function<void()>& completion) {
    if (const std::optional<QString> draft = draftText(identifier)) {
        // Installing a route later does not deliver the kept draft; takePendingDraft() has to be
        // called for it.
        if (m_onTap)
            m_onTap(*draft);
        else
            m_pendingDraft = draft;
    } else {
        qCDebug(lcNotifications, "ignored notification tap with id=%s", qUtf8Printable(identifier));
    }
    if (completion)
        completion();
}
