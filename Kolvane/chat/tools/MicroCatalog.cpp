/*
 * Answers questions about micronutrients from one constant table: key order, the JSON names of
 * amounts, display names and titled groups. The key list and the JSON map are built from the table
 * on first use and then kept, and the groups are cut from the key list by position, so the order
 * of the table matters. Default units come from separate lists, not from the table or the JSON
 * suffixes.
 */
#include "chat/tools/MicroCatalog.h"

#include <QCoreApplication>

namespace {

// One micronutrient. A new entry has to go into its own section of the table, because groups()
// finds the sections by index.
struct Entry {
    const char* key;
    // The unit is part of this name as its suffix, which unitOfJsonKey() reads.
    const char* jsonKey;
    // The English source text: QT_TRANSLATE_NOOP marks it for translation but leaves it as it is,
    // and displayName() translates it on each call.
    const char* name;
};

// Catalogue order: vitamins, minerals, others.
const Entry entries[] = {
    {"vitaminA", "vitaminAUg", QT_TRANSLATE_NOOP("MicroCatalog", "Vitamin A")},
    {"vitaminD", "vitaminDUg", QT_TRANSLATE_NOOP("MicroCatalog", "Vitamin D")},
    {"vitaminE", "vitaminEMg", QT_TRANSLATE_NOOP("MicroCatalog", "Vitamin E")},
    {"vitaminK", "vitaminKUg", QT_TRANSLATE_NOOP("MicroCatalog", "Vitamin K")},
    {"vitaminC", "vitaminCMg", QT_TRANSLATE_NOOP("MicroCatalog", "Vitamin C")},
    {"vitaminB1", "vitaminB1Mg", QT_TRANSLATE_NOOP("MicroCatalog", "Vitamin B1")},
    {"vitaminB2", "vitaminB2Mg", QT_TRANSLATE_NOOP("MicroCatalog", "Vitamin B2")},
    {"vitaminB3", "vitaminB3Mg", QT_TRANSLATE_NOOP("MicroCatalog", "Vitamin B3 (Niacin)")},
    {"vitaminB5", "vitaminB5Mg", QT_TRANSLATE_NOOP("MicroCatalog", "Vitamin B5")},
    {"vitaminB6", "vitaminB6Mg", QT_TRANSLATE_NOOP("MicroCatalog", "Vitamin B6")},
    {"vitaminB9", "vitaminB9Ug", QT_TRANSLATE_NOOP("MicroCatalog", "Vitamin B9 (Folate)")},
    {"vitaminB12", "vitaminB12Ug", QT_TRANSLATE_NOOP("MicroCatalog", "Vitamin B12")},
    {"choline", "cholineMg", QT_TRANSLATE_NOOP("MicroCatalog", "Choline")},
    {"calcium", "calciumMg", QT_TRANSLATE_NOOP("MicroCatalog", "Calcium")},
    {"iron", "ironMg", QT_TRANSLATE_NOOP("MicroCatalog", "Iron")},
    {"magnesium", "magnesiumMg", QT_TRANSLATE_NOOP("MicroCatalog", "Magnesium")},
    {"phosphorus", "phosphorusMg", QT_TRANSLATE_NOOP("MicroCatalog", "Phosphorus")},
    {"potassium", "potassiumMg", QT_TRANSLATE_NOOP("MicroCatalog", "Potassium")},
    {"sodium", "sodiumMg", QT_TRANSLATE_NOOP("MicroCatalog", "Sodium")},
    {"zinc", "zincMg", QT_TRANSLATE_NOOP("MicroCatalog", "Zinc")},
    {"selenium", "seleniumUg", QT_TRANSLATE_NOOP("MicroCatalog", "Selenium")},
    {"copper", "copperMg", QT_TRANSLATE_NOOP("MicroCatalog", "Copper")},
    {"manganese", "manganeseMg", QT_TRANSLATE_NOOP("MicroCatalog", "Manganese")},
    {"iodine", "iodineUg", QT_TRANSLATE_NOOP("MicroCatalog", "Iodine")},
    {"fiber", "fiberG", QT_TRANSLATE_NOOP("MicroCatalog", "Fiber")},
    {"saturatedFat", "saturatedFatG", QT_TRANSLATE_NOOP("MicroCatalog", "Saturated fat")},
    {"transFat", "transFatG", QT_TRANSLATE_NOOP("MicroCatalog", "Trans fat")},
    {"sugar", "sugarG", QT_TRANSLATE_NOOP("MicroCatalog", "Sugar")},
    {"cholesterol", "cholesterolMg", QT_TRANSLATE_NOOP("MicroCatalog", "Cholesterol")},
    {"omega3", "omega3Mg", QT_TRANSLATE_NOOP("MicroCatalog", "Omega-3")},
};

} // namespace

const QStringList& MicroCatalog::orderedKeys() {
    // Built once, on the first call; being static, it outlives the call, so the returned reference
    // stays valid.
    static const QStringList keys = [] {
        QStringList list;
        for (const Entry& entry : entries)
            list.append(QString::fromLatin1(entry.key));
        return list;
    }();
    return keys;
}

const QList<MicroCatalog::JsonKey>& MicroCatalog::jsonKeyMap() {
    static const QList<JsonKey> map = [] {
        QList<JsonKey> list;
        // The JSON key goes first in each pair, the reverse of the order in the table.
        for (const Entry& entry : entries)
            list.append({QString::fromLatin1(entry.jsonKey), QString::fromLatin1(entry.key)});
        return list;
    }();
    return map;
}

QString MicroCatalog::displayName(const QString& key) {
    for (const Entry& entry : entries) {
        if (key == QLatin1String(entry.key))
            return QCoreApplication::translate("MicroCatalog", entry.name);
    }
    // An unknown key is itself passed as source text, so it comes back unchanged unless a
    // translation exists for it.
    return QCoreApplication::translate("MicroCatalog", key.toUtf8().constData());
}

QString MicroCatalog::unitOfJsonKey(const QString& jsonKey) {
    // The suffix tests respect case, so they do not overlap: "fiberG" ends in neither "Ug" nor
    // "Mg", and "ironMg" does not end in "G".
    if (jsonKey.endsWith(QLatin1String("Ug")))
        return QStringLiteral("mcg");
    if (jsonKey.endsWith(QLatin1String("Mg")))
        return QStringLiteral("mg");
    if (jsonKey.endsWith(QLatin1Char('G')))
        return QStringLiteral("g");
    return QStringLiteral("mg");
}

const QList<MicroCatalog::Group>& MicroCatalog::groups() {
    // The catalogue lists 13 vitamins, then 11 minerals, then the others.
    static const QList<Group> list = [] {
        const QStringList& keys = orderedKeys();
        // Iodine, at index 23, closes the minerals and fiber, at 24, opens the others. Another
        // vitamin would need the 13 raised and both later starts moved by one, while an entry
        // added at the table's end joins the others without a change here. The titles stay
        // untranslated.
        return QList<Group>{
            {QStringLiteral(QT_TRANSLATE_NOOP("MicroCatalog", "VITAMINS")), keys.mid(0, 13)},
            {QStringLiteral(QT_TRANSLATE_NOOP("MicroCatalog", "MINERALS")), keys.mid(13, 11)},
            {QStringLiteral(QT_TRANSLATE_NOOP("MicroCatalog", "OTHERS")), keys.mid(24)},
        };
    }();
    return list;
}

QString MicroCatalog::defaultUnit(const QString& key) {
    static const QStringList micrograms{QStringLiteral("vitaminA"),   QStringLiteral("vitaminD"),
                                        QStringLiteral("vitaminK"),   QStringLiteral("vitaminB9"),
                                        QStringLiteral("vitaminB12"), QStringLiteral("selenium"),
                                        QStringLiteral("iodine")};
    static const QStringList grams{QStringLiteral("fiber"), QStringLiteral("saturatedFat"),
                                   QStringLiteral("transFat"), QStringLiteral("sugar"),
                                   QStringLiteral("omega3")};
    if (micrograms.contains(key))
        return QStringLiteral("mcg");
    if (grams.contains(key))
        return QStringLiteral("g");
    // Everything in neither list ends here, so a new micronutrient counted in mcg or g has to be
    // added to its list above.
    return QStringLiteral("mg");
}
