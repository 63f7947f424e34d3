/*
 * Shows a meal plan that was added to a day. derive() turns the fields into plain display values,
 * and apply() pushes those values into widgets that the constructor builds once and that stay for
 * the card's life. The constructor and setFields() both end in apply(), so the first drawing and
 * later ones take the same path. A discarded plan switches the whole card to its superseded look.
 * A press on the button leaves the card only as markAsEatenRequested(), and the card does not
 * change its own fields in response.
 */
#include "chat/tools/views/CommitMealPlanCard.h"

#include "chat/tools/views/ToolCardPieces.h"
#include "chat/tools/views/ToolCardText.h"
#include "ui/PulseFont.h"
#include "ui/PulseLabel.h"

#include <QGraphicsOpacityEffect>
#include <QVBoxLayout>

CommitMealPlanCard::Display CommitMealPlanCard::derive(const Fields& fields) {
    const CommitMealPlanOutput& plan = fields.payload;
    Display d;
    const bool superseded = fields.isDiscarded;
    d.eyebrow = superseded ? tr("SUPERSEDED") : tr("PLANNED");
    d.eyebrowColor = superseded ? PulseColor::PulseInkMute : PulseColor::PulseGood;
    d.countText = plan.entryCount == 1
                      ? QStringLiteral("1 item added to your day")
                      : QStringLiteral("%1 items added to your day").arg(plan.entryCount);
    d.struckThrough = superseded;
    // A missing date and an empty one count the same: no date line and no date sentence in the
    // accessible label.
    const bool hasDate = plan.planDate && !plan.planDate->isEmpty();
    if (hasDate)
        d.dateLine = QStringLiteral("Planned for ") + *plan.planDate;
    d.showsHint = !superseded;
    d.hint = tr("Mark each item as eaten when you actually have it.");
    // Being superseded wins over canMarkAsEaten, so a discarded plan offers no button even while
    // the flag is still set.
    d.showsButton = !superseded && fields.canMarkAsEaten;
    d.opacity = superseded ? 0.55 : 1.0;
    if (superseded) {
        d.accessibleLabel = tr("Plan superseded");
    } else {
        // With 3 entries and the date "Friday" this reads "Plan added to your day. 3 items added
        // to your day. For Friday."
        QStringList sentences{tr("Plan added to your day."), d.countText + QLatin1Char('.')};
        if (hasDate)
            sentences.append(QStringLiteral("For ") + *plan.planDate + QLatin1Char('.'));
        d.accessibleLabel = sentences.join(QLatin1Char(' '));
    }
    return d;
}

CommitMealPlanCard::CommitMealPlanCard(Fields fields, QWidget* parent)
    : CombinedToolCard(8, PulseColor::PulseBg, parent)
    , m_fields(std::move(fields)) {
    m_eyebrow = ToolCardPieces::eyebrow({}, PulseColor::PulseGood, this);
    content()->addWidget(m_eyebrow);
    content()->addWidget(ToolCardPieces::gap(8, this));
    m_count = PulseLabel::label({}, PulseFont::heavy17(), PulseColor::PulseInk, this);
    content()->addWidget(m_count);
    m_dateGap = ToolCardPieces::gap(2, this);
    content()->addWidget(m_dateGap);
    m_date = PulseLabel::label({}, PulseFont::regular14(), PulseColor::PulseInkMute, this);
    content()->addWidget(m_date);
    m_hintGap = ToolCardPieces::gap(8, this);
    content()->addWidget(m_hintGap);
    m_hint = new ToolCardText(PulseFont::regular14(), PulseColor::PulseInkSoft, 0, this);
    content()->addWidget(m_hint);
    m_buttonGap = ToolCardPieces::gap(12, this);
    content()->addWidget(m_buttonGap);
    m_button = new MarkEatenButton(buttonFields(), this);
    // The check runs at press time against the current m_fields, so a press that arrives after the
    // fields withdrew the permission is dropped.
    connect(m_button, &MarkEatenButton::markRequested, this, [this] {
        if (m_fields.canMarkAsEaten)
            emit markAsEatenRequested();
    });
    content()->addWidget(m_button);
    apply();
}

void CommitMealPlanCard::setFields(const Fields& fields) {
    m_fields = fields;
    apply();
}

MarkEatenButton::Fields CommitMealPlanCard::buttonFields() const {
    return {m_fields.isMarkAsEatenDisabled, m_fields.inFlight, m_fields.errorAtSettle,
            m_fields.isEaten};
}

void CommitMealPlanCard::apply() {
    const Display d = display();
    m_eyebrow->setText(d.eyebrow);
    m_eyebrow->setColor(d.eyebrowColor);
    m_count->setText(d.countText);
    QFont countFont = PulseFont::heavy17();
    countFont.setStrikeOut(d.struckThrough);
    m_count->setFont(countFont);
    // Each optional piece is hidden together with the gap above it; hiding only the piece would
    // leave its spacing behind in the layout.
    m_dateGap->setVisible(d.dateLine.has_value());
    m_date->setVisible(d.dateLine.has_value());
    m_date->setText(d.dateLine.value_or(QString()));
    m_hintGap->setVisible(d.showsHint);
    m_hint->setVisible(d.showsHint);
    m_hint->setText(d.hint);
    m_buttonGap->setVisible(d.showsButton);
    m_button->setVisible(d.showsButton);
    // The button follows every render, shown or not, so its phase stays true
    // to the record when it comes back.
    m_button->setFields(buttonFields());
    setAccessibleName(d.accessibleLabel);
    // The effect exists only while the card is dimmed and is reused across drawings. The widget
    // owns it, so setting a null effect also deletes it, and a plan that is no longer discarded
    // returns to plain painting.
    if (d.opacity < 1) {
        auto* effect = qobject_cast<QGraphicsOpacityEffect*>(graphicsEffect());
        if (!effect) {
            effect = new QGraphicsOpacityEffect(this);
            setGraphicsEffect(effect);
        }
        effect->setOpacity(d.opacity);
    } else if (graphicsEffect()) {
        setGraphicsEffect(nullptr);
    }
    update();
}
