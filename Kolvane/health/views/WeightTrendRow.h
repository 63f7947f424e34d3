#pragma once

#include <QAbstractButton>

class QLabel;
class WeightSourceBadge;
class WeightTrendRowModel;

// One line of the shown day's weight: "Latest", the lowest weight of the
// latest day, its change over about a week, the compact source badge and a
// chevron; a click emits `opened`. Without weigh-ins: "Log your weight to see
// your trend", which opens nothing.
class WeightTrendRow : public QAbstractButton {
    Q_OBJECT

public:
    explicit WeightTrendRow(WeightTrendRowModel* model, QWidget* parent = nullptr);

signals:
    void opened();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void sync();
    void applyColours();

    WeightTrendRowModel* m_model;
    QWidget* m_filled;
    QLabel* m_caption;
    QLabel* m_latest;
    QLabel* m_change;
    WeightSourceBadge* m_badge;
    QLabel* m_chevron;
    QLabel* m_empty;
};
