#include "day/CatchUpCardSupport.h"

#include "net/APIClient.h"
#include "net/SlotEndpoints.h"
#include "platform/Haptics.h"

#include <QCoreApplication>

namespace CatchUpCards {

QString header(const DaySlotInstance& slot) {
    const QString separator = QStringLiteral(" \u00b7 ");
    QString text = QStringLiteral("CATCH UP") + separator + slot.name.toUpper();
    if (slot.usualTime)
        text += separator + *slot.usualTime;
    return text;
}

QString failureText() {
    return QCoreApplication::translate("CatchUpCards",
                                       "Could not save. Check your connection and try again.");
}

QCoro::Task<bool> skipSlot(APIClient* api, QString slotId, QString date) {
    try {
        const auto envelope = co_await api->request(Endpoints::skipSlot(slotId, date));
        co_return !envelope.error || *envelope.error == QLatin1String("not_found");
    } catch (const std::exception&) {
        co_return false;
    }
}

QCoro::Task<bool> skipAndSettle(APIClient* api, QString slotId, QString date,
                                std::function<void()> onSettled) {
    const bool skipped = co_await skipSlot(api, slotId, date);
    if (skipped) {
        Haptics::impact(HapticImpactStyle::light);
        if (onSettled)
            onSettled();
    }
    co_return skipped;
}

} // namespace CatchUpCards
