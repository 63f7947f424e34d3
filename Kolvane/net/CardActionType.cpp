/*
 * Converts card action types to their text form and back, with toString as the single source of
 * the names.
 */
#include "net/CardActionType.h"

QString toString(CardActionType type) {
    switch (type) {
    case CardActionType::keepMemory:
        return QStringLiteral("keepMemory");
    case CardActionType::confirmFoodAdd:
        return QStringLiteral("confirmFoodAdd");
    case CardActionType::commitPlan:
        return QStringLiteral("commitPlan");
    case CardActionType::commitAndEat:
        return QStringLiteral("commitAndEat");
    case CardActionType::markEaten:
        return QStringLiteral("markEaten");
    case CardActionType::discarded:
        return QStringLiteral("discarded");
    case CardActionType::setVisibility:
        return QStringLiteral("setVisibility");
    }
    return {};
}

// Tries each listed type and compares its name exactly: "markEaten" is found, "MarkEaten" gives
// nullopt. A new type must be added to this list by hand, or its text will not be recognised.
std::optional<CardActionType> cardActionTypeFromString(const QString& text) {
    for (CardActionType type :
         {CardActionType::keepMemory, CardActionType::confirmFoodAdd, CardActionType::commitPlan,
          CardActionType::commitAndEat, CardActionType::markEaten, CardActionType::discarded,
          CardActionType::setVisibility}) {
        if (toString(type) == text)
            return type;
    }
    return std::nullopt;
}
