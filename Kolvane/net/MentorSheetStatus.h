#pragma once

#include "net/JsonReader.h"

#include <QJsonObject>

#include <optional>

// The backend's report on the link to the coach's spreadsheet.
struct MentorSheetStatus {
    enum class SyncStatus {
        pending,
        active,
        paused,
        revoked,
        error,
        unknown // any text this app does not know
    };

    bool connected = false;
    bool hasFile = false;
    std::optional<QString> fileName;
    std::optional<QString> spreadsheetId;
    std::optional<SyncStatus> syncStatus; // absent and unknown are different
    std::optional<QString> lastSyncAt;    // ISO 8601 text as received
    std::optional<QString> lastErrorMsg;
    bool scopeMigrationRequired = false;

    static MentorSheetStatus fromJson(const JsonReader& json);
    QJsonObject toJson() const;
    friend bool operator==(const MentorSheetStatus&, const MentorSheetStatus&) = default;
};

QString toString(MentorSheetStatus::SyncStatus status);
// Any text outside the known raw values gives unknown.
MentorSheetStatus::SyncStatus syncStatusFromString(const QString& text);
