#include "day/views/TargetSuggestionCard.h"

#include "day/views/StandInCard.h"

#include <QVBoxLayout>

TargetSuggestionCard::TargetSuggestionCard(DayPendingTargetSuggestion, std::function<void()>,
                                           QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("TargetSuggestionCard"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* card = new StandInCard(tr("NEW TARGETS"), this);
    card->addText(tr("Your coach suggested new macro targets."), false);
    layout->addWidget(card);
}
