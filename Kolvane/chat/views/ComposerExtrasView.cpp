#include "chat/views/ComposerExtrasView.h"

#include "chat/ChatScreenModel.h"
#include "day/views/ContextChipStrip.h"
#include "day/views/RepeatTomorrowCard.h"
#include "ui/Appearance.h"

#include <QGraphicsOpacityEffect>
#include <QPropertyAnimation>
#include <QVBoxLayout>

ComposerExtrasView::ComposerExtrasView(ChatScreenModel* screen,
                                       const ChatScreenModel::Services& services, QWidget* parent)
    : QWidget(parent)
    , m_model(screen, services.host, services.dayState, services.clock)
    , m_api(services.api)
    , m_clock(services.clock)
    , m_dayState(services.dayState) {
    setObjectName(QStringLiteral("ComposerExtras"));
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);

    m_chips = new ContextChipStrip(this);
    m_chips->setOnTap([this](DayGap gap) { m_model.tapGap(gap, m_shown.relation); });
    m_column->addWidget(m_chips);

    m_cardBox = new QWidget(this);
    auto* box = new QVBoxLayout(m_cardBox);
    box->setContentsMargins(14, 0, 14, 8);
    m_column->addWidget(m_cardBox);

    connect(&m_model, &ComposerExtrasModel::changed, this, &ComposerExtrasView::refresh);
    refresh();
}

void ComposerExtrasView::refresh() {
    m_shown = m_model.display();
    m_chips->setChips(m_shown.chips);
    m_chips->setVisible(!m_shown.chips.isEmpty());

    const QString date = m_model.currentDate();
    if (m_card && (!m_shown.repeatCardShown || m_cardDate != date)) {
        // Later: its own "Plan tomorrow" may be what moved the day.
        m_card->hide();
        m_card->deleteLater();
        m_card = nullptr;
    }
    if (m_shown.repeatCardShown && !m_card) {
        m_cardDate = date;
        m_card = new RepeatTomorrowCard(
            m_dayState, m_api, m_clock, date, [this] { m_model.planTomorrow(); }, m_cardBox);
        m_cardBox->layout()->addWidget(m_card);
        if (!Appearance::current().reduceMotion()) {
            auto* fade = new QGraphicsOpacityEffect(m_card);
            fade->setOpacity(0);
            m_card->setGraphicsEffect(fade);
            auto* animation = new QPropertyAnimation(fade, "opacity", m_card);
            animation->setDuration(180);
            animation->setEndValue(1.0);
            animation->setEasingCurve(QEasingCurve::OutCubic);
            // The effect goes once the card is fully shown, so it paints
            // without an offscreen pass afterwards.
            connect(animation, &QPropertyAnimation::finished, m_card,
                    [card = m_card] { card->setGraphicsEffect(nullptr); });
            animation->start(QAbstractAnimation::DeleteWhenStopped);
        }
    }
    m_cardBox->setVisible(m_card != nullptr);
    setVisible(!m_shown.chips.isEmpty() || m_card);
}
