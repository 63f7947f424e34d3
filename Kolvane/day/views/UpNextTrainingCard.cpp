#include "day/views/UpNextTrainingCard.h"

#include "day/views/SlotSkipButton.h"
#include "day/views/StandInCard.h"
#include "day/views/UpNextEyebrow.h"

#include <QVBoxLayout>

UpNextTrainingCard::UpNextTrainingCard(Fields fields, QWidget* parent)
    : QWidget(parent)
    , m_fields(std::move(fields)) {
    setObjectName(QStringLiteral("UpNextTrainingCard"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* card = new StandInCard(QString(), this);
    card->addWidget(new UpNextEyebrow(
        {m_fields.slot.slotType, m_fields.slot.usualTime, SlotAccent::green}, card));
    QStringList logged;
    for (const DayTrainingEntry& entry : m_fields.loggedTraining)
        logged.append(entry.type);
    card->addText(logged.isEmpty() ? tr("No training logged yet.")
                                   : tr("Logged: %1").arg(logged.join(QStringLiteral(", "))));
    card->addWidget(
        new SlotSkipButton({{m_fields.slot, m_fields.availableTargetTypes,
                             m_fields.activeTargetType, m_fields.date, m_fields.onSkipped, [] {}},
                            m_fields.api},
                           card));
    layout->addWidget(card);
}
