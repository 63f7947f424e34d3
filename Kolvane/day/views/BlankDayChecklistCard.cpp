/*
 * Builds the card in two stages: derive() turns the list of gaps into a header, row descriptions
 * and a divider count, and the constructor makes the matching widgets in the same order. The rows
 * are buttons that draw themselves, and the card turns a click on one into gapTapped() with that
 * row's gap. Rows, lines and the card's frame look up their colours while painting, so a repaint
 * is enough to take up a changed scheme. The content is set once; a different list of gaps needs a
 * new card.
 */
#include "day/views/BlankDayChecklistCard.h"

#include "day/views/SlotRowButtonStyle.h"
#include "ui/Appearance.h"
#include "ui/PulseEyebrow.h"
#include "ui/PulseFont.h"
#include "ui/PulseLabel.h"
#include "ui/TemplateImage.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

// One gap: its symbol on a soft disc, its label, the row's press wash.
class ChecklistRow : public QAbstractButton {
public:
    ChecklistRow(BlankDayChecklistCard::Row row, QWidget* parent)
        : QAbstractButton(parent)
        , m_row(std::move(row)) {
        setObjectName(toString(m_row.gap));
        setText(m_row.label);
        setAccessibleName(m_row.label);
        // Goes through the card's tr() because this class has no Q_OBJECT: a plain tr() would be
        // the one inherited from QAbstractButton and would look the text up in that class's
        // context.
        setAccessibleDescription(
            BlankDayChecklistCard::tr("Prefills the message box so you can send it"));
        setMinimumHeight(44);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_Hover);
    }
    QSize sizeHint() const override { return {280, 44}; }
    QSize minimumSizeHint() const override { return {80, 44}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        SlotRowButtonStyle::paintBackground(painter, *this);
        const qreal mid = height() / 2.0;
        const QRectF disc(0, mid - 14, 28, 28);
        painter.setPen(Qt::NoPen);
        painter.setBrush(PulsePalette::color(PulseColor::PulseSurface2));
        painter.drawEllipse(disc);
        TemplateImage::paint(painter, QStringLiteral(":/icons/%1.svg").arg(m_row.symbol),
                             disc.adjusted(7, 7, -7, -7), m_row.symbolColor.resolve());
        const QFont font = PulseFont::regular17();
        painter.setFont(font);
        painter.setPen(m_row.labelColor.resolve());
        // The text starts 12 after the disc and stops 8 short of the edge, which gives 232 in a
        // row 280 wide. Below a width of 48 the sum turns negative, hence the floor of 0.
        const QRectF text(disc.right() + 12, 0, std::max(0.0, width() - disc.right() - 12 - 8),
                          height());
        painter.drawText(text, Qt::AlignVCenter | Qt::AlignLeft,
                         QFontMetricsF(font).elidedText(m_row.label, Qt::ElideRight, text.width()));
    }

private:
    BlankDayChecklistCard::Row m_row;
};

} // namespace

HairLine::HairLine(PulseColor color, QWidget* parent)
    : QWidget(parent)
    , m_color(color) {
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void HairLine::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), PulsePalette::color(m_color));
}

BlankDayChecklistCard::Display BlankDayChecklistCard::derive(const QList<DayGap>& gaps,
                                                             bool isFutureDay) {
    Display display;
    display.header = isFutureDay ? tr("PLAN AHEAD") : tr("START YOUR DAY");
    // Rows keep the order of the gaps, and a gap listed twice gives two rows.
    for (DayGap gap : gaps) {
        const bool soft = gap == DayGap::training;
        display.rows.append({gap, DayGaps::iconName(gap), DayGaps::chipLabel(gap),
                             soft ? PulseColor::PulseInkSoft : PulseColor::PulseBlue,
                             soft ? PulseColor::PulseInkSoft : PulseColor::PulseInk});
    }
    // Lines go between rows, so four rows have three; the floor keeps an empty list at 0 instead
    // of -1.
    display.dividers = std::max<int>(0, int(display.rows.size()) - 1);
    return display;
}

BlankDayChecklistCard::BlankDayChecklistCard(QList<DayGap> gaps, bool isFutureDay, QWidget* parent)
    : QWidget(parent)
    , m_display(derive(gaps, isFutureDay)) {
    setObjectName(QStringLiteral("BlankDayChecklistCard"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 8, 12, 8);
    layout->setSpacing(0);
    auto* header = PulseEyebrow{PulseColor::PulseBlue}.label(m_display.header, this);
    header->setObjectName(QStringLiteral("ChecklistHeader"));
    layout->addWidget(header);
    layout->addSpacing(8);
    for (qsizetype i = 0; i < m_display.rows.size(); ++i) {
        const Row& row = m_display.rows[i];
        auto* button = new ChecklistRow(row, this);
        // The click handler outlives this pass of the loop, so it captures a copy of the gap and
        // not the reference to the row.
        const DayGap gap = row.gap;
        connect(button, &QAbstractButton::clicked, this, [this, gap] { emit gapTapped(gap); });
        layout->addWidget(button);
        m_rows.append(button);
        // No line follows the last row, which keeps the number of lines equal to
        // m_display.dividers.
        if (i + 1 < m_display.rows.size()) {
            auto* divider = new HairLine(PulseColor::PulseLine, this);
            divider->setObjectName(QStringLiteral("ChecklistDivider"));
            layout->addWidget(divider);
        }
    }
    Appearance::current().followColorScheme(this);
}

void BlankDayChecklistCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // The border pen is 1 wide and centred on the path. Half a unit of inset lets its whole width
    // fall inside the widget; on the very edge, the outer half would be clipped.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    painter.fillPath(path, PulsePalette::color(PulseColor::PulseBg));
    painter.setPen(QPen(PulsePalette::color(PulseColor::PulseLine), 1));
    painter.drawPath(path);
}
