/*
 * Implements the small painted widgets and label helpers from which the account sheet's rows are
 * assembled. The symbol, divider and avatar follow the colour scheme through Appearance and look
 * their colours up while painting, so no shade is stored. Symbols and the labels passed through
 * clickThrough ignore the mouse, which leaves the press to the RowButton around them. The column
 * helper takes its margins from AccountSheet's constants, so the sections line up with one
 * another.
 */
#include "app/views/AccountSheetPieces.h"

#include "app/views/AccountSheet.h"
#include "ui/Appearance.h"
#include "ui/FocusRing.h"
#include "ui/PulseEyebrow.h"
#include "ui/PulseFont.h"
#include "ui/PulsePalette.h"
#include "ui/TemplateImage.h"

#include <QLayout>
#include <QPainter>
#include <QVBoxLayout>
#include <QtMath>

namespace AccountSheetPieces {

namespace {

// An image under the app's own resource path wins over the shared symbol of the same name. For
// "chevron.right" the first path tried is ":/app/symbols/chevron.right.svg"; symbolPath is asked
// only when that does not exist.
QString symbol(const QString& name) {
    const QString own = QStringLiteral(":/app/symbols/%1.svg").arg(name);
    return TemplateImage::exists(own) ? own : TemplateImage::symbolPath(name);
}

} // namespace

SymbolView::SymbolView(const QString& name, qreal pointSize, ThemedColor color, QWidget* parent)
    : QWidget(parent)
    , m_name(name)
    , m_color(color) {
    // Rounding up keeps a fractional box from being cut: 14.2 gives a side of 15.
    const int side = qCeil(TemplateImage::symbolBox(pointSize));
    setFixedSize(side, side);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    Appearance::current().followColorScheme(this);
}

void SymbolView::setName(const QString& name) {
    if (m_name == name)
        return;
    m_name = name;
    update();
}

void SymbolView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    TemplateImage::paint(painter, symbol(m_name), QRectF(rect()), m_color.resolve());
}

Divider::Divider(QWidget* parent)
    : QWidget(parent) {
    setFixedHeight(1);
    Appearance::current().followColorScheme(this);
}

void Divider::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), PulsePalette::color(PulseColor::PulseLine));
}

AvatarView::AvatarView(QWidget* parent)
    : QLabel(parent) {
    setFixedSize(side, side);
    setFont(PulseFont::makeSystem(14, PulseFont::heavy));
    Appearance::current().followColorScheme(this);
}

// Replaces QLabel's own painting, so the label's alignment and text format have no effect. The
// circle goes down first, without a pen so that it gets no outline, and the initials over it.
void AvatarView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(PulsePalette::color(PulseColor::PulseSurface2));
    painter.drawEllipse(QRectF(rect()));
    painter.setPen(PulsePalette::color(PulseColor::PulseInk));
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignCenter, text());
}

ElidingLabel::ElidingLabel(Qt::TextElideMode mode, QWidget* parent)
    : PulseLabel({}, parent)
    , m_mode(mode) {
    // Ignored lets the layout set the width whatever the text needs; otherwise a long text would
    // ask for its full width and widen the row instead of being cut.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

QSize ElidingLabel::minimumSizeHint() const {
    return {0, fontMetrics().height()};
}

// The text is cut afresh from the current width at each paint, so text() keeps the whole string
// and a wider label shows more of it.
void ElidingLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(color().resolve());
    painter.drawText(contentsRect(), Qt::AlignLeft | Qt::AlignVCenter,
                     fontMetrics().elidedText(text(), m_mode, contentsRect().width()));
}

RowButton::RowButton(QWidget* parent)
    : QAbstractButton(parent) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    // Labels inside take their colour from the window-text role that
    // PulseLabel sets, not from the button-text role of a button.
    setBackgroundRole(QPalette::Window);
    setForegroundRole(QPalette::WindowText);
}

QSize RowButton::sizeHint() const {
    return layout() ? layout()->sizeHint() : QSize();
}

QSize RowButton::minimumSizeHint() const {
    return layout() ? layout()->minimumSize() : QSize();
}

// The child widgets draw the content, so only the focus ring is left to paint. The inset of 1
// keeps the 1.5 wide stroke, which reaches 0.75 to each side of its path, inside the widget.
void RowButton::paintEvent(QPaintEvent*) {
    if (!FocusRing::shows(this))
        return;
    QPainter painter(this);
    QColor ring = PulsePalette::color(PulseColor::PulseBlue);
    ring.setAlphaF(0.35);
    painter.setPen(QPen(ring, 1.5));
    painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 6, 6);
}

PulseLabel* clickThrough(PulseLabel* label) {
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

// The label has no parent yet; it gets one when the caller's layout is installed on a widget.
PulseLabel* eyebrow(const QString& text) {
    auto* l = new PulseLabel(text);
    PulseEyebrow{PulseColor::PulseInkMute}.apply(l);
    return clickThrough(l);
}

QVBoxLayout* columnFrame(QWidget* frame) {
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(AccountSheet::horizontalPadding, AccountSheet::verticalPadding,
                               AccountSheet::horizontalPadding, AccountSheet::verticalPadding);
    layout->setSpacing(8);
    return layout;
}

} // namespace AccountSheetPieces
