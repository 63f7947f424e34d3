/*
 * Reads the output of a checkup call from the outside in: the card, its check-ins, then each
 * check-in's field definition. Errors travel up as exceptions and are stopped at two levels. A bad
 * definition is caught in its check-in, while any other failure ends the whole read and gives no
 * card.
 */
#include "chat/tools/CheckupCardData.h"

#include "chat/tools/ToolJson.h"

// Texts are compared exactly, so "Yes-No" throws just as an unknown word does. The error carries
// the reader's path to the offending value.
CheckupFieldType JsonCoding<CheckupFieldType>::read(const JsonReader& reader) {
    const QString text = reader.toString();
    if (text == QLatin1String("number"))
        return CheckupFieldType::number;
    if (text == QLatin1String("text"))
        return CheckupFieldType::text;
    if (text == QLatin1String("yes-no"))
        return CheckupFieldType::yesNo;
    throw DecodingError::dataCorrupted(reader.codingPath(),
                                       QStringLiteral("Unknown checkup field type."));
}

CheckupFieldDef CheckupFieldDef::fromJson(const JsonReader& json) {
    CheckupFieldDef def;
    def.key = json.read<QString>(QStringLiteral("key"));
    def.label = json.read<QString>(QStringLiteral("label"));
    def.column = json.read<QString>(QStringLiteral("column"));
    def.type = json.read<CheckupFieldType>(QStringLiteral("type"));
    def.required = json.read<bool>(QStringLiteral("required"));
    def.confidence = json.read<double>(QStringLiteral("confidence"));
    def.unit = json.readIfPresent<QString>(QStringLiteral("unit"));
    return def;
}

CheckupCheckin CheckupCheckin::fromJson(const JsonReader& json) {
    CheckupCheckin checkin;
    checkin.fieldKey = json.read<QString>(QStringLiteral("fieldKey"));
    checkin.value = json.read<QString>(QStringLiteral("value"));
    // Only the definition is read inside the try; a missing `fieldKey` or `value` above still
    // fails the check-in and the list holding it. A definition of type "date" throws, and a
    // check-in of "sleep" with value "7" is kept without it.
    try {
        checkin.def = json.readIfPresent<CheckupFieldDef>(QStringLiteral("def"));
    } catch (const DecodingError&) {
        checkin.def.reset();
    }
    return checkin;
}

CheckupCardData CheckupCardData::fromJson(const JsonReader& json) {
    return {json.read<QString>(QStringLiteral("localDate")),
            json.read<QList<CheckupCheckin>>(QStringLiteral("checkins"))};
}

std::optional<CheckupCardData> CheckupCardData::fromToolOutput(const JSONValue& output) {
    return ToolJson::read(output,
                          [](const JsonReader& json) { return CheckupCardData::fromJson(json); });
}
