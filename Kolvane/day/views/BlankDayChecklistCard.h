#pragma once

#include "day/DayGap.h"

#include <QWidget>

#include <functional>

// The checklist of a day's open gaps. Stand-in for the plan editors' own
// card, which replaces it: one button per gap.
class BlankDayChecklistCard : public QWidget {
    Q_OBJECT

public:
    BlankDayChecklistCard(QList<DayGap> gaps, bool isFutureDay, std::function<void(DayGap)> onTap,
                          QWidget* parent = nullptr);
};
