/*
 * Converts the sync record to and from JSON, and its state to and from text, with toString() as
 * the one table of names that the parser searches.
 */
#include "day/DaySheetSync.h"

using DayRecordHelpers::put;

QString toString(DaySheetSyncState state) {
    switch (state) {
    case DaySheetSyncState::ok:
        return QStringLiteral("ok");
    case DaySheetSyncState::paused:
        return QStringLiteral("paused");
    case DaySheetSyncState::error:
        return QStringLiteral("error");
    case DaySheetSyncState::unknown:
        // Leaves the switch for the shared return below, which also covers a value outside the
        // enum.
        break;
    }
    return QStringLiteral("unknown");
}

std::optional<DaySheetSyncState> daySheetSyncStateFromString(const QString& text) {
    for (DaySheetSyncState state : {DaySheetSyncState::ok, DaySheetSyncState::paused,
                                    DaySheetSyncState::error, DaySheetSyncState::unknown}) {
        // The match is exact: "paused" is found on the second pass, while "Paused" matches no name
        // and gives nullopt.
        if (toString(state) == text)
            return state;
    }
    return std::nullopt;
}

DaySheetSync DaySheetSync::fromJson(const JsonReader& json) {
    DaySheetSync sync;
    sync.connected = json.read<bool>(QStringLiteral("connected"));
    sync.lastSyncedAt = json.readIfPresent<QString>(QStringLiteral("lastSyncedAt"));
    sync.state = json.read<DaySheetSyncState>(QStringLiteral("state"));
    return sync;
}

QJsonObject DaySheetSync::toJson() const {
    QJsonObject json;
    put(json, QStringLiteral("connected"), connected);
    put(json, QStringLiteral("lastSyncedAt"), lastSyncedAt);
    put(json, QStringLiteral("state"), state);
    return json;
}
