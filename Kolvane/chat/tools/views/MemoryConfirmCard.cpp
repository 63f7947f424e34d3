/*
 * Shows one saved memory as a row with a check, its text and an undo button, or a removal line
 * once it is undone. The constructor and setFields both store the fields and end in apply, which
 * derives a Display from them and copies it into the child widgets. A press on the button emits
 * undoRequested and leaves the card as it is; the look changes when the owner passes new fields to
 * setFields.
 */
#include "chat/tools/views/MemoryConfirmCard.h"

#include "chat/tools/views/ToolCardText.h"
#include "platform/Haptics.h"
#include "ui/FocusRing.h"
#include "ui/PulseFont.h"
#include "ui/TemplateImage.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace {

class CheckSymbol : public QWidget {
public:
    explicit CheckSymbol(QWidget* parent)
        : QWidget(parent) {
        setFixedSize(18, 18);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        TemplateImage::paintSymbol(painter, QStringLiteral("checkmark.circle.fill"),
                                   QRectF(rect()).center(), 14,
                                   PulsePalette::color(PulseColor::PulseGood));
    }
};

// "Undo" as plain text: blue, or muted while a chat turn runs.
class UndoButton : public QAbstractButton {
public:
    explicit UndoButton(QWidget* parent)
        : QAbstractButton(parent) {
        setText(MemoryConfirmCard::tr("Undo"));
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    // Leaves 2 on each side of the centred text, which gives the focus outline room around the
    // letters. The font is read on each call, so the one the card sets after construction counts
    // too.
    QSize sizeHint() const override {
        const QFontMetrics metrics(font());
        return {metrics.horizontalAdvance(text()) + 4, metrics.height() + 4};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setFont(font());
        painter.setPen(
            PulsePalette::color(isEnabled() ? PulseColor::PulseBlue : PulseColor::PulseInkMute));
        painter.drawText(rect(), Qt::AlignCenter, text());
        if (FocusRing::shows(this)) {
            painter.setPen(QPen(PulsePalette::color(PulseColor::PulseBlue), 1));
            // Moved in by half a pixel so that the 1 wide outline lies inside the widget's edge
            // and is not cut off.
            painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
        }
    }
};

} // namespace

// The undone case returns early and keeps the value for the accessible text alone. Otherwise a
// value such as "Likes oats" is shown as it is and read as "Saved Likes oats."; isUndoDisabled
// plays no part here, since apply reads it from the fields.
MemoryConfirmCard::Display MemoryConfirmCard::derive(const Fields& fields) {
    Display d;
    if (fields.isUndone) {
        d.text = tr("Removed. The app will forget this.");
        d.showsUndo = false;
        d.accessibilityText = QStringLiteral("Removed ") + fields.value + u'.';
        return d;
    }
    d.text = fields.value.isEmpty() ? QStringLiteral("Saved.") : fields.value;
    d.accessibilityText = QStringLiteral("Saved ") + fields.value + u'.';
    return d;
}

MemoryConfirmCard::MemoryConfirmCard(Fields fields, QWidget* parent)
    : ToolCardFrame(8, PulseColor::PulseBg, parent)
    , m_fields(std::move(fields)) {
    setObjectName(QStringLiteral("MemoryConfirmCard"));
    content()->setContentsMargins(horizontalPadding, 12, horizontalPadding, 12); // 12 all round
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    m_check = new CheckSymbol(this);
    row->addWidget(m_check, 0, Qt::AlignVCenter);
    m_text = new ToolCardText(PulseFont::regular14(), PulseColor::PulseInk, 1, this);
    m_text->setObjectName(QStringLiteral("MemoryConfirmText"));
    // The stretch gives the text the spare width, which pushes the button to the right edge.
    row->addWidget(m_text, 1, Qt::AlignVCenter);
    row->addSpacing(8);
    m_undo = new UndoButton(this);
    m_undo->setObjectName(QStringLiteral("MemoryUndo"));
    m_undo->setAccessibleName(tr("Undo, forget this memory"));
    m_undo->setFont(PulseFont::makeSystem(13, PulseFont::semibold));
    row->addWidget(m_undo, 0, Qt::AlignVCenter);
    content()->addLayout(row);
    connect(m_undo, &QAbstractButton::clicked, this, [this] {
        Haptics::impact(HapticImpactStyle::light);
        emit undoRequested();
    });
    apply();
}

void MemoryConfirmCard::setFields(Fields fields) {
    m_fields = std::move(fields);
    apply();
}

void MemoryConfirmCard::apply() {
    const Display d = display();
    m_check->setVisible(d.showsUndo);
    m_undo->setVisible(d.showsUndo);
    m_undo->setEnabled(!m_fields.isUndoDisabled);
    m_text->setText(d.text);
    m_text->setColor(d.showsUndo ? PulseColor::PulseInk : PulseColor::PulseInkSoft);
    setAccessibleName(d.accessibilityText);
    // The new text and the hidden children can change the size the card asks for, so the parent
    // layout is told to measure again.
    updateGeometry();
}
