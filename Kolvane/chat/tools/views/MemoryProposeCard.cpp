/*
 * Asks whether a proposed memory should be kept, then replaces the two buttons with a line giving
 * the outcome. derive turns the decision into a Display, and apply, run by the constructor and by
 * setFields, copies it into the widgets. The buttons emit keepRequested or dismissRequested and
 * change nothing in the card; it waits for its owner to send the new decision through setFields.
 * decide turns two flags into that decision for a caller.
 */
#include "chat/tools/views/MemoryProposeCard.h"

#include "chat/tools/views/CardButton.h"
#include "chat/tools/views/ToolCardPieces.h"
#include "chat/tools/views/ToolCardText.h"
#include "platform/Haptics.h"
#include "ui/PulseFont.h"
#include "ui/PulseLabel.h"
#include "ui/TemplateImage.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// The outcome's symbol: a filled check in green, or an outlined cross.
class OutcomeSymbol : public QWidget {
public:
    explicit OutcomeSymbol(QWidget* parent)
        : QWidget(parent) {
        setFixedSize(17, 17);
    }
    // A plain field, so setting it does not repaint; apply calls update() afterwards.
    bool kept = true;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (kept) {
            TemplateImage::paintSymbol(painter, QStringLiteral("checkmark.circle.fill"),
                                       QRectF(rect()).center(), 13,
                                       PulsePalette::color(PulseColor::PulseGood));
            return;
        }
        const QColor mute = PulsePalette::color(PulseColor::PulseInkMute);
        painter.setPen(QPen(mute, 1.4));
        // Inset by 1.5, the 17 wide box leaves a circle 14 across, with room for the half of the
        // 1.4 pen that falls outside it. The cross reaches 3 each way from the centre at 8.5, so
        // from 5.5 to 11.5.
        const QRectF circle = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
        painter.drawEllipse(circle);
        const QPointF c = circle.center();
        painter.setPen(QPen(mute, 1.4, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(c + QPointF(-3, -3), c + QPointF(3, 3));
        painter.drawLine(c + QPointF(-3, 3), c + QPointF(3, -3));
    }
};

} // namespace

// With both flags set the result is kept, because kept is tested first; false and true gives
// dismissed, and two false flags give undecided.
MemoryChipDecision MemoryProposeCard::decide(bool kept, bool dismissed) {
    if (kept)
        return MemoryChipDecision::kept;
    return dismissed ? MemoryChipDecision::dismissed : MemoryChipDecision::undecided;
}

// A fresh Display already describes the undecided card, so that case fills in just the accessible
// text, while the other two also hide the buttons and set the outcome. A dismissed "Likes oats" is
// read as "Likes oats. Dismissed."
MemoryProposeCard::Display MemoryProposeCard::derive(const Fields& fields) {
    Display d;
    switch (fields.decision) {
    case MemoryChipDecision::undecided:
        d.accessibilityText = fields.chipText + QStringLiteral(". Keep or dismiss.");
        break;
    case MemoryChipDecision::kept:
        d.showsButtons = false;
        d.outcome = tr("Saved. The app will use this going forward.");
        d.accessibilityText = fields.chipText + QStringLiteral(". Saved.");
        break;
    case MemoryChipDecision::dismissed:
        d.showsButtons = false;
        d.outcome = tr("Dismissed. Nothing saved.");
        d.accessibilityText = fields.chipText + QStringLiteral(". Dismissed.");
        break;
    }
    return d;
}

MemoryProposeCard::MemoryProposeCard(Fields fields, QWidget* parent)
    : ToolCardFrame(8, PulseColor::PulseBg, parent)
    , m_fields(std::move(fields)) {
    setObjectName(QStringLiteral("MemoryProposeCard"));
    content()->addWidget(ToolCardPieces::eyebrow(tr("REMEMBER THIS"), PulseColor::PulseBlue, this));
    content()->addWidget(ToolCardPieces::gap(8, this));
    m_chip = new ToolCardText(PulseFont::regular17(), PulseColor::PulseInk, 0, this);
    m_chip->setObjectName(QStringLiteral("MemoryChipText"));
    content()->addWidget(m_chip);

    // Both buttons sit in one widget that carries the 12 gap above them, so hiding it takes the
    // gap away too and leaves no hole in the column.
    m_buttons = new QWidget(this);
    auto* row = new QHBoxLayout(m_buttons);
    row->setContentsMargins(0, 12, 0, 0);
    row->setSpacing(8);
    const QFont title = PulseFont::makeSystem(13, PulseFont::semibold);
    m_keep = new CardButton(m_buttons);
    m_keep->setText(tr("Keep"));
    m_keep->setAccessibleName(tr("Keep this memory"));
    CardButton::Look keep;
    keep.font = title;
    keep.textColor = ThemedColor::white();
    keep.fill = PulseColor::PulseBlue;
    keep.verticalInset = 8;
    m_keep->setLook(keep);
    m_dismiss = new CardButton(m_buttons);
    m_dismiss->setText(tr("Dismiss"));
    m_dismiss->setAccessibleName(tr("Dismiss this memory"));
    CardButton::Look dismiss;
    dismiss.font = title;
    dismiss.textColor = PulseColor::PulseInkMute;
    dismiss.outline = ThemedColor(PulseColor::PulseInkMute, 0.45);
    dismiss.verticalInset = 8;
    m_dismiss->setLook(dismiss);
    row->addWidget(m_keep, 1);
    row->addWidget(m_dismiss, 1);
    content()->addWidget(m_buttons);
    connect(m_keep, &QAbstractButton::clicked, this, [this] {
        Haptics::impact(HapticImpactStyle::light);
        emit keepRequested();
    });
    connect(m_dismiss, &QAbstractButton::clicked, this, [this] {
        Haptics::impact(HapticImpactStyle::light);
        emit dismissRequested();
    });

    // Built like the button row, with its own gap on top, because apply shows one of the two and
    // hides the other.
    m_outcome = new QWidget(this);
    m_outcome->setObjectName(QStringLiteral("MemoryOutcome"));
    auto* outcome = new QHBoxLayout(m_outcome);
    outcome->setContentsMargins(0, 8, 0, 0);
    outcome->setSpacing(8);
    m_outcomeSymbol = new OutcomeSymbol(m_outcome);
    outcome->addWidget(m_outcomeSymbol, 0, Qt::AlignVCenter);
    m_outcomeText =
        PulseLabel::label(QString(), PulseFont::regular14(), PulseColor::PulseInkSoft, m_outcome);
    m_outcomeText->setWordWrap(true);
    outcome->addWidget(m_outcomeText, 1, Qt::AlignVCenter);
    content()->addWidget(m_outcome);
    apply();
}

void MemoryProposeCard::setFields(Fields fields) {
    m_fields = std::move(fields);
    apply();
}

void MemoryProposeCard::apply() {
    const Display d = display();
    m_chip->setText(m_fields.chipText);
    m_buttons->setVisible(d.showsButtons);
    m_keep->setEnabled(!m_fields.isActionDisabled);
    m_dismiss->setEnabled(!m_fields.isActionDisabled);
    m_outcome->setVisible(!d.showsButtons);
    // The header holds a plain QWidget pointer because OutcomeSymbol is local to this source file;
    // the cast is valid since the constructor stores no other type there.
    static_cast<OutcomeSymbol*>(m_outcomeSymbol)->kept =
        m_fields.decision == MemoryChipDecision::kept;
    m_outcomeSymbol->update();
    m_outcomeText->setText(d.outcome);
    setAccessibleName(d.accessibilityText);
}
