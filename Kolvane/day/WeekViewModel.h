#pragma once

#include "day/WeekDataStore.h"

#include <QLocale>
#include <QObject>

#include <optional>

class Clock;

// How one column of the week bar chart is drawn.
struct WeekBarColumn {
    enum class Tone {
        unsettled, // muted
        over,      // settled, too much energy
        onTrack    // settled otherwise
    };

    // The bar's height: the share of the target eaten, capped at
    // `scaleCeiling`, over the ceiling, times the track; at least 2 when there
    // are calories and a positive target, else 0.
    static double barHeight(const WeekDayRow& row, double maxHeight, double scaleCeiling);
    static Tone tone(const WeekDayRow& row);
    // "MON, 1850 kcal, settled" or "MON, no data"; plain, never translated.
    static QString accessibilityLabel(const WeekDayRow& row);
};

// The week summary screen: the figures it shows are derived from its own
// week store's rows on every change, and today's key from the clock.
class WeekViewModel : public QObject {
    Q_OBJECT

public:
    struct Fields {
        QString title;
        QList<WeekDayRow> rows;
        QString today;
        bool loading = false;
        int settledCount = 0;
        std::optional<qint64> averageKcal;
        std::optional<qint64> averageProteinG;
        std::optional<QString> weightRangeText;
        bool photoNote = false;
    };

    // "WEEK · MAR 3 TO MAR 9", or "WEEK" without both dates.
    static QString titleText(const std::optional<QDate>& weekStart,
                             const std::optional<QDate>& weekEnd,
                             const QLocale& locale = QLocale());
    static int settledCount(const QList<WeekDayRow>& rows);
    // The mean of the days that have a value, halves away from zero.
    static std::optional<qint64> averageKcal(const QList<WeekDayRow>& rows);
    static std::optional<qint64> averageProteinG(const QList<WeekDayRow>& rows);
    // "80.5 to 79.9 kg": the first and the last weight of the week in day
    // order; none with fewer than two weights.
    static std::optional<QString> weightRangeText(const QList<WeekDayRow>& rows);

    WeekViewModel(APIClient* api, const Clock* clock, QString anchorISO, QObject* parent = nullptr);

    WeekDataStore& store() { return m_store; }
    const QString& anchorISO() const { return m_anchorISO; }
    Fields fields() const;

    // The screen came on show: load the anchor's week afresh.
    void shown();

signals:
    void changed();

private:
    const Clock* m_clock;
    QString m_anchorISO;
    WeekDataStore m_store;
};
