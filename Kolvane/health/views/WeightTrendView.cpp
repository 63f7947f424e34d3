/*
 * Lays out the weight trend screen: a title bar over a history list whose header holds the
 * figures, the chart and the range pills. The model keeps the state; sync() copies it into the
 * widgets, once at the end of the constructor and again whenever the model signals a change. User
 * input goes the other way: a pill sets the model's range, and a chart click asks the model for a
 * row, which the history then centres. Colours are handled apart in applyColours(), so that a new
 * scheme needs no new data.
 */
#include "health/views/WeightTrendView.h"

#include "health/WeightTrendModel.h"
#include "health/views/WeightHistoryListView.h"
#include "health/views/WeightSourceBadge.h"
#include "health/views/WeightTrendChart.h"
#include "platform/Haptics.h"
#include "ui/Appearance.h"
#include "ui/CloseCircleButton.h"
#include "ui/PulseEyebrow.h"
#include "ui/PulseFont.h"
#include "ui/PulseLabel.h"
#include "ui/PulsePalette.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Shared by the chart and the note that replaces it when there is nothing to draw.
constexpr int kChartHeight = 220;

// The chart's key: "Scale Weight" (dot and bar) and "Trend Weight" (bar) on
// one capsule.
class TrendLegend : public QWidget {
public:
    explicit TrendLegend(QWidget* parent = nullptr)
        : QWidget(parent) {
        setObjectName(QStringLiteral("WeightTrendLegend"));
        // Fixed both ways, so the layout keeps the capsule at its sizeHint() instead of stretching
        // it over the chart's width.
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override {
        // Adds up the same steps that paintEvent() walks with x, in the same font: 40 before the
        // first text, 36 between the two texts and 12 after the second. With texts 70 and 76 wide
        // that is 88 + 146 = 234. A change to one method needs the same change in the other.
        const QFontMetricsF metrics(PulseFont::monoBold10());
        const qreal width = 12 + 6 + 2 + 14 + 6 + metrics.horizontalAdvance(scaleText()) + 16 + 14 +
                            6 + metrics.horizontalAdvance(trendText()) + 12;
        return QSize(int(std::ceil(width)), 24);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath capsule;
        capsule.addRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
        painter.fillPath(capsule, PulsePalette::color(PulseColor::PulseSurface));
        const QColor soft = PulsePalette::color(PulseColor::PulseBlueSoft);
        const QColor blue = PulsePalette::color(PulseColor::PulseBlue);
        // At the hinted height of 24 the middle is 12, so the dot runs from 9 to 15 and the bars
        // from 11 to 13.
        const qreal mid = height() / 2.0;
        qreal x = 12;
        painter.setPen(Qt::NoPen);
        painter.setBrush(soft);
        painter.drawEllipse(QRectF(x, mid - 3, 6, 6));
        // 6 for the dot and a gap of 2; the later steps of 20 are a bar of 14 and a gap of 6.
        x += 8;
        painter.fillRect(QRectF(x, mid - 1, 14, 2), soft);
        x += 20;
        painter.setFont(PulseFont::monoBold10());
        painter.setPen(PulsePalette::color(PulseColor::PulseInkSoft));
        const QFontMetricsF metrics(painter.font());
        // The extra pixel of width keeps rounding from clipping the last letter.
        painter.drawText(QRectF(x, 0, metrics.horizontalAdvance(scaleText()) + 1, height()),
                         Qt::AlignVCenter | Qt::AlignLeft, scaleText());
        x += metrics.horizontalAdvance(scaleText()) + 16;
        painter.fillRect(QRectF(x, mid - 1, 14, 2), blue);
        x += 20;
        painter.drawText(QRectF(x, 0, metrics.horizontalAdvance(trendText()) + 1, height()),
                         Qt::AlignVCenter | Qt::AlignLeft, trendText());
    }

private:
    // Measuring and painting both take their texts from these two functions, so a longer
    // translation widens the capsule too.
    static QString scaleText() { return TrendLegend::tr("Scale Weight"); }
    static QString trendText() { return TrendLegend::tr("Trend Weight"); }
    // Without Q_OBJECT the class would inherit QWidget's tr() and look its texts up in the wrong
    // context; this gives it a context of its own.
    Q_DECLARE_TR_FUNCTIONS(TrendLegend)
};

} // namespace

WeightTrendView::WeightTrendView(WeightTrendModel* model, bool closable, QWidget* parent)
    : QWidget(parent)
    , m_model(model) {
    setObjectName(QStringLiteral("WeightTrendView"));
    // Takes over a model that has no parent. One with a parent stays with its owner and has to
    // outlive the view.
    if (!model->parent())
        model->setParent(this);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    // The bar: the close button (when presented on its own) and the title.
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(12, 10, 12, 6);
    // When not closable, m_close stays null, and closeButton() returns that.
    if (closable) {
        auto* close = new CloseCircleButton({32, false}, this);
        connect(close, &CloseCircleButton::clicked, this, &WeightTrendView::closeRequested);
        m_close = close;
        m_close->setObjectName(QStringLiteral("WeightTrendClose"));
        bar->addWidget(m_close);
    }
    m_title = PulseLabel::label(tr("Weight Trend"), PulseFont::makeSystem(15, PulseFont::semibold),
                                PulseColor::PulseInk, this);
    m_title->setAlignment(Qt::AlignCenter);
    bar->addWidget(m_title, 1);
    // A blank on the right to balance the close button's 32 on the left, so that the title stays
    // about centred in the bar.
    if (closable)
        bar->addSpacing(32);
    root->addLayout(bar);

    // The header above the history.
    auto* header = new QWidget;
    header->setObjectName(QStringLiteral("WeightTrendHeader"));
    auto* column = new QVBoxLayout(header);
    column->setContentsMargins(16, 8, 16, 4);
    column->setSpacing(14);

    auto* summary = new QVBoxLayout;
    summary->setSpacing(8);
    auto* figures = new QHBoxLayout;
    figures->setSpacing(28);
    // Builds one caption over a value with its unit. The label pointers are taken by reference
    // because the members are still unset here and the call fills them in; the value stays empty
    // until sync().
    const auto figure = [&](const QString& caption, QLabel*& captionLabel, QLabel*& value,
                            QLabel*& unit) {
        auto* box = new QVBoxLayout;
        box->setSpacing(2);
        captionLabel =
            PulseLabel::label(caption, PulseEyebrow::font(), PulseColor::PulseInkMute, header);
        box->addWidget(captionLabel);
        auto* line = new QHBoxLayout;
        line->setSpacing(4);
        value =
            PulseLabel::label(QString(), PulseFont::digitsHeavy30(), PulseColor::PulseInk, header);
        unit = PulseLabel::label(QStringLiteral("kg"), PulseFont::makeSystem(14, QFont::DemiBold),
                                 PulseColor::PulseInkSoft, header);
        line->addWidget(value, 0, Qt::AlignBaseline);
        line->addWidget(unit, 0, Qt::AlignBaseline);
        line->addStretch(1);
        box->addLayout(line);
        figures->addLayout(box);
    };
    figure(tr("AVERAGE"), m_averageCaption, m_average, m_averageUnit);
    figure(tr("DIFFERENCE"), m_differenceCaption, m_difference, m_differenceUnit);
    m_average->setObjectName(QStringLiteral("WeightTrendAverage"));
    m_difference->setObjectName(QStringLiteral("WeightTrendDifference"));
    figures->addStretch(1);
    summary->addLayout(figures);
    m_span = PulseLabel::label(QString(), PulseFont::makeSystem(13, QFont::Normal),
                               PulseColor::PulseInkMute, header);
    m_span->setObjectName(QStringLiteral("WeightTrendSpan"));
    summary->addWidget(m_span);
    m_latestRow = new QWidget(header);
    auto* latest = new QHBoxLayout(m_latestRow);
    latest->setContentsMargins(0, 0, 0, 0);
    latest->setSpacing(8);
    m_latestCaption = PulseLabel::label(tr("LATEST"), PulseEyebrow::font(),
                                        PulseColor::PulseInkMute, m_latestRow);
    m_latestBadge = new WeightSourceBadge(std::nullopt, false, m_latestRow);
    latest->addWidget(m_latestCaption);
    latest->addWidget(m_latestBadge);
    latest->addStretch(1);
    summary->addWidget(m_latestRow);
    column->addLayout(summary);

    m_chartBlock = new QWidget(header);
    auto* chartColumn = new QVBoxLayout(m_chartBlock);
    chartColumn->setContentsMargins(0, 0, 0, 0);
    chartColumn->setSpacing(8);
    m_chart = new WeightTrendChart(false, m_chartBlock);
    m_chart->setFixedHeight(kChartHeight);
    WeightTrendModel* trend = m_model;
    m_chart->setSelectable(true);
    // The model turns the clicked day into a row of the history, and the list scrolls to it.
    // m_history is made further down, which works because the lambda reads it only when a click
    // arrives.
    connect(m_chart, &WeightTrendChart::dateSelected, this, [this, trend](const QDateTime& day) {
        m_history->centreOnRow(trend->selectDate(day));
    });
    chartColumn->addWidget(m_chart);
    m_legend = new TrendLegend(m_chartBlock);
    chartColumn->addWidget(m_legend, 0, Qt::AlignHCenter);
    m_hint = PulseLabel::label(tr("Click a point to jump to that day below"),
                               PulseFont::makeSystem(12, QFont::Normal), PulseColor::PulseInkQuiet,
                               m_chartBlock);
    m_hint->setAlignment(Qt::AlignCenter);
    chartColumn->addWidget(m_hint);
    column->addWidget(m_chartBlock);
    m_empty = PulseLabel::label(tr("Log your weight to see your trend"), PulseFont::regular14(),
                                PulseColor::PulseInkMute, header);
    m_empty->setObjectName(QStringLiteral("WeightTrendEmpty"));
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setFixedHeight(kChartHeight);
    column->addWidget(m_empty);
    m_legendScale = nullptr;
    m_legendTrend = nullptr;

    auto* pills = new QHBoxLayout;
    pills->setSpacing(8);
    // The order here fixes each pill's index, for rangePill() and for the matching list in sync().
    // A new range has to go into both lists at the same place, or sync() would index past its own.
    const QList<std::pair<WeightRange, std::pair<QString, QString>>> ranges{
        {WeightRange::week, {tr("1W"), tr("1 week range")}},
        {WeightRange::month, {tr("1M"), tr("1 month range")}},
        {WeightRange::threeMonths, {tr("3M"), tr("3 month range")}}};
    for (const auto& [range, labels] : ranges) {
        auto* pill = new QPushButton(labels.first, header);
        pill->setObjectName(QStringLiteral("WeightRangePill"));
        pill->setAccessibleName(labels.second);
        pill->setCheckable(true);
        pill->setCursor(Qt::PointingHandCursor);
        pill->setFont(PulseFont::makeSystem(13, QFont::Bold));
        pill->setFixedHeight(30);
        pill->setMinimumWidth(52);
        // A copy for the click handler, which outlives the local list that `range` refers to.
        const WeightRange pillRange = range;
        // A checkable button toggles itself before this runs, so a click on the active pill has
        // just unchecked it. The direct sync() sets the checks from the model again, whether or
        // not setRange() signals a change: clicking 1M during the month range leaves 1M checked.
        connect(pill, &QPushButton::clicked, this, [this, pillRange] {
            Haptics::selectionChanged();
            m_model->setRange(pillRange);
            sync();
        });
        pills->addWidget(pill);
        m_pills.append(pill);
    }
    pills->addStretch(1);
    column->addLayout(pills);

    // Comes last because it takes the finished header. Its stretch of 1 gives it all the height
    // below the bar.
    m_history = new WeightHistoryListView(m_model->list(), header, this);
    root->addWidget(m_history, 1);

    connect(m_model, &WeightTrendModel::changed, this, &WeightTrendView::sync);
    applyColours();
    Appearance::current().followColorScheme(this, [this] { applyColours(); });
    sync();
}

// Safe to repeat at any time: it only reads the model and overwrites what the widgets show.
void WeightTrendView::sync() {
    m_average->setText(m_model->averageText());
    m_difference->setText(m_model->differenceText());
    const QString span = m_model->dateSpanText();
    m_span->setText(span);
    m_span->setVisible(!span.isEmpty());
    const auto source = m_model->latestSource();
    m_latestBadge->setSource(source);
    // Without a known source the caption goes along with the badge, so "LATEST" never stands
    // alone.
    m_latestRow->setVisible(source.has_value());
    const bool chart = m_model->hasChart();
    // Exactly one of the two shows. The block takes the legend and the click hint with it, since
    // neither means anything without a chart.
    m_chartBlock->setVisible(chart);
    m_empty->setVisible(!chart);
    // Passed on even while the block is hidden, so the chart has its points and time window before
    // it first shows.
    m_chart->setPoints(m_model->points(), m_model->range(), m_model->windowEnd());
    // Runs parallel to m_pills: with the month range, only index 1 compares equal, so 1M is
    // checked and the other two are cleared.
    const QList<WeightRange> order{WeightRange::week, WeightRange::month, WeightRange::threeMonths};
    for (int i = 0; i < m_pills.size(); ++i) {
        m_pills[i]->setChecked(order[i] == m_model->range());
        m_pills[i]->setAccessibleDescription(m_pills[i]->isChecked() ? tr("Selected") : QString());
    }
    applyColours();
}

void WeightTrendView::applyColours() {
    const QString ink0 = PulsePalette::color(PulseColor::PulseInk).name();
    const QString bg = PulsePalette::color(PulseColor::PulseBg).name();
    const QString line = PulsePalette::color(PulseColor::PulseLine).name();
    const QString mute = PulsePalette::color(PulseColor::PulseInkMute).name();
    for (QPushButton* pill : std::as_const(m_pills)) {
        // The checked pill swaps its colours: ink as the fill, the page background as the text.
        // The radius of 15 is half the pill's fixed height of 30, which makes the ends round;
        // change them together.
        pill->setStyleSheet(
            QStringLiteral("QPushButton { border: 1px solid %1; border-radius: 15px; "
                           "background: transparent; color: %2; padding: 0 14px; }"
                           "QPushButton:checked { border: none; background: %3; color: %4; }")
                .arg(line, mute, ink0, bg));
    }
    // The sheet's own background is looked up in paintEvent(), so a repaint is enough to bring it
    // to the new scheme.
    update();
}

void WeightTrendView::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), PulsePalette::color(PulseColor::PulseSheet));
}
