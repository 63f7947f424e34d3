#pragma once

#include <QString>

#include <functional>
#include <optional>

// Turns a clicked notification into a chat draft: a daily reminder becomes
// its prompt ("Log my lunch"); anything else is ignored. Until the composer
// route is installed, the latest draft waits as pending; afterwards every
// draft goes straight to the route. GUI thread only.
class NotificationCenterDelegate {
public:
    using TapHandler = std::function<void(const QString& draft)>;

    // The draft of a notification's identifier: the text before its last
    // ".d" names a reminder ("reminder.dinnerPlan.d0" -> "Plan my dinner").
    static std::optional<QString> draftText(const QString& identifier);

    // A notification was clicked. `completion` runs last, in every case.
    void handleTap(const QString& identifier, const std::function<void()>& completion = {});

    const TapHandler& onTap() const { return m_onTap; }
    void setOnTap(TapHandler handler) { m_onTap = std::move(handler); }
    // The draft of a tap before the route was installed; only the latest.
    std::optional<QString> takePendingDraft() {
        return std::exchange(m_pendingDraft, std::nullopt);
    }
    const std::optional<QString>& pendingDraft() const { return m_pendingDraft; }

private:
    TapHandler m_onTap;
    std::optional<QString> m_pendingDraft;
};
