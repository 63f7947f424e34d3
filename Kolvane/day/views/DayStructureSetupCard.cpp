#include "day/views/DayStructureSetupCard.h"

#include "day/views/StandInCard.h"
#include "platform/UserDefaults.h"

#include <QCborArray>
#include <QVBoxLayout>

void DayStructureSetupCard::rememberDay(UserDefaults& defaults, const QString& key,
                                        const QString& date) {
    QCborArray days = defaults.arrayValue(key).value_or(QCborArray());
    if (days.contains(QCborValue(date)))
        return;
    days.append(date);
    defaults.setArray(key, days);
}

DayStructureSetupCard::DayStructureSetupCard(UserDefaults* defaults, QString date,
                                             std::function<void()> onDismiss, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("DayStructureSetupCard"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* card = new StandInCard(tr("YOUR DAY"), this);
    card->addText(tr("Set up the meals and checkups of your day."), false);
    card->addButton(tr("Not now"), [defaults, date, onDismiss] {
        rememberDay(*defaults, QStringLiteral("dayStructureSetupDismissed"), date);
        if (onDismiss)
            onDismiss();
    });
    layout->addWidget(card);
}
