#pragma once

#include "day/DayCompleteModel.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class APIClient;
class Clock;
#include "day/views/DayCompleteCelebration.h"
class DayStateStore;
class RepeatTomorrowCard;
class UserDefaults;

// Closes a settled day: "Day settled.", the streak, whether the targets were
// hit, and the repeat card. The first time it is shown for a day it plays the
// success haptic and, unless motion is reduced, a particle burst.
class DayCompleteCard : public QWidget {
    Q_OBJECT

public:
    struct Fields {
        DayStreak streak;
        bool targetsHit = false;
        DayStateStore* dayState = nullptr;
        QString date;
        std::function<void()> onPlanTomorrow;
    };

    DayCompleteCard(Fields fields, APIClient* api, const Clock* clock, UserDefaults* defaults,
                    DelayScheduler* scheduler, QWidget* parent = nullptr);

    DayCompleteModel& model() { return m_model; }
    DayCompleteCelebration* celebration() const { return m_celebration; }
    RepeatTomorrowCard* repeatCard() const { return m_repeat; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void celebrateChanged(bool celebrate);

    Fields m_fields;
    DayCompleteModel m_model;
    RepeatTomorrowCard* m_repeat;
    QPointer<DayCompleteCelebration> m_celebration;
};
