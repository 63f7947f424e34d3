/*
 * Shows a card with a status line, an optional error line and two buttons. Clicking the copy
 * button calls the model, whose changed signal runs apply(); that rewrites texts, visibility, busy
 * state and button styles from the model's current values. The plan button does not touch the
 * model: its click goes out as the card's own signal. A change of colour scheme runs the same
 * apply().
 */
#include "day/views/RepeatTomorrowCard.h"

#include "day/views/DayPainting.h"
#include "ui/Appearance.h"
#include "ui/ButtonSpinner.h"
#include "ui/PulseEyebrow.h"
#include "ui/PulseFont.h"
#include "ui/PulseLabel.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

void styleButton(QPushButton* button, bool primary) {
    button->setMinimumHeight(46);
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(PulseFont::makeSystem(14, QFont::Normal));
    if (primary)
        DayPainting::styleButton(button, ThemedColor::white(), PulseColor::PulseBlue,
                                 PulseColor::PulseBlue, 15, QStringLiteral("padding: 0 8px;"));
    else
        DayPainting::styleButton(button, PulseColor::PulseInk, PulseColor::PulseSurface,
                                 PulseColor::PulseLine, 15, QStringLiteral("padding: 0 8px;"));
}

} // namespace

RepeatTomorrowCard::RepeatTomorrowCard(std::unique_ptr<RepeatTomorrowModel> model, QWidget* parent)
    : QWidget(parent)
    , m_model(model.release()) {
    setObjectName(QStringLiteral("RepeatTomorrowCard"));
    // The unique_ptr has let go of the model, so from here on Qt's parent link is what deletes it
    // with the card.
    m_model->setParent(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 14);
    layout->setSpacing(0);
    layout->addWidget(PulseEyebrow{PulseColor::PulseInkMute}.label(tr("TOMORROW"), this));
    layout->addSpacing(4 + 12);
    m_status = PulseLabel::label({}, PulseFont::makeSystem(14, QFont::Normal),
                                 PulseColor::PulseInkMute, this, true);
    layout->addWidget(m_status);
    m_error = PulseLabel::label({}, PulseFont::makeSystem(14, QFont::Normal), PulseColor::PulseBad,
                                this, true);
    m_error->setContentsMargins(0, 8, 0, 0);
    layout->addWidget(m_error);
    layout->addSpacing(14);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    m_plan = new QPushButton(tr("Plan tomorrow"), this);
    m_plan->setAccessibleName(tr("Plan tomorrow"));
    m_plan->setAccessibleDescription(tr("Opens tomorrow's chat"));
    m_copy = new QPushButton(this);
    m_copy->setAccessibleDescription(tr("Copies today's meals to tomorrow"));
    buttons->addWidget(m_plan, 1);
    buttons->addWidget(m_copy, 1);
    layout->addLayout(buttons);
    connect(m_plan, &QPushButton::clicked, this, &RepeatTomorrowCard::planTomorrowRequested);
    connect(m_copy, &QPushButton::clicked, this, [this] { m_model->copy(); });
    connect(m_model, &RepeatTomorrowModel::changed, this, &RepeatTomorrowCard::apply);
    Appearance::current().followColorScheme(this, [this] { apply(); });
    // The labels and the copy button were made without text, so the first fill cannot wait for a
    // signal.
    apply();
}

QString RepeatTomorrowCard::statusText() const {
    return m_status->text();
}

QString RepeatTomorrowCard::errorText() const {
    // isHidden() reads the label's own flag, so an error is reported even while the card itself is
    // not on screen; isVisible() would be false then.
    return m_error->isHidden() ? QString() : m_error->text();
}

void RepeatTomorrowCard::apply() {
    const auto copied = m_model->copied();
    m_status->setText(RepeatTomorrowModel::statusText(copied));
    // A count of 0 looks the same as no count: 2 copied meals give PulseInkSoft, 0 or nothing
    // gives PulseInkMute.
    m_status->setColor(copied && *copied >= 1 ? PulseColor::PulseInkSoft
                                              : PulseColor::PulseInkMute);
    m_error->setText(m_model->errorText().value_or(QString()));
    m_error->setVisible(m_model->errorText().has_value());
    const bool busy = m_model->inFlight();
    ButtonSpinner::setBusy(m_copy, busy, tr("Same as today"));
    m_copy->setAccessibleName(busy ? tr("Copying meals") : tr("Same as today"));
    // Disabled while a copy is in flight, so a second click cannot start another one.
    m_copy->setEnabled(!busy);
    styleButton(m_plan, false);
    styleButton(m_copy, true);
}

void RepeatTomorrowCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    DayPainting::card(painter, rect(), 16, PulseColor::PulseBg, PulseColor::PulseLine);
}
