#include "day/views/ChatHeader.h"

#include "app/state/AppStore.h"
#include "day/DayStateStore.h"
#include "day/RelativeDayFormat.h"
#include "day/views/DayPainting.h"
#include "day/views/DayTypeChipRow.h"
#include "ui/PulseFont.h"
#include "ui/PulseLabel.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

ChatHeader::ChatHeader(AppStore* app, DayStateStore* dayState, APIClient* api, QWidget* parent)
    : QWidget(parent)
    , m_app(app)
    , m_dayState(dayState) {
    setObjectName(QStringLiteral("ChatHeader"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 10, 0, 0);
    layout->setSpacing(2);
    auto* top = new QHBoxLayout;
    top->setContentsMargins(12, 0, 12, 0);
    m_title = DayPainting::label({}, PulseFont::bold22(), PulseColor::PulseInk, this);
    m_detail = DayPainting::label({}, PulseFont::monoMedium13(), PulseColor::PulseInkQuiet, this);
    top->addWidget(m_title);
    top->addStretch(1);
    top->addWidget(m_detail);
    layout->addLayout(top);
    m_chips = new DayTypeChipRow(dayState, api, app->currentDate(), this);
    layout->addWidget(m_chips);
    connect(app, &AppStore::currentDateChanged, this, [this] {
        m_chips->setDate(m_app->currentDate());
        refresh();
    });
    connect(dayState, &DayStateStore::stateChanged, this, &ChatHeader::refresh);
    connect(dayState, &DayStateStore::loadedDateChanged, this, &ChatHeader::refresh);
    refresh();
}

void ChatHeader::refresh() {
    m_title->setText(RelativeDayFormat::title(m_app->currentDate()));
    const auto& state = m_dayState->state();
    QString detail;
    if (state && m_dayState->loadedDate() == m_app->currentDate() && state->totals &&
        state->totals->kcal) {
        detail = QString::number(*state->totals->kcal);
        if (state->targets && state->targets->kcal)
            detail += QStringLiteral(" / %1").arg(*state->targets->kcal);
        detail += QStringLiteral(" kcal");
    }
    m_detail->setText(detail);
}
