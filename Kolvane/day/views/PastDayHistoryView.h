#pragma once

#include "day/PastDayHistory.h"

#include <QWidget>

// What was planned and eaten on a past day, read-only: one block per meal
// with its energy, each entry with its mark, name, grams and energy, then the
// training logged that day.
class PastDayHistoryView : public QWidget {
    Q_OBJECT

public:
    PastDayHistoryView(DayState state, QString date, QWidget* parent = nullptr);
    const PastDayHistory& history() const { return m_history; }

private:
    PastDayHistory m_history;
};
