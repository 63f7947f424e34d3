#pragma once

#include <QWidget>

class QLabel;
class QStackedLayout;
class WeightMiniTrendModel;
class WeightTrendChart;

// The compact 30-day weight card: "WEIGHT TREND", the latest weight, the
// week's change and a small chart; with fewer than two days of weigh-ins, a
// one-line empty state. The filled card is one button that emits `opened`,
// offered (with its chevron) only when something is connected to it.
class WeightMiniTrendCard : public QWidget {
    Q_OBJECT

public:
    explicit WeightMiniTrendCard(WeightMiniTrendModel* model, QWidget* parent = nullptr);

    bool showsTrend() const;

signals:
    void opened();

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void sync();
    void applyColours();

    WeightMiniTrendModel* m_model;
    QStackedLayout* m_faces;
    QWidget* m_filled;
    QWidget* m_empty;
    QLabel* m_eyebrow;
    QLabel* m_latest;
    QLabel* m_change;
    QLabel* m_chevron;
    bool m_opens = false; // someone listens to `opened`
    QLabel* m_emptyText;
    WeightTrendChart* m_chart;
};
