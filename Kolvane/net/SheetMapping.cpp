/*
 * Decodes the analysed sheet layout from JSON and writes it back under the same keys.
 * SheetMapping::fromJson reads the top-level members and leaves nested parts to their own
 * fromJson; toJson mirrors this on the way out. The checkup field type is an enum in memory and a
 * fixed text in JSON, converted by the two functions at the top. Since a mapping is decoded,
 * reviewed and sent back, a member missing from either direction would be lost on the round trip.
 */
#include "net/SheetMapping.h"

#include "net/JsonFields.h"

using JsonFields::put;
using JsonFields::putIfPresent;

// Gives the JSON spelling of a field type. checkupFieldTypeFromString compares against these
// texts, so changing one here changes what is accepted as well as what is written.
QString toString(SheetMapping::CheckupField::FieldType type) {
    using T = SheetMapping::CheckupField::FieldType;
    switch (type) {
    case T::number:
        return QStringLiteral("number");
    case T::text:
        return QStringLiteral("text");
    case T::yesNo:
        return QStringLiteral("yes-no");
    }
    // Reached only by a value outside the three enumerators, which yields a null string. Leaving
    // out a default case lets compilers warn when a new enumerator isn't handled above.
    return {};
}

// Finds the type by spelling out each enumerator with toString and comparing, so there is no
// second table of texts to keep in step. StrictEnumCoding calls this and turns std::nullopt into a
// decoding failure.
std::optional<SheetMapping::CheckupField::FieldType>
checkupFieldTypeFromString(const QString& text) {
    using T = SheetMapping::CheckupField::FieldType;
    // A new enumerator has to be listed here too, or its text would be written but not read back.
    // The match is exact: "yes-no" fails against "number" and "text" and then gives yesNo, while
    // "Yes-No" gives std::nullopt.
    for (T type : {T::number, T::text, T::yesNo}) {
        if (toString(type) == text)
            return type;
    }
    return std::nullopt;
}

SheetMapping::TargetCategory SheetMapping::TargetCategory::fromJson(const JsonReader& json) {
    // Aggregate initialisation goes by position, so these reads must stay in the declaration order
    // of the members; the two labels share a type and could be swapped unnoticed.
    return {json.read<QString>(QStringLiteral("sheetLabel")),
            json.read<QString>(QStringLiteral("targetTypeName")),
            json.read<double>(QStringLiteral("confidence"))};
}

QJsonObject SheetMapping::TargetCategory::toJson() const {
    return {{QStringLiteral("sheetLabel"), sheetLabel},
            {QStringLiteral("targetTypeName"), targetTypeName},
            {QStringLiteral("confidence"), confidence}};
}

SheetMapping::LocaleInfo SheetMapping::LocaleInfo::fromJson(const JsonReader& json) {
    return {json.read<QString>(QStringLiteral("decimalSeparator")),
            json.readIfPresent<QString>(QStringLiteral("thousandsSeparator")),
            json.read<QString>(QStringLiteral("dateFormat"))};
}

QJsonObject SheetMapping::LocaleInfo::toJson() const {
    QJsonObject object;
    put(object, QStringLiteral("decimalSeparator"), decimalSeparator);
    // Goes through putIfPresent because the separator is optional in fromJson as well; the other
    // two members are written unconditionally.
    putIfPresent(object, QStringLiteral("thousandsSeparator"), thousandsSeparator);
    put(object, QStringLiteral("dateFormat"), dateFormat);
    return object;
}

SheetMapping::Confidence SheetMapping::Confidence::fromJson(const JsonReader& json) {
    // Six doubles in a row are matched to members by position alone. Reordering the struct without
    // this list would still compile and attach scores to the wrong parts of the mapping.
    return {json.read<double>(QStringLiteral("dateColumn")),
            json.read<double>(QStringLiteral("locationStrategy")),
            json.read<double>(QStringLiteral("effectiveRule")),
            json.read<double>(QStringLiteral("targetCategories")),
            json.read<double>(QStringLiteral("loggedDataColumns")),
            json.read<double>(QStringLiteral("locale"))};
}

QJsonObject SheetMapping::Confidence::toJson() const {
    return {{QStringLiteral("dateColumn"), dateColumn},
            {QStringLiteral("locationStrategy"), locationStrategy},
            {QStringLiteral("effectiveRule"), effectiveRule},
            {QStringLiteral("targetCategories"), targetCategories},
            {QStringLiteral("loggedDataColumns"), loggedDataColumns},
            {QStringLiteral("locale"), locale}};
}

SheetMapping::CheckupField SheetMapping::CheckupField::fromJson(const JsonReader& json) {
    return {json.read<QString>(QStringLiteral("key")),
            json.read<QString>(QStringLiteral("label")),
            json.read<QString>(QStringLiteral("column")),
            json.read<FieldType>(QStringLiteral("type")),
            json.read<bool>(QStringLiteral("required")),
            json.read<double>(QStringLiteral("confidence")),
            json.readIfPresent<QString>(QStringLiteral("unit")),
            json.readIfPresent<QStringList>(QStringLiteral("trainingTypeIds")),
            json.readIfPresent<QString>(QStringLiteral("trainingCategory"))};
}

QJsonObject SheetMapping::CheckupField::toJson() const {
    QJsonObject object;
    put(object, QStringLiteral("key"), key);
    put(object, QStringLiteral("label"), label);
    put(object, QStringLiteral("column"), column);
    // Written as text, the form that the reader above expects for "type".
    put(object, QStringLiteral("type"), ::toString(type));
    put(object, QStringLiteral("required"), required);
    put(object, QStringLiteral("confidence"), confidence);
    putIfPresent(object, QStringLiteral("unit"), unit);
    putIfPresent(object, QStringLiteral("trainingTypeIds"), trainingTypeIds);
    putIfPresent(object, QStringLiteral("trainingCategory"), trainingCategory);
    return object;
}

SheetMapping SheetMapping::fromJson(const JsonReader& json) {
    // Filled by member name, unlike the nested structs, so the order of these statements doesn't
    // decide which value lands where.
    SheetMapping mapping;
    mapping.version = json.read<qint64>(QStringLiteral("version"));
    mapping.sheetId = json.read<QString>(QStringLiteral("sheetId"));
    mapping.tabName = json.read<QString>(QStringLiteral("tabName"));
    mapping.regionRange = json.read<QString>(QStringLiteral("regionRange"));
    mapping.dateColumn = json.read<QString>(QStringLiteral("dateColumn"));
    mapping.headerRow = json.read<qint64>(QStringLiteral("headerRow"));
    mapping.loggedDataColumns =
        json.read<QMap<QString, LoggedDataColumn>>(QStringLiteral("loggedDataColumns"));
    mapping.targetLocation = json.read<TargetLocation>(QStringLiteral("targetLocation"));
    mapping.effectiveRule = json.read<EffectiveRule>(QStringLiteral("effectiveRule"));
    mapping.targetCategories = json.read<QList<TargetCategory>>(QStringLiteral("targetCategories"));
    mapping.readOnlyCells = json.read<QStringList>(QStringLiteral("readOnlyCells"));
    mapping.locale = json.read<LocaleInfo>(QStringLiteral("locale"));
    mapping.confidence = json.read<Confidence>(QStringLiteral("confidence"));
    mapping.analyzedAt = json.read<QString>(QStringLiteral("analyzedAt"));
    // The fallback replaces the list as a whole; elements are not salvaged one by one.
    mapping.checkupFields = json.tryRead<QList<CheckupField>>(QStringLiteral("checkupFields"))
                                .value_or(QList<CheckupField>{});
    return mapping;
}

QJsonObject SheetMapping::toJson() const {
    QJsonObject object;
    put(object, QStringLiteral("version"), version);
    put(object, QStringLiteral("sheetId"), sheetId);
    put(object, QStringLiteral("tabName"), tabName);
    put(object, QStringLiteral("regionRange"), regionRange);
    put(object, QStringLiteral("dateColumn"), dateColumn);
    put(object, QStringLiteral("headerRow"), headerRow);
    put(object, QStringLiteral("loggedDataColumns"), loggedDataColumns);
    put(object, QStringLiteral("targetLocation"), targetLocation);
    put(object, QStringLiteral("effectiveRule"), effectiveRule);
    put(object, QStringLiteral("targetCategories"), targetCategories);
    put(object, QStringLiteral("readOnlyCells"), readOnlyCells);
    put(object, QStringLiteral("locale"), locale);
    put(object, QStringLiteral("confidence"), confidence);
    put(object, QStringLiteral("analyzedAt"), analyzedAt);
    // Put even when empty, so a mapping that arrived without checkup fields goes back with an
    // empty list.
    put(object, QStringLiteral("checkupFields"), checkupFields);
    return object;
}
