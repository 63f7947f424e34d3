/*
 * Draws a week of rows as vertical bars on tracks, with the weekday under each. The chart keeps
 * its fields and one child widget per row; setFields() deletes the old columns and builds new
 * ones, and the constructor goes the same way. A column holds its own copy of the row and paints
 * from it, taking the bar's height and tone from WeekBarColumn, so new data reaches the screen
 * only through setFields().
 */
#include "day/views/WeekBarChart.h"

#include "day/WeekViewModel.h"
#include "ui/Appearance.h"
#include "ui/PulseFont.h"
#include "ui/PulsePalette.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

namespace {

// The column's fixed height, the label's position and the chart's minimum height all add this gap,
// so they stay in step when it changes.
constexpr int labelGap = 8;

QFont captionFont() {
    QFont font = PulseFont::monoBold9();
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.9);
    return font;
}

class WeekBarColumnView : public QWidget {
public:
    WeekBarColumnView(WeekDayRow row, bool isToday, double maxHeight, double ceiling,
                      QWidget* parent)
        : QWidget(parent)
        , m_row(std::move(row))
        , m_isToday(isToday)
        , m_maxHeight(maxHeight)
        , m_ceiling(ceiling) {
        setObjectName(QStringLiteral("WeekBarColumn"));
        setAccessibleName(WeekBarColumn::accessibilityLabel(m_row));
        setFixedHeight(int(std::ceil(m_maxHeight)) + labelGap +
                       QFontMetrics(captionFont()).height());
        setMinimumWidth(8);
        // Ignored drops the size hint, so the equal stretch given in setFields() decides the
        // width, down to the minimum of 8.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF track(0, 0, width(), m_maxHeight);
        const auto rounded = [](const QRectF& rect) {
            QPainterPath path;
            path.addRoundedRect(rect, 4, 4);
            return path;
        };
        painter.fillPath(rounded(track), PulsePalette::color(PulseColor::PulseSurface2));
        const double bar = WeekBarColumn::barHeight(m_row, m_maxHeight, m_ceiling);
        if (bar > 0) {
            QColor color;
            switch (WeekBarColumn::tone(m_row)) {
            case WeekBarColumn::Tone::unsettled:
                color = ThemedColor(PulseColor::PulseInkMute, 0.6).resolve();
                break;
            case WeekBarColumn::Tone::over:
                color = PulsePalette::color(PulseColor::PulseWarn);
                break;
            case WeekBarColumn::Tone::onTrack:
                color = PulsePalette::color(PulseColor::PulseGood);
                break;
            }
            // The y axis grows downward, so the bar starts at maxHeight - bar to stand on the
            // track's bottom: with 120 and a bar of 30 it covers 90 to 120.
            painter.fillPath(rounded(QRectF(0, m_maxHeight - bar, width(), bar)), color);
        }
        if (m_isToday) {
            // The 1.5 wide pen is centred on the path, so an inset of half of it, 0.75, keeps the
            // outline within the track.
            painter.setPen(QPen(PulsePalette::color(PulseColor::PulseBlue), 1.5));
            painter.drawPath(rounded(track.adjusted(0.75, 0.75, -0.75, -0.75)));
        }
        painter.setFont(captionFont());
        painter.setPen(
            PulsePalette::color(m_isToday ? PulseColor::PulseBlue : PulseColor::PulseInkMute));
        painter.drawText(
            QRectF(0, m_maxHeight + labelGap, width(), height() - m_maxHeight - labelGap),
            Qt::AlignHCenter | Qt::AlignTop, m_row.weekdayLabel);
    }

private:
    WeekDayRow m_row;
    bool m_isToday;
    double m_maxHeight;
    double m_ceiling;
};

} // namespace

WeekBarChart::WeekBarChart(Fields fields, QWidget* parent)
    : QWidget(parent)
    , m_layout(new QHBoxLayout(this)) {
    setObjectName(QStringLiteral("WeekBarChart"));
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(8);
    m_layout->setAlignment(Qt::AlignBottom);
    Appearance::current().followColorScheme(this);
    setFields(std::move(fields));
}

void WeekBarChart::setFields(Fields fields) {
    m_fields = std::move(fields);
    // Deleting a child widget also takes it out of the layout, so only the list is left to clear.
    // Pointers got earlier from columns() are dead after this.
    for (QWidget* column : std::as_const(m_columns))
        delete column;
    m_columns.clear();
    for (const WeekDayRow& row : std::as_const(m_fields.rows)) {
        auto* column = new WeekBarColumnView(row, row.date == m_fields.today, m_fields.maxHeight,
                                             m_fields.scaleCeiling, this);
        m_layout->addWidget(column, 1);
        m_columns.append(column);
    }
    setMinimumHeight(int(std::ceil(m_fields.maxHeight)) + labelGap +
                     QFontMetrics(captionFont()).height());
    update();
}
