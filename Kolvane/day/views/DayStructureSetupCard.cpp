/*
 * Shows a card that offers to set up the day and turns its two buttons into signals. Clicks go
 * through setUp() and notNow(), which emit setUpRequested and dismissed; what follows is up to the
 * owner. The card's own colours are resolved at each paint, but those of the lower button are
 * fixed into its style sheet, so a change of colour scheme has to restyle that button as well as
 * repaint the card.
 */
#include "day/views/DayStructureSetupCard.h"

#include "day/views/DayPainting.h"
#include "day/views/StructureRowChrome.h"
#include "platform/Haptics.h"
#include "ui/Appearance.h"
#include "ui/ModalPrimaryButtonStyle.h"
#include "ui/PulseEyebrow.h"
#include "ui/PulseFont.h"
#include "ui/PulseLabel.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

QString DayStructureSetupCard::bodyText() {
    return tr("You have a plan but no daily rhythm yet. Set up your day and your meals, training, "
              "and checkups line up as a queue.");
}

DayStructureSetupCard::DayStructureSetupCard(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("DayStructureSetupCard"));
    setAccessibleName(tr("Your day"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 14);
    layout->setSpacing(0);
    layout->addWidget(PulseEyebrow{PulseColor::PulseInkMute}.label(tr("YOUR DAY"), this));
    layout->addSpacing(12);
    layout->addWidget(PulseLabel::label(bodyText(), PulseFont::makeSystem(14, QFont::Normal),
                                        PulseColor::PulseInkMute, this, true));
    layout->addSpacing(14);
    // The button draws its bar; the symbol and the label sit on it, 8 apart.
    auto* setUpButton = new ModalPrimaryButton(QString(), this);
    setUpButton->setObjectName(QStringLiteral("setUpMyDay"));
    // The button's own text is empty, so without this a screen reader would have no name to read
    // for it.
    setUpButton->setAccessibleName(tr("Set up my day"));
    auto* content = new QHBoxLayout(setUpButton);
    content->setContentsMargins(12, 0, 12, 0);
    content->setSpacing(8);
    // Equal stretches on both sides keep the symbol and the label centred as a pair, however wide
    // the button gets.
    content->addStretch(1);
    content->addWidget(new SymbolLabel(QStringLiteral("calendar.badge.plus"), ThemedColor::white(),
                                       18, setUpButton));
    PulseLabel* label = PulseLabel::label(tr("Set up my day"), PulseFont::heavy15(),
                                          ThemedColor::white(), setUpButton);
    // Inside a button a label would take the button's text role.
    label->setForegroundRole(QPalette::WindowText);
    content->addWidget(label);
    content->addStretch(1);
    layout->addWidget(setUpButton);
    layout->addSpacing(8);
    auto* notNowButton = new QPushButton(tr("Not now"), this);
    notNowButton->setObjectName(QStringLiteral("notNow"));
    notNowButton->setFlat(true);
    notNowButton->setMinimumHeight(38);
    notNowButton->setCursor(Qt::PointingHandCursor);
    notNowButton->setFont(PulseFont::makeSystem(14, QFont::Normal));
    notNowButton->setAccessibleName(tr("Not now, hides this for today"));
    layout->addWidget(notNowButton);
    const auto style = [notNowButton] {
        DayPainting::styleButton(notNowButton, PulseColor::PulseInkMute, ThemedColor(),
                                 ThemedColor(), 0);
    };
    style();
    Appearance::current().followColorScheme(this, [this, style] {
        style();
        update();
    });
    connect(setUpButton, &QAbstractButton::clicked, this, &DayStructureSetupCard::setUp);
    connect(notNowButton, &QPushButton::clicked, this, &DayStructureSetupCard::notNow);
}

void DayStructureSetupCard::setUp() {
    emit setUpRequested();
}

// Handles the click of notNowButton, a child of this card. The haptic goes first because the card
// may be gone once dismissed has been delivered; code that calls notNow() directly must not touch
// the card afterwards either.
void DayStructureSetupCard::notNow() {
    Haptics::impact(HapticImpactStyle::light);
    // The owner hides (and deletes) this card: nothing may follow.
    emit dismissed();
}

void DayStructureSetupCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Fills the whole widget except the corners outside the radius of 16, where whatever lies
    // behind the card shows.
    DayPainting::card(painter, QRectF(rect()), 16, PulseColor::PulseBg, PulseColor::PulseLine);
}
