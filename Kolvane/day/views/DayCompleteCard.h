#pragma once

#include "day/DayCompleteModel.h"
#include "day/RepeatTomorrowModel.h"
#include "day/views/DayCompleteCelebration.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class RepeatTomorrowCard;

// Closes a settled day: "Day settled.", the streak, whether the targets were
// hit, and the repeat card. The first time it is shown for a day it plays the
// success haptic and, unless motion is reduced, a particle burst.
class DayCompleteCard : public QWidget {
    Q_OBJECT

public:
    struct Fields {
        DayStreak streak;
        bool targetsHit = false;
        QString date;
    };

    // Owns its model and the repeat card's.
    DayCompleteCard(Fields fields, std::unique_ptr<DayCompleteModel> model,
                    std::unique_ptr<RepeatTomorrowModel> repeat, QWidget* parent = nullptr);

    DayCompleteModel& model() { return *m_model; }
    RepeatTomorrowCard* repeatCard() const { return m_repeat; }

signals:
    // The repeat card's "Plan tomorrow".
    void planTomorrowRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void celebrateChanged(bool celebrate);

    Fields m_fields;
    DayCompleteModel* m_model;
    RepeatTomorrowCard* m_repeat;
    QPointer<DayCompleteCelebration> m_celebration;
};
