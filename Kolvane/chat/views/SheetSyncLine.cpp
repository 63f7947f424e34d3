/*
 * Shows the state held by a model as an icon and a text, either as a quiet line or as a tinted
 * banner. A change in the model and a change of colour scheme both lead to refresh, which reads
 * display() again and sets margins, font, colours and visibility in one pass. The child widgets
 * are reused between the two looks, so refresh must set each property for both. paintEvent adds
 * only the banner's shape.
 */
#include "chat/views/SheetSyncLine.h"

#include "ui/Appearance.h"
#include "ui/PulseFont.h"
#include "ui/PulsePalette.h"
#include "ui/TemplateImage.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

namespace {

// The symbol in front of the text: the sync arrows or the warning triangle.
class SyncSymbol : public QWidget {
public:
    explicit SyncSymbol(QWidget* parent)
        : QWidget(parent) {
        setFixedSize(16, 16);
    }
    void setAttention(bool attention) {
        m_attention = attention;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (m_attention) {
            TemplateImage::paintSymbol(painter, QStringLiteral("exclamationmark.triangle.fill"),
                                       QRectF(rect()).center(), 12,
                                       PulsePalette::color(PulseColor::PulseWarn));
            return;
        }
        // Two arrows chasing each other round a circle.
        const QColor ink = PulsePalette::color(PulseColor::PulseInkMute);
        painter.setPen(QPen(ink, 1.6, Qt::SolidLine, Qt::RoundCap));
        // The inset leaves a ring 9 pixels wide, radius 4.5; the arrowheads reach 2.5 further, to
        // 7 of the 8 pixels from centre to edge.
        const QRectF ring = QRectF(rect()).adjusted(3.5, 3.5, -3.5, -3.5);
        // Qt counts arc angles in sixteenths of a degree, counterclockwise from three o'clock. The
        // arcs cover 20 to 160 and 200 to 340 degrees, which leaves a gap at each side for an
        // arrowhead.
        painter.drawArc(ring, 20 * 16, 140 * 16);
        painter.drawArc(ring, 200 * 16, 140 * 16);
        painter.setPen(Qt::NoPen);
        painter.setBrush(ink);
        const QPointF c = ring.center();
        const qreal r = ring.width() / 2;
        // The left head points down and the right one up, so both arrows run counterclockwise.
        painter.drawPolygon(
            QPolygonF({c + QPointF(-r - 2.5, -1), c + QPointF(-r + 2.5, -1), c + QPointF(-r, 2)}));
        painter.drawPolygon(
            QPolygonF({c + QPointF(r - 2.5, 1), c + QPointF(r + 2.5, 1), c + QPointF(r, -2)}));
    }

private:
    bool m_attention = false;
};

} // namespace

SheetSyncLine::SheetSyncLine(SheetSyncLineModel& model, QWidget* parent)
    : QWidget(parent)
    , m_model(&model) {
    setObjectName(QStringLiteral("SheetSyncLine"));
    auto* row = new QHBoxLayout(this);
    m_icon = new SyncSymbol(this);
    m_text = new QLabel(this);
    // Plain text stops QLabel from detecting markup in the model's text and rendering it.
    m_text->setTextFormat(Qt::PlainText);
    row->addWidget(m_icon, 0, Qt::AlignTop);
    row->addWidget(m_text, 1);
    connect(&model, &SheetSyncLineModel::displayChanged, this, &SheetSyncLine::refresh);
    // The text colour is stored in the label's palette, so a new scheme needs a full refresh and
    // not just a repaint.
    Appearance::current().followColorScheme(this, [this] { refresh(); });
    refresh();
}

const SheetSyncLine::Display& SheetSyncLine::display() const {
    // The function returns a reference, so the fallback must outlive the call. It is used once the
    // QPointer has turned null.
    static const Display nothing;
    return m_model ? m_model->display() : nothing;
}

void SheetSyncLine::refresh() {
    const Display& display = this->display();
    const bool attention = display.kind == Display::Kind::attention;
    auto* row = static_cast<QHBoxLayout*>(layout());
    // Inset 12 left and right, 8 below; the banner adds 12 inside its shape.
    row->setContentsMargins(attention ? 24 : 12, attention ? 12 : 0, attention ? 24 : 12,
                            attention ? 20 : 8);
    row->setSpacing(attention ? 8 : 4);
    static_cast<SyncSymbol*>(m_icon)->setAttention(attention);
    m_text->setText(display.text);
    m_text->setWordWrap(attention);
    // The font is built anew each time, so the quiet line's letter spacing does not carry over
    // into the banner.
    QFont font = attention ? PulseFont::makeSystem(14, QFont::Normal)
                           : PulseFont::makeSystem(11, QFont::Bold);
    if (!attention)
        font.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    m_text->setFont(font);
    QPalette colours = m_text->palette();
    colours.setColor(
        QPalette::WindowText,
        PulsePalette::color(attention ? PulseColor::PulseInk : PulseColor::PulseInkMute));
    m_text->setPalette(colours);
    setAccessibleName(display.text);
    setVisible(display.kind != Display::Kind::none);
    update();
}

void SheetSyncLine::paintEvent(QPaintEvent*) {
    if (display().kind != Display::Kind::attention)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // Matches the outer insets set in refresh: a 300 by 60 widget gets a 276 by 52 shape.
    shape.addRoundedRect(QRectF(rect()).adjusted(12, 0, -12, -8), 8, 8);
    QColor fill = PulsePalette::color(PulseColor::PulseWarn);
    fill.setAlphaF(0.14);
    painter.fillPath(shape, fill);
}
