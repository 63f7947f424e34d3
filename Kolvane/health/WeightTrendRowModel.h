#pragma once

#include "day/DayState.h"

#include <QDate>
#include <QList>
#include <QObject>

#include <optional>
#include <utility>

class DayStateStore;

// The one-line weight summary over the shown day's recent weigh-ins only:
// the lowest weight of the latest day, its change over about a week, and the
// source of the most recent weigh-in. Makes no request.
class WeightTrendRowModel : public QObject {
    Q_OBJECT

public:
    using DailyWeight = std::pair<QDate, double>;

    explicit WeightTrendRowModel(DayStateStore* dayState, QObject* parent = nullptr);

    QList<DayState::WeightSample> recentSamples() const;
    bool hasWeights() const { return !m_daily.isEmpty(); }
    const QList<DailyWeight>& daily() const { return m_daily; }
    // "81.9 kg"; empty without weights.
    QString latestText() const;
    // "+0.4 kg", "-0.1 kg", "0.0 kg"; empty without a change.
    QString changeText() const;
    // "Latest", whichever of the day's weigh-ins gives the weight.
    QString captionText() const;
    // The source of the most recent weigh-in by `loggedAt`, for the badge.
    std::optional<QString> latestSource() const { return m_latestSource; }

    // The lowest weigh-in of each local day, oldest day first.
    static QList<DailyWeight> dailyLowestWeights(const QList<DayState::WeightSample>& samples);
    // The last day's weight minus the first within the seven days before it
    // when that week holds two days, else minus the first day's.
    static std::optional<double> weeklyWeightChange(const QList<DailyWeight>& daily);
    // The source of the weigh-in with the latest `loggedAt` (the first of
    // equals).
    static std::optional<QString>
    latestSourceByLoggedAt(const QList<DayState::WeightSample>& samples);

signals:
    void changed();

private:
    void rebuild();

    DayStateStore* m_dayState;
    QList<DailyWeight> m_daily;
    std::optional<QString> m_latestSource;
};
