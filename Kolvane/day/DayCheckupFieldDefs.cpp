/*
 * Reads and writes the checkup's field definitions, from the whole list down to each field and its
 * training links. The enum texts come from the toString() functions, and the reverse lookups
 * search through those same functions, so both directions share one spelling. Most parts of a
 * field are read leniently with a fallback, while its key, the source and the field list are read
 * without one. Unrecognised slots are kept as text and resolved on demand.
 */
#include "day/DayCheckupFieldDefs.h"

using DayRecordHelpers::put;

QString toString(DayCheckupFieldSource source) {
    switch (source) {
    case DayCheckupFieldSource::sheet:
        return QStringLiteral("sheet");
    case DayCheckupFieldSource::default_:
        return QStringLiteral("default");
    case DayCheckupFieldSource::unknown:
        break;
    }
    return QStringLiteral("unknown");
}

// A new enumerator must also join this list, or its text is not found. The header's JsonCoding
// turns an empty result into default_, not unknown.
std::optional<DayCheckupFieldSource> dayCheckupFieldSourceFromString(const QString& text) {
    for (DayCheckupFieldSource source :
         {DayCheckupFieldSource::sheet, DayCheckupFieldSource::default_,
          DayCheckupFieldSource::unknown}) {
        if (toString(source) == text)
            return source;
    }
    return std::nullopt;
}

QString toString(DayCheckupInputKind kind) {
    switch (kind) {
    case DayCheckupInputKind::number:
        return QStringLiteral("number");
    case DayCheckupInputKind::text:
        return QStringLiteral("text");
    case DayCheckupInputKind::yesNo:
        return QStringLiteral("yes-no");
    case DayCheckupInputKind::unknown:
        break;
    }
    return QStringLiteral("unknown");
}

// Matching is exact, case included: "yes-no" is found, "Yes-No" is not, and JsonCoding then reads
// it as unknown.
std::optional<DayCheckupInputKind> dayCheckupInputKindFromString(const QString& text) {
    for (DayCheckupInputKind kind : {DayCheckupInputKind::number, DayCheckupInputKind::text,
                                     DayCheckupInputKind::yesNo, DayCheckupInputKind::unknown}) {
        if (toString(kind) == text)
            return kind;
    }
    return std::nullopt;
}

QString toString(DayCheckupSlot slot) {
    switch (slot) {
    case DayCheckupSlot::morning:
        return QStringLiteral("morning");
    case DayCheckupSlot::evening:
        return QStringLiteral("evening");
    case DayCheckupSlot::both:
        return QStringLiteral("both");
    }
    return {};
}

DayCheckupTrainingLink DayCheckupTrainingLink::fromJson(const JsonReader& json) {
    DayCheckupTrainingLink link;
    // A list with one element that is not text counts as no list at all, and
    // the single-value key is consulted instead.
    link.typeIds =
        json.tryRead<QList<QString>>(QStringLiteral("typeIds")).value_or(QList<QString>());
    link.typeNames =
        json.tryRead<QList<QString>>(QStringLiteral("typeNames")).value_or(QList<QString>());
    // An empty list falls back just as a missing one does: "typeIds": [] with "typeId": "a" gives
    // ["a"]. When the list has entries, "typeId" is ignored.
    if (link.typeIds.isEmpty()) {
        if (const auto typeId = json.tryRead<QString>(QStringLiteral("typeId")))
            link.typeIds = {*typeId};
    }
    // Names fall back independently of ids, so the two lists can differ in length: two ids beside
    // a lone "typeName" give two ids and one name. Don't pair them by index without checking.
    if (link.typeNames.isEmpty()) {
        if (const auto typeName = json.tryRead<QString>(QStringLiteral("typeName")))
            link.typeNames = {*typeName};
    }
    link.category = json.tryRead<QString>(QStringLiteral("category"));
    return link;
}

QJsonObject DayCheckupTrainingLink::toJson() const {
    QJsonObject json;
    put(json, QStringLiteral("typeIds"), typeIds);
    put(json, QStringLiteral("typeNames"), typeNames);
    put(json, QStringLiteral("category"), category);
    return json;
}

// An absent slot equals neither text, so it resolves to morning, as does "Evening" with a capital.
DayCheckupSlot DayCheckupField::resolvedSlot() const {
    if (slot == QStringLiteral("evening"))
        return DayCheckupSlot::evening;
    if (slot == QStringLiteral("both"))
        return DayCheckupSlot::both;
    return DayCheckupSlot::morning;
}

namespace {

// A link that names neither a type nor a category is no link.
std::optional<DayCheckupTrainingLink> readLink(const JsonReader& json, const QString& key) {
    // Names alone do not keep a link, since isEmpty() looks only at ids and category:
    // {"typeNames": ["Run"]} comes back as nothing.
    auto link = json.tryRead<DayCheckupTrainingLink>(key);
    if (link && link->isEmpty())
        return std::nullopt;
    return link;
}

} // namespace

DayCheckupField DayCheckupField::fromJson(const JsonReader& json) {
    DayCheckupField field;
    field.key = json.read<QString>(QStringLiteral("key"));
    // The label falls back to the key, so the key has to be read first.
    field.label = json.tryRead<QString>(QStringLiteral("label")).value_or(field.key);
    field.inputKind = json.tryRead<DayCheckupInputKind>(QStringLiteral("inputKind"))
                          .value_or(DayCheckupInputKind::unknown);
    field.unit = json.tryRead<QString>(QStringLiteral("unit"));
    field.required = json.tryRead<bool>(QStringLiteral("required")).value_or(false);
    field.slot = json.tryRead<QString>(QStringLiteral("slot"));
    field.trainingLink = readLink(json, QStringLiteral("trainingLink"));
    field.trainingLinkSuggestion = readLink(json, QStringLiteral("trainingLinkSuggestion"));
    // Stays optional, so an absent flag remains distinct from false; for "required" above, absence
    // becomes false.
    field.readOnly = json.tryRead<bool>(QStringLiteral("readOnly"));
    return field;
}

QJsonObject DayCheckupField::toJson() const {
    QJsonObject json;
    put(json, QStringLiteral("key"), key);
    put(json, QStringLiteral("label"), label);
    put(json, QStringLiteral("inputKind"), inputKind);
    put(json, QStringLiteral("unit"), unit);
    put(json, QStringLiteral("required"), required);
    put(json, QStringLiteral("slot"), slot);
    put(json, QStringLiteral("trainingLink"), trainingLink);
    put(json, QStringLiteral("trainingLinkSuggestion"), trainingLinkSuggestion);
    put(json, QStringLiteral("readOnly"), readOnly);
    return json;
}

DayCheckupFieldDefs DayCheckupFieldDefs::fromJson(const JsonReader& json) {
    DayCheckupFieldDefs defs;
    // Any text other than "sheet" or "unknown" becomes default_ here, and the text that arrived is
    // not kept.
    defs.source = json.read<DayCheckupFieldSource>(QStringLiteral("source"));
    defs.fields = json.read<QList<DayCheckupField>>(QStringLiteral("fields"));
    return defs;
}

QJsonObject DayCheckupFieldDefs::toJson() const {
    QJsonObject json;
    put(json, QStringLiteral("source"), source);
    put(json, QStringLiteral("fields"), fields);
    return json;
}
