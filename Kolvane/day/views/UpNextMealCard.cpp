#include "day/views/UpNextMealCard.h"

#include "day/views/PlanEntryDragRow.h"
#include "day/views/StandInCard.h"
#include "day/views/UpNextEyebrow.h"
#include "net/APIClient.h"
#include "net/SlotEndpoints.h"

#include <QVBoxLayout>

namespace {

QCoro::Task<> unskip(APIClient* api, QString slotId, QString date) {
    try {
        co_await api->request(Endpoints::unskipSlot(slotId, date));
    } catch (const std::exception&) {
    }
}

} // namespace

UpNextMealCard::UpNextMealCard(Fields fields, QWidget* parent)
    : QWidget(parent)
    , m_fields(std::move(fields)) {
    setObjectName(QStringLiteral("UpNextMealCard"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* card = new StandInCard(QString(), this);
    card->addWidget(new UpNextEyebrow(
        {m_fields.slot.slotType, m_fields.slot.usualTime, SlotAccent::blue}, card));
    if (m_fields.entries.isEmpty())
        card->addText(tr("Nothing planned for this meal yet."));
    for (const DayPlanEntry& entry : m_fields.entries)
        card->addWidget(new PlanEntryDragRow(entry, m_fields.onEntryTap, card));
    card->addButton(tr("Skip"), [this] {
        skip(m_fields.api, m_fields.slot.slotId, m_fields.date, m_fields.onSkipped);
    });
    card->addButton(tr("Log meal"), [this] {
        if (m_fields.onLogMeal)
            m_fields.onLogMeal();
    });
    layout->addWidget(card);
}

QCoro::Task<bool> UpNextMealCard::skip(APIClient* api, QString slotId, QString date,
                                       std::function<void(Undo)> onSkipped) {
    if (!api)
        co_return false;
    try {
        const auto envelope = co_await api->request(Endpoints::skipSlot(slotId, date));
        if (envelope.error)
            co_return false;
    } catch (const std::exception&) {
        co_return false;
    }
    if (onSkipped) {
        onSkipped([api, slotId, date] { return unskip(api, slotId, date); });
    }
    co_return true;
}
