#include "day/views/CatchUpSheet.h"

#include "day/DayStateStore.h"
#include "day/views/StandInCard.h"

#include <QVBoxLayout>

CatchUpSheet::CatchUpSheet(DayStateStore* dayState, QString date,
                           std::function<void(const QString&)> onAddSomething, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("CatchUpSheet"));
    auto* layout = new QVBoxLayout(this);
    auto* card = new StandInCard(tr("CATCH UP"), this);
    const auto& state = dayState->state();
    if (state && state->catchUpSlots) {
        for (const DaySlotInstance& slot : *state->catchUpSlots)
            card->addText(slot.name + (slot.usualTime ? QStringLiteral(" \u00b7 ") + *slot.usualTime
                                                      : QString()),
                          false);
    }
    card->addButton(tr("Add something"), [onAddSomething, date] {
        if (onAddSomething)
            onAddSomething(QStringLiteral("I ate something on %1").arg(date));
    });
    layout->addWidget(card);
    layout->addStretch(1);
}
