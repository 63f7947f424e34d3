/*
 * Small widgets and helpers from which the sheet screens are put together. Colours are resolved at
 * paint time, and the widgets register with Appearance to follow a change of colour scheme.
 * RoundedFrame and RowButton draw only their background and focus ring and leave the content to
 * child widgets. The confidence tag and the menu button draw symbol and text themselves, so their
 * size hints and paint code rely on the same distances and have to change together.
 */
#include "sheets/views/SheetWidgets.h"

#include "ui/ActivitySpinner.h"
#include "ui/CapsulePath.h"
#include "ui/FocusRing.h"
#include "ui/PulseFont.h"
#include "ui/PulseLabel.h"
#include "ui/TemplateImage.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>

namespace SheetWidgets {

QFont font(qreal size, QFont::Weight weight) {
    return PulseFont::makeSystem(size, weight);
}

void styleField(QWidget* field, PulseColor fill) {
    // A palette holds finished colours, not tones, so the same step runs once now and is handed to
    // followColorScheme for later changes.
    const auto apply = [field, fill] {
        QPalette palette = field->palette();
        palette.setColor(QPalette::Base, PulsePalette::color(fill));
        palette.setColor(QPalette::Text, PulsePalette::color(PulseColor::PulseInk));
        palette.setColor(QPalette::PlaceholderText, PulsePalette::color(PulseColor::PulseInkMute));
        field->setPalette(palette);
    };
    apply();
    Appearance::current().followColorScheme(field, apply);
}

} // namespace SheetWidgets

// --- MiddleElidedLabel -------------------------------------------------------------

MiddleElidedLabel::MiddleElidedLabel(QString text, const QFont& font, ThemedColor color,
                                     QWidget* parent)
    : QWidget(parent)
    , m_text(std::move(text))
    , m_color(color) {
    setFont(font);
    setAccessibleName(m_text);
    setToolTip(m_text);
    // Ignored lets a layout make the label narrower than its text, which is when the middle gets
    // cut. The accessible name and tooltip keep the full text.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    Appearance::current().followColorScheme(this);
}

QString MiddleElidedLabel::shownText() const {
    // Worked out from the current width on each call, so a resize leaves no stale text behind.
    return fontMetrics().elidedText(m_text, Qt::ElideMiddle, width());
}

QSize MiddleElidedLabel::sizeHint() const {
    return {fontMetrics().horizontalAdvance(m_text), fontMetrics().height()};
}

QSize MiddleElidedLabel::minimumSizeHint() const {
    return {fontMetrics().horizontalAdvance(QStringLiteral("\u2026")) * 3, fontMetrics().height()};
}

void MiddleElidedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(m_color.resolve());
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignVCenter | Qt::AlignLeft, shownText());
}

// --- SheetSymbol ---------------------------------------------------------------

SheetSymbol::SheetSymbol(QString name, qreal pointSize, ThemedColor color, QWidget* parent)
    : QWidget(parent)
    , m_name(std::move(name))
    , m_pointSize(pointSize)
    , m_color(color) {
    // Lets clicks through to the widget underneath, so an icon inside a RowButton does not get in
    // the way of pressing it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    Appearance::current().followColorScheme(this);
}

QString SheetSymbol::pathFor(const QString& name) {
    // The sheets' own drawing wins over the shared one: "chevron.right" is first looked up as
    // :/sheets/symbols/chevron.right.svg, and only if that is absent does the general symbol path
    // apply.
    const QString own = QStringLiteral(":/sheets/symbols/%1.svg").arg(name);
    return TemplateImage::exists(own) ? own : TemplateImage::symbolPath(name);
}

QSize SheetSymbol::sizeHint() const {
    // Rounded up so that a fractional box is not cut off: 16.2 becomes 17.
    const int side = qCeil(TemplateImage::symbolBox(m_pointSize));
    return {side, side};
}

void SheetSymbol::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    TemplateImage::paint(painter, pathFor(m_name), QRectF(rect()), m_color.resolve());
}

// --- RoundedFrame ----------------------------------------------------------------

RoundedFrame::RoundedFrame(ThemedColor fill, qreal radius, QWidget* parent)
    : QWidget(parent)
    , m_fill(fill)
    , m_radius(radius) {
    Appearance::current().followColorScheme(this);
}

void RoundedFrame::paintEvent(QPaintEvent*) {
    // With a clear fill nothing is painted and the parent shows through.
    if (m_fill.isClear())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_fill.resolve());
    painter.drawRoundedRect(QRectF(rect()), m_radius, m_radius);
}

// --- RowButton --------------------------------------------------------------------

RowButton::RowButton(QWidget* parent)
    : QAbstractButton(parent)
    , m_row(new QHBoxLayout(this)) {
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(8);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    Appearance::current().followColorScheme(this);
}

void RowButton::setFill(ThemedColor fill, qreal radius) {
    m_fill = fill;
    m_radius = radius;
    // Fill and radius are read only while painting, so a repaint is enough and the layout stays as
    // it is.
    update();
}

QSize RowButton::sizeHint() const {
    // The content decides the size: whatever callers add to row() makes the button grow.
    return m_row->sizeHint();
}

QSize RowButton::minimumSizeHint() const {
    return m_row->minimumSize();
}

void RowButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!m_fill.isClear()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_fill.resolve());
        painter.drawRoundedRect(QRectF(rect()), m_radius, m_radius);
    }
    if (FocusRing::shows(this)) {
        QPen pen(PulsePalette::color(PulseColor::PulseBlue));
        pen.setWidthF(1.5);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        // The line is inset by 1 because the 1.5 wide pen reaches 0.75 to either side, which keeps
        // it inside the widget. Its radius stays 6 whatever radius the fill has.
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 6, 6);
    }
}

// --- ActionRowButton ----------------------------------------------------------------

ActionRowButton::ActionRowButton(const QString& symbol, const QString& title, QWidget* parent)
    : RowButton(parent) {
    // RowButton does not paint text(), so the title is not drawn twice; the label added below is
    // what shows.
    setText(title);
    setAccessibleName(title);
    row()->setContentsMargins(0, 12, 0, 12);
    row()->addWidget(new SheetSymbol(symbol, 14, PulseColor::PulseInk));
    row()->addWidget(PulseLabel::label(title, PulseFont::heavy14(), PulseColor::PulseInk));
    row()->addStretch(1);
    m_chevron = new SheetSymbol(QStringLiteral("chevron.right"), 12, PulseColor::PulseInkMute);
    m_spinner = new ActivitySpinner(PulseColor::PulseInkMute, 0.7);
    // Hidden explicitly before it joins the row, so showing the button does not reveal it along
    // with the chevron.
    m_spinner->hide();
    row()->addWidget(m_chevron);
    row()->addWidget(m_spinner);
}

void ActionRowButton::setBusy(bool busy) {
    // Exactly one of the two is shown and the hidden one takes no room in the row. The button
    // itself stays enabled, so a caller that wants no clicks while busy has to disable it.
    m_chevron->setVisible(!busy);
    m_spinner->setVisible(busy);
}

// --- ToneBanner ------------------------------------------------------------------------

ToneBanner::ToneBanner(const QString& symbol, const QString& text, PulseColor tone, qreal opacity,
                       qreal radius, QWidget* parent)
    : RoundedFrame(ThemedColor(tone, opacity), radius, parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(8);
    // Aligned to the top so the symbol stays beside the first line when the text is taller than
    // it.
    row->addWidget(new SheetSymbol(symbol, 13, tone), 0, Qt::AlignTop);
    m_text = PulseLabel::label(text, PulseFont::regular14(), PulseColor::PulseInk, nullptr, true);
    row->addWidget(m_text, 1);
    setAccessibleName(text);
}

// --- ConfidenceTag -----------------------------------------------------------------------

QString ConfidenceTag::textFor(double confidence) {
    // The constructor uses the same isClear test, so the wording always agrees with the colour and
    // the enabled state.
    return isClear(confidence) ? tr("Looks clear") : tr("Please check, click if correct");
}

ConfidenceTag::ConfidenceTag(double confidence, QWidget* parent)
    : QAbstractButton(parent)
    , m_clear(isClear(confidence)) {
    setText(textFor(confidence));
    setAccessibleName(textFor(confidence));
    // A clear tag has nothing to confirm: disabled and out of the tab order, it serves as a plain
    // label. Otherwise it stays a button whose click the owner handles.
    if (m_clear) {
        setEnabled(false);
        setFocusPolicy(Qt::NoFocus);
    } else {
        setAccessibleDescription(tr("Marks this field as correct."));
        setCursor(Qt::PointingHandCursor);
    }
    setFont(SheetWidgets::font(11, QFont::Black));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    Appearance::current().followColorScheme(this);
}

QSize ConfidenceTag::sizeHint() const {
    const QFontMetrics metrics(font());
    // Padding 8, symbol 13, gap 4, text, padding 8: text 60 wide gives 93. paintEvent places
    // symbol and text by the same numbers.
    return {8 + 13 + 4 + metrics.horizontalAdvance(text()) + 8, metrics.height() + 6};
}

void ConfidenceTag::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const PulseColor tone = m_clear ? PulseColor::PulseGood : PulseColor::PulseWarn;
    const QColor color = PulsePalette::color(tone);
    QColor fill = color;
    fill.setAlphaF(m_clear ? 0.18 : 0.2);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawPath(capsule(QRectF(rect())));
    // Centred vertically: at height 20 the symbol starts at 3.5.
    const QRectF symbolBox(8, (height() - 13) / 2.0, 13, 13);
    TemplateImage::paint(
        painter,
        SheetSymbol::pathFor(m_clear ? QStringLiteral("checkmark.circle.fill")
                                     : QStringLiteral("exclamationmark.triangle.fill")),
        symbolBox, color);
    painter.setPen(color);
    painter.setFont(font());
    painter.drawText(QRectF(8 + 13 + 4, 0, width() - 8 - 13 - 4, height()), Qt::AlignVCenter,
                     text());
}

// --- ChoiceMenuButton ----------------------------------------------------------------------

ChoiceMenuButton::ChoiceMenuButton(QString chipText, QList<Item> items, QString currentKey,
                                   bool monospaced, QWidget* parent)
    : QAbstractButton(parent)
    , m_menu(new QMenu(this))
    , m_monospaced(monospaced) {
    setText(chipText);
    setAccessibleName(chipText);
    setCursor(Qt::PointingHandCursor);
    setFont(monospaced
                ? PulseFont::makeSystemVariant(13, QFont::Black, PulseFont::Variant::monospaced)
                : PulseFont::regular14());
    // The monospaced chip keeps the width of its text, while the regular one stretches across the
    // space it is given.
    setSizePolicy(monospaced ? QSizePolicy::Fixed : QSizePolicy::Expanding, QSizePolicy::Fixed);
    for (const Item& item : items) {
        QAction* action = m_menu->addAction(item.text);
        action->setCheckable(true);
        // A currentKey that matches no item leaves the whole menu unchecked.
        action->setChecked(item.key == currentKey);
        action->setData(item.key);
        // The key is copied into the handler because item refers to the constructor's list, which
        // is gone by the time the menu is used. The signal carries the key alone; the button's
        // text is not changed here.
        connect(action, &QAction::triggered, this, [this, key = item.key] { emit chosen(key); });
    }
    // Opens at the button's lower left corner, in screen coordinates as popup expects.
    connect(this, &QAbstractButton::clicked, this,
            [this] { m_menu->popup(mapToGlobal(QPoint(0, height()))); });
    Appearance::current().followColorScheme(this);
}

QSize ChoiceMenuButton::sizeHint() const {
    const QFontMetrics metrics(font());
    const int padX = m_monospaced ? 8 : 12;
    const int padY = m_monospaced ? 6 : 8;
    // Adds 35 to the text width when monospaced (8 + 2 + 4 + 13 + 8) and 47 otherwise (12 + 2 + 8
    // + 13 + 12).
    return {padX + metrics.horizontalAdvance(text()) + 2 + (m_monospaced ? 4 : 8) + 13 + padX,
            metrics.height() + 2 * padY};
}

void ChoiceMenuButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(PulsePalette::color(PulseColor::PulseSurface));
    const qreal radius = m_monospaced ? 8 : 10;
    painter.drawRoundedRect(QRectF(rect()), radius, radius);
    const int padX = m_monospaced ? 8 : 12;
    const QRectF chevron(width() - padX - 13, (height() - 13) / 2.0, 13, 13);
    TemplateImage::paint(painter, SheetSymbol::pathFor(QStringLiteral("chevron.up.chevron.down")),
                         chevron, PulsePalette::color(PulseColor::PulseInkMute));
    painter.setPen(PulsePalette::color(PulseColor::PulseInk));
    painter.setFont(font());
    // At the hinted size the text fits uncut: monospaced text 50 wide gives a button of 85, the
    // chevron at 64 and a box of 52. Only a narrower button elides it.
    const QRectF textBox(padX, 0, chevron.left() - padX - 4, height());
    painter.drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft,
                     QFontMetrics(font()).elidedText(text(), Qt::ElideRight, int(textBox.width())));
    if (FocusRing::shows(this)) {
        QPen pen(PulsePalette::color(PulseColor::PulseBlue));
        pen.setWidthF(1.5);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), radius, radius);
    }
}
