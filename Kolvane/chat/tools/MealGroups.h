#pragma once

#include <QList>
#include <QString>

#include <optional>

// How the plan and log cards group items by meal. An item's key is its meal
// type in lower case ("" stays its own key) and "other" without one. The four
// known meals come first, in day order; every other key follows in the order
// it first occurs. The log card moves "other" to the very end; the plan card
// leaves it where it first occurs.
namespace MealGroups {

enum class OtherPlace {
    whereItOccurs,
    last
};

QString keyOf(const std::optional<QString>& mealType);

// The group keys in order, each with the positions of its items in `types`.
struct Group {
    QString key;
    QList<qsizetype> positions;
};
QList<Group> group(const QList<std::optional<QString>>& types, OtherPlace other);

} // namespace MealGroups
