/*
 * Builds the reminders screen in one column and passes its two answers on to the model, which does
 * the work. Clicks go from the buttons to the model, and the model's requestInFlightChanged comes
 * back to refresh(), which locks or unlocks both buttons. The view owns the model and keeps no
 * request state of its own.
 */
#include "onboarding/views/NotificationsRationaleView.h"

#include "onboarding/NotificationsRationaleModel.h"
#include "onboarding/views/FunnelText.h"
#include "onboarding/views/OnboardingPrimaryButton.h"
#include "ui/Appearance.h"
#include "ui/BoltAvatar.h"
#include "ui/KeyboardPolicy.h"
#include "ui/PulseEyebrow.h"
#include "ui/PulseFont.h"
#include "ui/PulseLabel.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

NotificationsRationaleView::NotificationsRationaleView(
    std::unique_ptr<NotificationsRationaleModel> model, QWidget* parent)
    : QWidget(parent)
    , m_model(std::move(model)) {
    setObjectName(QStringLiteral("NotificationsRationaleView"));
    Appearance::current().followColorScheme(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 0, 16, 0);
    layout->setSpacing(0);
    // This stretch and the equal one after the paragraph share the spare height, which centres the
    // text block in the space above the buttons and keeps the buttons at the bottom.
    layout->addStretch(1);
    auto* avatar = new BoltAvatar({96, 48, false}, this);
    avatar->setAccessibleName(QString());
    layout->addWidget(avatar, 0, Qt::AlignHCenter);
    layout->addSpacing(20);
    auto* eyebrow = new PulseLabel(tr("STAY ON TRACK"), this);
    PulseEyebrow{PulseColor::PulseBlue}.apply(eyebrow);
    eyebrow->setAlignment(Qt::AlignCenter);
    layout->addWidget(eyebrow);
    layout->addSpacing(12);
    layout->addWidget(funnelLabel(tr("Daily nudges, on your schedule."), PulseFont::heavy30(),
                                  PulseColor::PulseInk, Qt::AlignCenter, this));
    layout->addSpacing(14);
    PulseLabel* paragraph = funnelLabel(
        tr("Kolvane sends a few short reminders each day \u2014 log your weight in the morning, "
           "your meals at meal time, and plan dinner before evening. You can change times or "
           "turn them off in Settings anytime."),
        PulseFont::regular17(), PulseColor::PulseInkSoft, Qt::AlignCenter, this);
    // These margins add to the layout's own 16, so the paragraph starts 40 points from each edge,
    // while the buttons below start at 16 + 16 = 32.
    paragraph->setContentsMargins(24, 0, 24, 0);
    layout->addWidget(paragraph);
    layout->addStretch(1);
    m_turnOn = new OnboardingPrimaryButton(tr("Turn on reminders"), false, this);
    auto* turnOnRow = new QHBoxLayout;
    turnOnRow->setContentsMargins(16, 0, 16, 0);
    turnOnRow->addWidget(m_turnOn);
    layout->addLayout(turnOnRow);
    layout->addSpacing(12);
    auto* notNow =
        new FunnelTextButton(tr("Not now"), PulseFont::regular17(), PulseColor::PulseInkSoft, this);
    notNow->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_notNow = notNow;
    auto* notNowRow = new QHBoxLayout;
    notNowRow->setContentsMargins(16, 0, 16, 0);
    notNowRow->addWidget(m_notNow);
    layout->addLayout(notNowRow);
    layout->addSpacing(32);

    NotificationsRationaleModel* screen = m_model.get();
    // The model is the connection's context object, so the connection ends with it. That matters
    // on destruction: the model member goes before the child buttons do, and the lambda holds only
    // a raw pointer.
    connect(m_turnOn, &QAbstractButton::clicked, screen, [screen] { screen->turnOnReminders(); });
    // Return turns the reminders on, before any Tab too.
    KeyboardPolicy::setPrimaryAction(this, m_turnOn);
    connect(m_notNow, &QAbstractButton::clicked, screen, [screen] { screen->notNow(); });
    connect(screen, &NotificationsRationaleModel::requestInFlightChanged, this,
            &NotificationsRationaleView::refresh);
    // The signal reports changes only, so the state the model starts with has to be read once
    // here.
    refresh();
}

// Defined here because the header only forward-declares the model, and unique_ptr needs the
// complete type to delete it.
NotificationsRationaleView::~NotificationsRationaleView() = default;

// Both buttons follow the same flag, so while a request runs the user can neither start a second
// one nor leave through "Not now".
void NotificationsRationaleView::refresh() {
    const bool inFlight = m_model->requestInFlight();
    m_turnOn->setEnabled(!inFlight);
    m_notNow->setEnabled(!inFlight);
    m_turnOn->update();
}

// A child that already holds the focus keeps it. When nothing has the focus, isAncestorOf() gets
// null and returns false, so the screen takes it then as well.
void NotificationsRationaleView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The screen before it went with the focus: the keys typed next are this
    // screen's.
    if (!isAncestorOf(QApplication::focusWidget()))
        setFocus(Qt::OtherFocusReason);
}

void NotificationsRationaleView::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), PulsePalette::color(PulseColor::PulseBg));
}
