/*
 * Shows a reasoning text as a foldable card whose look is computed from two pieces of state: the
 * current fields and the user's choice, if one was made. New fields, a tap on the header and a
 * change of width all end in refresh, which has derive work out the display and copies it to the
 * child widgets. Only setFields can report changed text, and that is what makes the open area
 * scroll to its end. Colours take a separate path, through the recolor step of the constructor.
 */
#include "chat/views/ReasoningDisclosure.h"

#include "ui/Appearance.h"
#include "ui/PulseFont.h"
#include "ui/PulsePalette.h"
#include "ui/TemplateImage.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>

namespace {

// The listed families replace the one the system font brought along, while its size and weight
// stay. The style hint guides the font match if neither family is installed.
QFont monospaced(int size, QFont::Weight weight) {
    QFont font = PulseFont::makeSystem(size, weight);
    font.setStyleHint(QFont::Monospace);
    font.setFamilies({QStringLiteral("DejaVu Sans Mono"), QStringLiteral("monospace")});
    return font;
}

// One of the bundled symbols, in a palette colour.
class Symbol : public QLabel {
public:
    Symbol(QString name, qreal pointSize, PulseColor colour, QWidget* parent)
        : QLabel(parent)
        , m_name(std::move(name))
        , m_pointSize(pointSize)
        , m_colour(colour) {
        // Rounded up so that a fractional box is not cut off: 12.3 would become 13 px.
        const int box = int(std::ceil(TemplateImage::symbolBox(pointSize)));
        setFixedSize(box, box);
    }
    void setName(const QString& name) {
        // refresh passes the name on every run, also for each new piece of text, so an unchanged
        // symbol skips the repaint.
        if (name == m_name)
            return;
        m_name = name;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        TemplateImage::paintSymbol(painter, m_name, QRectF(rect()).center(), m_pointSize,
                                   PulsePalette::color(m_colour));
    }

private:
    QString m_name;
    qreal m_pointSize;
    PulseColor m_colour;
};

// The header: the whole row is the button; its children draw it.
class HeaderButton : public QAbstractButton {
public:
    using QAbstractButton::QAbstractButton;

protected:
    // QAbstractButton declares paintEvent pure virtual, so the class needs this override even
    // though it draws nothing.
    void paintEvent(QPaintEvent*) override {}
};

void tint(QLabel* label, PulseColor color) {
    // Inside the header button a label draws with the button's text role.
    QPalette palette = label->palette();
    // Both roles are set so that one helper serves the title inside the button and the reasoning
    // text outside it. Starting from the label's own palette leaves its other colours alone.
    palette.setColor(QPalette::WindowText, PulsePalette::color(color));
    palette.setColor(QPalette::ButtonText, PulsePalette::color(color));
    label->setPalette(palette);
}

} // namespace

// The user's choice, once there, decides whether the card is open; before that, streaming does.
// With no choice, a streaming part is open under a 140 px cap, and when the stream ends it folds
// and loses the cap. With a choice of true it stays open at the end and grows to its full text
// height.
ReasoningDisclosure::Display ReasoningDisclosure::derive(const Fields& fields,
                                                         std::optional<bool> manualExpanded) {
    Display d;
    d.expanded = manualExpanded.value_or(fields.isStreaming);
    d.title = fields.isStreaming ? tr("Thinking\u2026") : tr("Thought for a moment");
    d.titleBold = fields.isStreaming;
    d.chevron = d.expanded ? QStringLiteral("chevron.up") : QStringLiteral("chevron.down");
    d.accessibleName = fields.isStreaming ? tr("Thinking. Click to collapse.")
                                          : tr("Thought for a moment. Click to expand.");
    if (fields.isStreaming)
        d.maxTextHeight = 140;
    d.shownText = fields.text.isEmpty() ? QStringLiteral(" ") : fields.text;
    return d;
}

ReasoningDisclosure::ReasoningDisclosure(Fields fields, QWidget* parent)
    : QWidget(parent)
    , m_fields(std::move(fields))
    , m_header(new HeaderButton(this))
    , m_icon(new Symbol(QStringLiteral("brain"), 11, PulseColor::PulseInkMute, m_header))
    , m_title(new QLabel(m_header))
    , m_chevron(new Symbol(QStringLiteral("chevron.down"), 10, PulseColor::PulseInkQuiet, m_header))
    , m_area(new QScrollArea(this))
    , m_text(new QLabel(m_area)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 8, 12, 8);
    column->setSpacing(8);

    m_header->setCursor(Qt::PointingHandCursor);
    m_header->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(m_header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(m_icon);
    row->addWidget(m_title);
    row->addStretch(1);
    row->addWidget(m_chevron);
    m_header->setFixedHeight(18);
    connect(m_header, &QAbstractButton::clicked, this, &ReasoningDisclosure::toggle);
    column->addWidget(m_header);

    m_text->setWordWrap(true);
    m_text->setTextFormat(Qt::PlainText);
    m_text->setFont(PulseFont::regular14());
    m_text->setContentsMargins(8, 8, 8, 8);
    m_text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_area->setWidget(m_text);
    // QScrollArea::setWidget switches the widget's background fill on, so this has to come after
    // it.
    m_text->setAutoFillBackground(false); // the disclosure's own fill shows through
    // The label follows the viewport's width, so its text wraps there instead of running off to
    // the side, where no scroll bar would reach it.
    m_area->setWidgetResizable(true);
    m_area->setFrameShape(QFrame::NoFrame);
    m_area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_area->setAutoFillBackground(false);
    m_area->viewport()->setAutoFillBackground(false);
    column->addWidget(m_area);

    // The two text labels store their colours in a palette and must be tinted again. The symbols
    // and the card look theirs up while painting, so a repaint is enough.
    const auto recolor = [this] {
        tint(m_title, PulseColor::PulseInkMute);
        m_icon->update();
        m_chevron->update();
        tint(m_text, PulseColor::PulseInkSoft);
        update();
    };
    Appearance::current().followColorScheme(this, recolor);
    recolor();
    refresh(false);
}

void ReasoningDisclosure::setFields(Fields fields) {
    // Compared before the move, which overwrites the old text. When just the streaming flag
    // changes, the card updates without scrolling.
    const bool textChanged = fields.text != m_fields.text;
    m_fields = std::move(fields);
    refresh(textChanged);
}

void ReasoningDisclosure::toggle() {
    // Negates what is on screen, not the stored choice, so the first tap works too: on a streaming
    // card without a choice it stores false and folds it.
    m_manualExpanded = !display().expanded;
    refresh(false);
}

// Safe to repeat with unchanged state, and callers rely on that. It sets the area's height itself
// because the right value depends on the text, the width and the cap together.
void ReasoningDisclosure::refresh(bool textChanged) {
    const Display d = display();
    m_title->setText(d.title);
    m_title->setFont(monospaced(12, d.titleBold ? QFont::Bold : QFont::Normal));
    // The header declares the member as a plain QLabel since Symbol is known in this file alone.
    // The cast holds as long as the constructor creates a Symbol here.
    static_cast<Symbol*>(m_chevron)->setName(d.chevron);
    m_header->setAccessibleName(d.accessibleName);
    m_text->setText(d.shownText);
    m_area->setVisible(d.expanded);
    // Without a cap the area is as tall as its text, measured at the width
    // the area has inside the card's padding (its viewport may not be laid
    // out yet).
    const int full = m_text->heightForWidth(std::max(1, width() - 24));
    // The 24 px are the column's left and right margins of 12, so a card 324 wide measures its
    // text at 300; the lower limit of 1 covers a card that has no width yet. If no height for that
    // width is given, the label's size hint steps in.
    const int textHeight = full > 0 ? full : m_text->sizeHint().height();
    // While streaming, a text of 200 px gets an area of 140 and scrolls, and one of 60 gets 60.
    // Without the cap the area takes the full 200.
    m_area->setFixedHeight(d.maxTextHeight ? std::min(*d.maxTextHeight, textHeight) : textHeight);
    if (textChanged && d.expanded && m_fields.isStreaming) {
        // The newest lines come into view.
        QScrollBar* bar = m_area->verticalScrollBar();
        if (Appearance::current().reduceMotion()) {
            bar->setValue(bar->maximum());
        } else {
            if (!m_follow) {
                m_follow = new QVariantAnimation(this);
                m_follow->setDuration(120);
                m_follow->setEasingCurve(QEasingCurve::OutCubic);
                connect(m_follow, &QVariantAnimation::valueChanged, this,
                        [this](const QVariant& v) {
                            m_area->verticalScrollBar()->setValue(v.toInt());
                        });
            }
            m_text->adjustSize();
            // Each new piece of text restarts the scroll from where the bar stands, so a run cut
            // short goes on without a jump. The target is the part that does not fit: 200 px of
            // text in an area of 140 ends at 60, and a text that fits ends at 0.
            m_follow->stop();
            m_follow->setStartValue(bar->value());
            m_follow->setEndValue(std::max(0, textHeight - m_area->height()));
            m_follow->start();
        }
    }
    // The fixed height of the area may have changed, so the parent's layout is told to ask for the
    // card's size again.
    updateGeometry();
}

void ReasoningDisclosure::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Wrapping depends on the width alone. Height changes are mostly the result of refresh itself,
    // and answering them would run it again for nothing.
    if (event->size().width() != event->oldSize().width())
        refresh(false);
}

void ReasoningDisclosure::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // Half a pixel of inset puts the 1 px outline on whole pixels and inside the widget.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
    QColor fill = PulsePalette::color(PulseColor::PulseSurface2);
    fill.setAlphaF(0.6);
    painter.fillPath(shape, fill);
    painter.setPen(QPen(PulsePalette::color(PulseColor::PulseLineSoft), 1));
    painter.drawPath(shape);
}
