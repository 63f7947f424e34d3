/*
 * Holds the record of the spreadsheet sync and the JSON reading of its state, where unrecognised
 * text becomes `unknown` instead of an error.
 */
#pragma once

#include "day/DayRecordHelpers.h"
#include "net/JsonReader.h"

#include <QJsonObject>
#include <QString>

#include <optional>

// State of the sync with the coach's spreadsheet.
enum class DaySheetSyncState {
    ok,
    paused,
    error,
    unknown
};
QString toString(DaySheetSyncState state);
// Gives nullopt for text that is none of the four names; the word "unknown" itself does parse.
std::optional<DaySheetSyncState> daySheetSyncStateFromString(const QString& text);

template <>
struct JsonCoding<DaySheetSyncState> {
    static DaySheetSyncState read(const JsonReader& reader) {
        return daySheetSyncStateFromString(reader.toString()).value_or(DaySheetSyncState::unknown);
    }
    static QString typeName() { return QStringLiteral("State"); }
};

struct DaySheetSync {
    using State = DaySheetSyncState;

    bool connected = false;
    std::optional<QString> lastSyncedAt;
    DaySheetSyncState state = DaySheetSyncState::unknown;

    static DaySheetSync fromJson(const JsonReader& json);
    QJsonObject toJson() const;

    // The tuple holds references to the fields, so it must not outlive the record.
    auto members() const { return std::tie(connected, lastSyncedAt, state); }
    friend bool operator==(const DaySheetSync& lhs, const DaySheetSync& rhs) {
        return DayRecordHelpers::sameValue(lhs, rhs);
    }
};
