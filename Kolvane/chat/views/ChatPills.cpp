/*
 * Measures and paints the chat's small status pills from a plain description of their look. Each
 * kind of pill has a static derive() that turns its fields into a ChatPillDisplay, which goes
 * through the base constructor to setDisplay(). From then on the size methods, the size policy and
 * paintEvent() all read that one stored display, so measuring and painting have to agree on
 * padding, leading space and text flags. The only other state is the spinner's step, advanced by a
 * timer that starts when the pill is shown and stops when it is hidden.
 */
#include "chat/views/ChatPills.h"

#include "ui/Appearance.h"
#include "ui/CapsulePath.h"
#include "ui/PulseFont.h"
#include "ui/TemplateImage.h"

#include <QPainter>
#include <QPainterPath>
#include <QTimer>

#include <cmath>

namespace {

// Matches paintSpinner(), whose spokes end 6 from the centre, making 12 across; change the two
// together.
constexpr int spinnerSize = 12;
constexpr int rowSpacing = 8;

// Draws eight short strokes around the centre, from 3 to 6 away from it, and restores the painter
// so that its pen does not leak into the text drawn next.
void paintSpinner(QPainter& painter, const QPointF& center, int step, const QColor& colour) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    constexpr int spokes = 8;
    for (int i = 0; i < spokes; ++i) {
        // Each step turns the whole figure by 45 degrees, clockwise since y grows downwards. The
        // brightest spoke, i = 7, stands at 315 degrees at step 0 and points right, at 360, at
        // step 1.
        const qreal angle = (i + step) * 2 * M_PI / spokes;
        QColor spoke = colour;
        // Opacity climbs evenly from 0.25 at i = 0 through about 0.57 at i = 3 to 1.0 at i = 7,
        // which gives the spinner its fading tail.
        spoke.setAlphaF(0.25 + 0.75 * i / (spokes - 1));
        painter.setPen(QPen(spoke, 1.6, Qt::SolidLine, Qt::RoundCap));
        const QPointF direction(std::cos(angle), std::sin(angle));
        painter.drawLine(center + direction * 3, center + direction * 6);
    }
    painter.restore();
}

} // namespace

ChatStatusPill::ChatStatusPill(ChatPillDisplay display, QWidget* parent)
    : QWidget(parent)
    , m_spin(new QTimer(this)) {
    // Eight steps of 100 ms make one turn in 0.8 seconds. The wrap at 8 must equal the number of
    // spokes, or the turn would jump.
    m_spin->setInterval(100);
    connect(m_spin, &QTimer::timeout, this, [this] {
        m_spinStep = (m_spinStep + 1) % 8;
        update();
    });
    Appearance::current().followColorScheme(this);
    setDisplay(std::move(display));
}

void ChatStatusPill::setDisplay(ChatPillDisplay display) {
    // An equal display stops here, so setting the same one repeatedly costs neither a new layout
    // nor a repaint.
    if (display == m_display)
        return;
    // Stored before the policy is built, because hasHeightForWidth() below reads m_display.
    m_display = std::move(display);
    setAccessibleName(m_display.accessibleName);
    // Maximum keeps a pill no wider than its hint, while Expanding lets it fill the row.
    // Vertically, a wrapping pill may grow past its hint, and any other is held at it.
    QSizePolicy policy(m_display.fillsWidth ? QSizePolicy::Expanding : QSizePolicy::Maximum,
                       hasHeightForWidth() ? QSizePolicy::Minimum : QSizePolicy::Fixed);
    policy.setHeightForWidth(hasHeightForWidth());
    setSizePolicy(policy);
    updateGeometry();
    update();
}

// Space kept before the text, including the gap after the spinner or symbol: 12 + 8 = 20 for a
// spinner. The spinner wins when both are set, in the same order as in paintEvent(). The symbol's
// box is rounded up so that the measured width is not too small.
int ChatStatusPill::leadingWidth() const {
    if (m_display.spinner)
        return spinnerSize + rowSpacing;
    if (!m_display.symbol.isEmpty())
        return int(std::ceil(TemplateImage::symbolBox(m_display.symbolPointSize))) + rowSpacing;
    return 0;
}

// Shared by heightForWidth() and paintEvent(), so text is broken into lines the same way when
// measured and when drawn.
int ChatStatusPill::textFlags() const {
    return Qt::AlignLeft | Qt::AlignVCenter |
           (m_display.wraps ? Qt::TextWordWrap : Qt::TextSingleLine);
}

// The width is that of the whole text on one line, even for a wrapping pill; a layout may then
// narrow it down to minimumSizeHint(). A pending pill, for instance, asks for 12 + 20 + text + 12
// by 28.
QSize ChatStatusPill::sizeHint() const {
    const QFontMetrics metrics(m_display.font);
    const int textWidth = m_display.text.isEmpty() ? 0 : metrics.horizontalAdvance(m_display.text);
    const int width =
        m_display.padding.left() + leadingWidth() + textWidth + m_display.padding.right();
    const int height = m_display.fixedHeight > 0 ? m_display.fixedHeight : heightForWidth(width);
    return {width, height};
}

QSize ChatStatusPill::minimumSizeHint() const {
    if (!m_display.wraps)
        return sizeHint();
    // A wrapping pill may shrink until 40 is left for its text. The height is 0 because the real
    // one depends on the width and comes from heightForWidth().
    return {m_display.padding.left() + leadingWidth() + 40 + m_display.padding.right(), 0};
}

// A fixed height overrides wrapping, so such a pill reports one height for every width.
bool ChatStatusPill::hasHeightForWidth() const {
    return m_display.wraps && m_display.fixedHeight == 0;
}

int ChatStatusPill::heightForWidth(int width) const {
    if (m_display.fixedHeight > 0)
        return m_display.fixedHeight;
    const QFontMetrics metrics(m_display.font);
    // Held at 1 or more, since a width smaller than the padding and leading space would otherwise
    // give a negative text box.
    const int available =
        std::max(1, width - m_display.padding.left() - m_display.padding.right() - leadingWidth());
    int textHeight = metrics.height();
    if (m_display.wraps && !m_display.text.isEmpty()) {
        // The 100000 is just a height no text is expected to reach, so the result is the full
        // wrapped height at this width.
        textHeight =
            metrics.boundingRect(QRect(0, 0, available, 100000), textFlags(), m_display.text)
                .height();
        // Caps the height at whole lines: with maxLines 2 and a line spacing of 17, text measuring
        // 51 is cut to 34.
        if (m_display.maxLines > 0)
            textHeight = std::min(textHeight, m_display.maxLines * metrics.lineSpacing());
    }
    const int symbolHeight =
        m_display.symbol.isEmpty()
            ? 0
            : int(std::ceil(TemplateImage::symbolBox(m_display.symbolPointSize)));
    // The taller of text and symbol decides, so a symbol larger than a single line of text still
    // fits between the paddings.
    return m_display.padding.top() + std::max(textHeight, symbolHeight) +
           m_display.padding.bottom();
}

void ChatStatusPill::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Reduced motion is read when the pill is shown; with it on the timer stays off and the
    // spinner is painted standing still.
    if (m_display.spinner && !Appearance::current().reduceMotion())
        m_spin->start();
}

void ChatStatusPill::hideEvent(QHideEvent* event) {
    // A hidden pill needs no repaints, so its timer does not keep waking the program.
    m_spin->stop();
    QWidget::hideEvent(event);
}

void ChatStatusPill::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Moved in by half a unit so that the outline, 1 wide and centred on the path, lies wholly
    // inside the widget instead of losing its outer half at the edge.
    const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    if (m_display.shape == ChatPillDisplay::Shape::capsule)
        shape = capsule(bounds);
    else
        shape.addRoundedRect(bounds, 14, 14);
    // The display holds themed colours, and they are resolved at each paint rather than stored, so
    // a repaint after a scheme change picks up the new ones.
    painter.fillPath(shape, m_display.fill.resolve());
    if (!m_display.outline.isClear())
        painter.strokePath(shape, QPen(m_display.outline.resolve(), 1));

    const QRectF content = QRectF(rect()).marginsRemoved(m_display.padding.toMarginsF());
    qreal x = content.left();
    // A rounded pill may hold several lines, so its symbol is centred on the first one: with
    // content starting at 8 and a font height of 18, at y = 17. A capsule centres everything on
    // its middle.
    const bool topAligned = m_display.shape == ChatPillDisplay::Shape::roundedRect;
    if (m_display.spinner) {
        paintSpinner(painter, QPointF(x + spinnerSize / 2.0, content.center().y()), m_spinStep,
                     PulsePalette::color(PulseColor::PulseBlue));
        x += spinnerSize + rowSpacing;
    } else if (!m_display.symbol.isEmpty()) {
        const qreal box = TemplateImage::symbolBox(m_display.symbolPointSize);
        const qreal centerY = topAligned
                                  ? content.top() + QFontMetrics(m_display.font).height() / 2.0
                                  : content.center().y();
        TemplateImage::paintSymbol(painter, m_display.symbol, QPointF(x + box / 2, centerY),
                                   m_display.symbolPointSize, m_display.symbolColor.resolve());
        // The unrounded box is used here, so the text starts no later than leadingWidth() allowed
        // for and keeps at least its measured width.
        x += box + rowSpacing;
    }
    if (m_display.text.isEmpty())
        return;
    painter.setFont(m_display.font);
    painter.setPen(m_display.textColor.resolve());
    const QRectF textBox(x, content.top(), content.right() - x, content.height());
    // The vertical centring flag has to be removed, not just joined by AlignTop, for the text to
    // start level with the symbol.
    const int flags = topAligned ? (textFlags() & ~Qt::AlignVCenter) | Qt::AlignTop : textFlags();
    painter.drawText(textBox, flags, m_display.text);
}

// Pending pill ---------------------------------------------------------------

ToolPendingPill::ToolPendingPill(Fields fields, QWidget* parent)
    : ChatStatusPill(derive(fields), parent) {}

// Names are compared exactly, case included; a tool not listed here gets the general text at the
// end, so a new tool works without a change.
QString ToolPendingPill::pendingText(const QString& toolName) {
    if (toolName == u"addMealEntries")
        return tr("Logging\u2026");
    if (toolName == u"proposeMealPlan")
        return tr("Planning\u2026");
    if (toolName == u"getMealPlan")
        return tr("Loading day\u2026");
    if (toolName == u"getTodayTotals")
        return tr("Tallying\u2026");
    if (toolName == u"logCheckup")
        return tr("Saving checkup\u2026");
    return tr("Working\u2026");
}

// Static because its result is needed as the base constructor's argument, before the pill itself
// exists. With a height of 28 and 6 of padding above and below, 16 remain for the text and the 12
// high spinner.
ChatPillDisplay ToolPendingPill::derive(const Fields& fields) {
    ChatPillDisplay d;
    d.text = pendingText(fields.toolName);
    d.accessibleName = tr("Kolvane is logging your meal\u2026");
    d.font = PulseFont::monoBold12();
    d.textColor = PulseColor::PulseInkSoft;
    d.fill = PulseColor::PulseSurface2;
    d.outline = PulseColor::PulseLine;
    d.padding = QMargins(12, 6, 12, 6);
    d.fixedHeight = 28;
    d.spinner = true;
    return d;
}

// Placeholder pill -----------------------------------------------------------

ToolPlaceholderPill::ToolPlaceholderPill(Fields fields, QWidget* parent)
    : ChatStatusPill(derive(fields), parent) {}

QString ToolPlaceholderPill::displayName(const QString& toolName) {
    if (toolName == u"proposeMealPlan")
        return tr("Plan");
    if (toolName == u"getMealPlan")
        return tr("Day");
    if (toolName == u"getTodayTotals")
        return tr("Today");
    if (toolName == u"proposeLanguagePreference")
        return tr("Language");
    // A tool without a short name shows its own identifier, so "addMealEntries" would appear as it
    // is.
    return toolName;
}

ChatPillDisplay ToolPlaceholderPill::derive(const Fields& fields) {
    ChatPillDisplay d;
    // For "getTodayTotals" the pill reads as the arrow followed by "Today"; the accessible name
    // uses the raw tool name instead.
    d.text = QStringLiteral("\u21BB ") + displayName(fields.toolName);
    d.accessibleName = fields.toolName + tr(" result \u2014 rendering coming soon.");
    d.font = PulseFont::monoBold12();
    d.textColor = PulseColor::PulseInkMute;
    d.fill = PulseColor::PulseSurface2;
    d.outline = PulseColor::PulseLine;
    d.padding = QMargins(12, 4, 12, 4);
    d.fixedHeight = 28;
    return d;
}

// Error pill -----------------------------------------------------------------

ToolErrorPill::ToolErrorPill(Fields fields, QWidget* parent)
    : ChatStatusPill(derive(fields), parent) {}

// The text neither wraps nor has a line limit, so a long error makes the pill ask for more width
// while its height stays 28.
ChatPillDisplay ToolErrorPill::derive(const Fields& fields) {
    ChatPillDisplay d;
    d.text = fields.errorText;
    d.accessibleName = tr("Tool call failed: ") + fields.errorText;
    d.font = PulseFont::monoBold12();
    d.textColor = ThemedColor::white();
    d.fill = ThemedColor(PulseColor::PulseBad, 0.85);
    d.padding = QMargins(12, 6, 12, 6);
    d.fixedHeight = 28;
    return d;
}

// Refusal pill ---------------------------------------------------------------

ToolRefusalPill::ToolRefusalPill(Fields fields, QWidget* parent)
    : ChatStatusPill(derive(fields), parent) {}

// The only one of the four pills here that wraps and sets no fixed height, so its height follows
// its width through heightForWidth().
ChatPillDisplay ToolRefusalPill::derive(const Fields& fields) {
    ChatPillDisplay d;
    d.text = fields.text;
    d.accessibleName = fields.text;
    d.font = PulseFont::regular14();
    d.textColor = PulseColor::PulseInkSoft;
    d.fill = PulseColor::PulseSurface2;
    d.outline = PulseColor::PulseLine;
    d.shape = ChatPillDisplay::Shape::roundedRect;
    d.padding = QMargins(12, 8, 12, 8);
    d.symbol = QStringLiteral("info.circle");
    d.symbolPointSize = 13;
    d.symbolColor = PulseColor::PulseInkMute;
    d.wraps = true;
    return d;
}
