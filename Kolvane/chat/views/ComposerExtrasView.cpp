/*
 * Shows a strip of chips above an optional card and hides itself when there is neither. Each
 * change signal from the model runs refresh(), which takes a new display snapshot, updates the
 * chips, retires a card that is unwanted or made for another date, and builds its replacement.
 * refreshVisibility() then works out what stays visible, counting a card that is still fading out.
 */
#include "chat/views/ComposerExtrasView.h"

#include "chat/ChatScreenModel.h"
#include "day/views/ContextChipStrip.h"
#include "day/views/RepeatTomorrowCard.h"
#include "ui/Appearance.h"

#include <QGraphicsOpacityEffect>
#include <QPropertyAnimation>
#include <QVBoxLayout>

ComposerExtrasView::ComposerExtrasView(ChatScreenModel& screen, QWidget* parent)
    : QWidget(parent)
    , m_model(screen)
    , m_screen(screen) {
    setObjectName(QStringLiteral("ComposerExtras"));
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);

    m_chips = new ContextChipStrip(this);
    // The tap is passed on with the relation from the last snapshot, the one the visible chips
    // were built from.
    connect(m_chips, &ContextChipStrip::chipTapped, this,
            [this](DayGap gap) { m_model.tapGap(gap, m_shown.relation); });
    m_column->addWidget(m_chips);

    m_cardBox = new QWidget(this);
    auto* box = new QVBoxLayout(m_cardBox);
    box->setContentsMargins(14, 0, 14, 8);
    m_column->addWidget(m_cardBox);

    connect(&m_model, &ComposerExtrasModel::changed, this, &ComposerExtrasView::refresh);
    refresh();
}

namespace {

// Fades `card` from one opacity to another over 0.18 s, then runs `done`.
void fadeCard(QWidget* card, qreal from, qreal to, std::function<void()> done) {
    auto* fade = new QGraphicsOpacityEffect(card);
    fade->setOpacity(from);
    card->setGraphicsEffect(fade);
    auto* animation = new QPropertyAnimation(fade, "opacity", card);
    animation->setDuration(ComposerExtrasView::cardFadeMs);
    animation->setStartValue(from);
    animation->setEndValue(to);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    QObject::connect(animation, &QPropertyAnimation::finished, card, std::move(done));
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

} // namespace

void ComposerExtrasView::refresh() {
    m_shown = m_model.display();
    m_chips->setChips(m_shown.chips);
    m_chips->setVisible(!m_shown.chips.isEmpty());

    const QString date = m_model.currentDate();
    const bool animate = !Appearance::current().reduceMotion();
    if (m_card && (!m_shown.repeatCardShown || m_cardDate != date)) {
        // Deleted later: its own "Plan tomorrow" may be what moved the day.
        QPointer<RepeatTomorrowCard> leaving = m_card;
        // Cleared before the fade starts, so that the block below can already build a card for the
        // new date.
        m_card = nullptr;
        auto gone = [this, leaving] {
            if (!leaving)
                return;
            // Hidden before refreshVisibility() runs, because deleteLater() keeps the object alive
            // until the event loop gets to it and a visible leaving card would hold the box open.
            leaving->hide();
            leaving->deleteLater();
            refreshVisibility();
        };
        if (animate) {
            m_leaving = leaving;
            fadeCard(leaving, 1, 0, gone);
        } else {
            gone();
        }
    }
    if (m_shown.repeatCardShown && !m_card) {
        // Remembered so that a later refresh replaces the card when the date moves on, even if a
        // card is still wanted.
        m_cardDate = date;
        m_card = new RepeatTomorrowCard(m_screen.makeRepeatTomorrow(date), m_cardBox);
        connect(m_card, &RepeatTomorrowCard::planTomorrowRequested, this,
                [this] { m_model.planTomorrow(); });
        m_cardBox->layout()->addWidget(m_card);
        // The effect goes once the card is fully shown, so that it paints
        // without an offscreen pass afterwards.
        if (animate)
            fadeCard(m_card, 0, 1, [card = m_card] { card->setGraphicsEffect(nullptr); });
    }
    refreshVisibility();
}

void ComposerExtrasView::refreshVisibility() {
    // A leaving card counts while it is visible, or the box would collapse in the middle of its
    // fade.
    const bool cards = m_card || (m_leaving && m_leaving->isVisible());
    m_cardBox->setVisible(cards);
    setVisible(!m_shown.chips.isEmpty() || cards);
}
