#pragma once

#include <QString>

#include <functional>
#include <optional>

// Where a tapped notification's chat draft goes. Until the composer route is
// installed, the latest draft waits as pending (a tap that launched the app);
// afterwards every draft goes straight to the route. GUI thread only.
class NotificationCenterDelegate {
public:
    using TapHandler = std::function<void(const QString& draft)>;

    // A notification was tapped; `draft` is its chat draft, if it has one.
    void handleTap(const std::optional<QString>& draft);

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
