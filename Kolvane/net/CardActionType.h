#pragma once

#include <QString>

#include <optional>

// What the user did on a chat tool card; the raw texts travel in card-action
// references and name the card's action record.
enum class CardActionType {
    keepMemory,
    confirmFoodAdd,
    commitPlan,
    commitAndEat,
    markEaten,
    discarded,
    setVisibility
};

QString toString(CardActionType type);
std::optional<CardActionType> cardActionTypeFromString(const QString& text);
