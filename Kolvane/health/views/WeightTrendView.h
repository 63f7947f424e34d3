#pragma once

#include <QList>
#include <QWidget>

class QLabel;
class QPushButton;
class WeightHistoryListView;
class WeightSourceBadge;
class WeightTrendChart;
class WeightTrendModel;

// The full weight trend: "Weight Trend" with a close button when it is
// presented on its own, the range's average and change, the date span, the
// latest weigh-in's source, the chart with its legend (a tap on a point opens
// that day below) and the 1W / 1M / 3M pills, above the day-by-day history.
class WeightTrendView : public QWidget {
    Q_OBJECT

public:
    // `closable`: shows the close button, which emits closeRequested.
    WeightTrendView(WeightTrendModel* model, bool closable, QWidget* parent = nullptr);

    WeightTrendModel* model() const { return m_model; }
    WeightHistoryListView* history() const { return m_history; }
    WeightTrendChart* chart() const { return m_chart; }
    QPushButton* rangePill(int index) const { return m_pills.value(index); }
    QWidget* closeButton() const { return m_close; }

signals:
    void closeRequested();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void sync();
    void applyColours();

    WeightTrendModel* m_model;
    QWidget* m_close = nullptr;
    QLabel* m_title;
    QLabel* m_averageCaption;
    QLabel* m_average;
    QLabel* m_averageUnit;
    QLabel* m_differenceCaption;
    QLabel* m_difference;
    QLabel* m_differenceUnit;
    QLabel* m_span;
    QWidget* m_latestRow;
    QLabel* m_latestCaption;
    WeightSourceBadge* m_latestBadge;
    QWidget* m_chartBlock;
    WeightTrendChart* m_chart;
    QWidget* m_legend;
    QLabel* m_legendScale;
    QLabel* m_legendTrend;
    QLabel* m_hint;
    QLabel* m_empty;
    QList<QPushButton*> m_pills;
    WeightHistoryListView* m_history;
};
