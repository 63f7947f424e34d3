#include "app/NotificationCenterDelegate.h"

#include <QLoggingCategory>

namespace {
Q_LOGGING_CATEGORY(lcNotifications, "com.kolvane.app.NotificationCenterDelegate")
}

void NotificationCenterDelegate::handleTap(const std::optional<QString>& draft) {
    if (!draft) {
        qCDebug(lcNotifications) << "ignored notification tap without a draft";
        return;
    }
    if (m_onTap)
        m_onTap(*draft);
    else
        m_pendingDraft = draft;
}
