/*
 * Hosts a day summary card and replaces it as a whole when the answer or the tappable flag
 * changes. Taps on entries are passed on only while the current fields allow them.
 */
#include "chat/tools/views/DaySummaryToolCard.h"

#include "day/views/DaySummaryCard.h"

#include <QVBoxLayout>

DaySummaryToolCard::DaySummaryToolCard(Fields fields, QWidget* parent)
    : QWidget(parent)
    , m_fields(std::move(fields)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    build();
}

void DaySummaryToolCard::setFields(const Fields& fields) {
    // Compared before m_fields is overwritten; afterwards both sides would be equal and the card
    // would never be rebuilt.
    const bool changed =
        !(fields.payload == m_fields.payload) || fields.entriesTappable != m_fields.entriesTappable;
    m_fields = fields;
    if (changed)
        build();
}

void DaySummaryToolCard::build() {
    if (m_card) {
        // Later: an entry's own tap may have brought this redraw.
        m_card->hide();
        m_card->deleteLater();
    }
    // The old card may still exist at this point, but it is hidden and so takes no room in the
    // layout.
    m_card = new DaySummaryCard(m_fields.payload, this);
    // Whether a tap counts follows the latest fields.
    connect(m_card, &DaySummaryCard::entryTapped, this, [this](const AmountEditContext& context) {
        if (m_fields.entriesTappable)
            emit entryTapped(context);
    });
    layout()->addWidget(m_card);
}
