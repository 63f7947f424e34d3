#include "day/views/BlankDayChecklistCard.h"

#include "day/views/StandInCard.h"

#include <QVBoxLayout>

BlankDayChecklistCard::BlankDayChecklistCard(QList<DayGap> gaps, bool isFutureDay,
                                             std::function<void(DayGap)> onTap, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("BlankDayChecklistCard"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* card = new StandInCard(isFutureDay ? tr("PLAN AHEAD") : tr("START YOUR DAY"), this);
    for (DayGap gap : gaps) {
        card->addButton(DayGaps::chipLabel(gap), [onTap, gap] {
            if (onTap)
                onTap(gap);
        });
    }
    layout->addWidget(card);
}
