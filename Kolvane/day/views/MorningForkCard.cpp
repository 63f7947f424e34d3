#include "day/views/MorningForkCard.h"

#include "day/views/DayStructureSetupCard.h"
#include "day/views/StandInCard.h"

#include <QVBoxLayout>

MorningForkCard::MorningForkCard(DayStateStore*, UserDefaults* defaults, QString date,
                                 std::function<void()> onPlanMyDay, std::function<void()> onDismiss,
                                 QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("MorningForkCard"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* card = new StandInCard(tr("GOOD MORNING"), this);
    card->addText(tr("How do you want to run today?"), false);
    card->addButton(tr("Just log"), [defaults, date, onDismiss] {
        DayStructureSetupCard::rememberDay(*defaults, QStringLiteral("repeatDayForkDismissed"),
                                           date);
        if (onDismiss)
            onDismiss();
    });
    card->addButton(tr("Plan my day"), [onPlanMyDay] {
        if (onPlanMyDay)
            onPlanMyDay();
    });
    layout->addWidget(card);
}
