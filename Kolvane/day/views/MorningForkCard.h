#pragma once

#include <QWidget>

#include <functional>

class DayStateStore;
class UserDefaults;

// The morning choice: plan my day, or just log. Stand-in for the plan
// editors' own card, which replaces it: dismissing records the day in
// "repeatDayForkDismissed" and calls onDismiss.
class MorningForkCard : public QWidget {
    Q_OBJECT

public:
    MorningForkCard(DayStateStore* dayState, UserDefaults* defaults, QString date,
                    std::function<void()> onPlanMyDay, std::function<void()> onDismiss,
                    QWidget* parent = nullptr);
};
