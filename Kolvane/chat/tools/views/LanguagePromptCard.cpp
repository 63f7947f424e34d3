/*
 * Draws the state of a prompt model and sends button clicks back to it. Control runs in a loop: a
 * click calls the model, the model's changed signal runs apply(), and apply() derives the display
 * values again and rewrites the widgets. The card keeps no answer state of its own. The one
 * exception to the loop is the fade after "Ask later", which the card runs itself on top of what
 * apply() has set.
 */
#include "chat/tools/views/LanguagePromptCard.h"

#include "chat/tools/views/CardButton.h"
#include "chat/tools/views/ToolCardPieces.h"
#include "chat/tools/views/ToolCardText.h"
#include "ui/Appearance.h"
#include "ui/PulseFont.h"
#include "ui/PulseLabel.h"

#include <QVBoxLayout>
#include <QVariantAnimation>

LanguagePromptCard::Display LanguagePromptCard::derive(const LanguagePromptModel& model) {
    const QString& name = model.payload().detectedName;
    Display d;
    d.eyebrow = tr("LANGUAGE");
    d.title = tr("Switch to %1?").arg(name);
    d.line = tr("Looks like you're writing in %1.").arg(name);
    d.switchTitle = tr("Switch to %1").arg(name);
    d.switchBusy = model.busy();
    // Same value as the end of the fade in dimSwitch(); change both together, or the button jumps
    // at the next apply().
    d.switchOpacity = model.answered() ? 0.5 : 1;
    d.buttonsEnabled = model.buttonsEnabled();
    d.errorText = model.errorText();
    return d;
}

// The model must not be null. Ownership passes from the unique_ptr to Qt's parent link, so the
// model is deleted with the card.
LanguagePromptCard::LanguagePromptCard(std::unique_ptr<LanguagePromptModel> model, QWidget* parent)
    : ToolCardFrame(8, PulseColor::PulseBg, parent)
    , m_model(model.release()) {
    m_model->setParent(this);
    content()->setSpacing(12);
    m_eyebrow = ToolCardPieces::eyebrow({}, PulseColor::PulseBlue, this);
    content()->addWidget(m_eyebrow);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    m_title = new ToolCardText(PulseFont::makeSystem(15, PulseFont::heavy), PulseColor::PulseInk, 0,
                               this);
    texts->addWidget(m_title);
    m_line = new ToolCardText(PulseFont::regular14(), PulseColor::PulseInkSoft, 0, this);
    texts->addWidget(m_line);
    content()->addLayout(texts);

    auto* buttons = new QVBoxLayout;
    buttons->setSpacing(8);
    // The Switch button gets its look in apply(), since its opacity follows the answer. The other
    // two looks are set once here.
    m_switch = new CardButton(this);
    m_decline = new CardButton(this);
    m_decline->setText(tr("Decline"));
    CardButton::Look declineLook;
    declineLook.font = PulseFont::makeSystem(14, PulseFont::semibold);
    declineLook.textColor = PulseColor::PulseInkSoft;
    declineLook.outline = PulseColor::PulseLine;
    declineLook.verticalInset = 10;
    m_decline->setLook(declineLook);
    m_askLater = new CardButton(this);
    m_askLater->setText(tr("Ask later"));
    CardButton::Look laterLook;
    laterLook.font = PulseFont::makeSystem(13, QFont::Normal);
    laterLook.textColor = PulseColor::PulseInkMute;
    laterLook.verticalInset = 6;
    m_askLater->setLook(laterLook);
    buttons->addWidget(m_switch);
    buttons->addWidget(m_decline);
    buttons->addWidget(m_askLater);
    content()->addLayout(buttons);
    m_error = new ToolCardText(PulseFont::regular14(), PulseColor::PulseBad, 0, this);
    content()->addWidget(m_error);

    connect(m_switch, &QAbstractButton::clicked, m_model,
            [model = m_model] { model->switchLanguage(); });
    connect(m_decline, &QAbstractButton::clicked, m_model, [model = m_model] { model->decline(); });
    // Comparing answered() before and after starts the fade only on the click that turns the
    // prompt into an answered one. If askLater() leaves it unanswered, nothing fades.
    connect(m_askLater, &QAbstractButton::clicked, this, [this] {
        const bool wasAnswered = m_model->answered();
        m_model->askLater();
        if (!wasAnswered && m_model->answered())
            dimSwitch();
    });
    connect(m_model, &LanguagePromptModel::changed, this, &LanguagePromptCard::apply);
    apply();
}

// Passes on the payload alone; actions is not read. There is no direct apply(), so a redraw can
// come only through the model's changed signal.
void LanguagePromptCard::setFields(const Fields& fields) {
    m_model->setPayload(fields.payload);
}

// Choosing later dims the Switch button with a short ease-out; none under
// reduce motion.
void LanguagePromptCard::dimSwitch() {
    // The opacity set by apply() then stands, with no steps between.
    if (Appearance::current().reduceMotion())
        return;
    auto* dim = new QVariantAnimation(this);
    dim->setStartValue(1.0);
    dim->setEndValue(0.5);
    dim->setDuration(180);
    // Most of the drop comes early: at 90 of 180 ms the curve is at 0.875, so opacity is already 1
    // - 0.5 × 0.875 = 0.5625.
    dim->setEasingCurve(QEasingCurve::OutCubic);
    connect(dim, &QVariantAnimation::valueChanged, m_switch,
            [switchButton = m_switch](const QVariant& value) {
                // Starts from the button's present look and changes opacity alone, so fonts and
                // colours set by an apply() during the fade survive.
                CardButton::Look look = switchButton->look();
                look.opacity = value.toReal();
                switchButton->setLook(look);
            });
    dim->start(QAbstractAnimation::DeleteWhenStopped);
}

void LanguagePromptCard::apply() {
    const Display d = display();
    m_eyebrow->setText(d.eyebrow);
    m_title->setText(d.title);
    m_line->setText(d.line);
    m_switch->setText(d.switchTitle);
    m_switch->setAccessibleName(d.switchTitle);
    // Built from scratch on every call, so any look given to this button elsewhere lasts only
    // until the next change.
    CardButton::Look look;
    look.font = PulseFont::makeSystem(14, PulseFont::heavy);
    look.textColor = ThemedColor::white();
    look.fill = PulseColor::PulseBlue;
    look.verticalInset = 10;
    look.opacity = d.switchOpacity;
    m_switch->setLook(look);
    m_switch->setBusy(d.switchBusy);
    for (CardButton* button : {m_switch, m_decline, m_askLater})
        button->setEnabled(d.buttonsEnabled);
    m_error->setVisible(d.errorText.has_value());
    m_error->setText(d.errorText.value_or(QString()));
    setAccessibleName(d.eyebrow);
}
