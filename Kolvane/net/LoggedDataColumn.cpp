/*
 * Reads and writes a spreadsheet target that is either one column name or a group of optional
 * names. The JSON type picks the variant alternative: a string fills QString, and other input is
 * read as a TrainingSplit. toJson reverses that, so "C" comes back as "C".
 */
#include "net/LoggedDataColumn.h"

#include "net/JsonFields.h"

LoggedDataColumn::TrainingSplit LoggedDataColumn::TrainingSplit::fromJson(const JsonReader& json) {
    // The braces fill the fields by position. All six share one type, so a swapped pair would
    // still compile; keep this order equal to the struct's.
    return {json.readIfPresent<QString>(QStringLiteral("session")),
            json.readIfPresent<QString>(QStringLiteral("steps")),
            json.readIfPresent<QString>(QStringLiteral("cardioMins")),
            json.readIfPresent<QString>(QStringLiteral("cardioType")),
            json.readIfPresent<QString>(QStringLiteral("abs")),
            json.readIfPresent<QString>(QStringLiteral("sleepH"))};
}

QJsonObject LoggedDataColumn::TrainingSplit::toJson() const {
    QJsonObject object;
    JsonFields::putIfPresent(object, QStringLiteral("session"), session);
    JsonFields::putIfPresent(object, QStringLiteral("steps"), steps);
    JsonFields::putIfPresent(object, QStringLiteral("cardioMins"), cardioMins);
    JsonFields::putIfPresent(object, QStringLiteral("cardioType"), cardioType);
    JsonFields::putIfPresent(object, QStringLiteral("abs"), abs);
    JsonFields::putIfPresent(object, QStringLiteral("sleepH"), sleepH);
    return object;
}

LoggedDataColumn LoggedDataColumn::fromJson(const JsonReader& json) {
    if (json.value().isString())
        return {json.toString()};
    return {json.read<TrainingSplit>()};
}

std::optional<QString> LoggedDataColumn::column() const {
    if (const QString* name = std::get_if<QString>(&value))
        return *name;
    return std::nullopt;
}

std::optional<LoggedDataColumn::TrainingSplit> LoggedDataColumn::trainingSplit() const {
    if (const TrainingSplit* split = std::get_if<TrainingSplit>(&value))
        return *split;
    return std::nullopt;
}

QJsonValue LoggedDataColumn::toJson() const {
    if (const QString* name = std::get_if<QString>(&value))
        return *name;
    // With two alternatives, a variant that does not hold the QString holds the TrainingSplit,
    // which std::get relies on.
    return std::get<TrainingSplit>(value).toJson();
}
