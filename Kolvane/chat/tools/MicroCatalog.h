#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The fixed catalogue of micronutrients: their keys in display order
// (vitamins, minerals, others), the JSON keys that carry an amount with its
// unit in the key's name, and their display names.
namespace MicroCatalog {

struct JsonKey {
    QString jsonKey; // "vitaminAUg"
    QString key;     // "vitaminA"
};

// A titled group of keys, as the micronutrient list shows them.
struct Group {
    QString title; // "VITAMINS", translated when shown
    QStringList keys;
};

// The three groups (vitamins, minerals, others) in display order.
const QList<Group>& groups();
// The unit an amount of `key` has when nothing else says: "mcg", "g" or "mg"
// (also for a key the catalogue does not know).
QString defaultUnit(const QString& key);

// The 30 micronutrient keys in catalogue order.
const QStringList& orderedKeys();
// The 30 JSON keys of micronutrient amounts with their keys, in catalogue order.
const QList<JsonKey>& jsonKeyMap();
// The translated display name of a key ("Vitamin B3 (Niacin)"); a key the
// catalogue does not know gives the key itself.
QString displayName(const QString& key);
// The unit a JSON key's suffix names: "Ug" gives "mcg", else "Mg" gives "mg",
// else "G" gives "g", else "mg".
QString unitOfJsonKey(const QString& jsonKey);

} // namespace MicroCatalog
