/*
 * Converts the spreadsheet link report between JSON and MentorSheetStatus, and its sync status
 * between text and enum. fromJson passes the status text to syncStatusFromString and toJson writes
 * it back through toString. The lookup from text is itself built on toString, so each spelling is
 * kept in one place.
 */
#include "net/MentorSheetStatus.h"

#include "net/JsonFields.h"

QString toString(MentorSheetStatus::SyncStatus status) {
    using S = MentorSheetStatus::SyncStatus;
    switch (status) {
    case S::pending:
        return QStringLiteral("pending");
    case S::active:
        return QStringLiteral("active");
    case S::paused:
        return QStringLiteral("paused");
    case S::revoked:
        return QStringLiteral("revoked");
    case S::error:
        return QStringLiteral("error");
    case S::unknown:
        return QStringLiteral("unknown");
    }
    // Reached only by a value outside the enumerators. The switch has no default, so the compiler
    // can warn when a new enumerator lacks a case.
    return {};
}

MentorSheetStatus::SyncStatus syncStatusFromString(const QString& text) {
    using S = MentorSheetStatus::SyncStatus;
    // A new status must join this list as well as the switch, or its text reads as unknown. The
    // comparison is case-sensitive: "active" matches, "Active" does not.
    for (S status : {S::pending, S::active, S::paused, S::revoked, S::error}) {
        if (toString(status) == text)
            return status;
    }
    return S::unknown;
}

MentorSheetStatus MentorSheetStatus::fromJson(const JsonReader& json) {
    MentorSheetStatus status;
    status.connected = json.read<bool>(QStringLiteral("connected"));
    status.hasFile = json.read<bool>(QStringLiteral("hasFile"));
    status.fileName = json.readIfPresent<QString>(QStringLiteral("fileName"));
    status.spreadsheetId = json.readIfPresent<QString>(QStringLiteral("spreadsheetId"));
    // A missing status leaves the optional empty, while unfamiliar text sets it to unknown.
    if (const auto text = json.readIfPresent<QString>(QStringLiteral("syncStatus")))
        status.syncStatus = syncStatusFromString(*text);
    status.lastSyncAt = json.readIfPresent<QString>(QStringLiteral("lastSyncAt"));
    status.lastErrorMsg = json.readIfPresent<QString>(QStringLiteral("lastErrorMsg"));
    // A report without this key counts as needing no migration.
    status.scopeMigrationRequired =
        json.readOr<bool>(QStringLiteral("scopeMigrationRequired"), false);
    return status;
}

QJsonObject MentorSheetStatus::toJson() const {
    QJsonObject object;
    JsonFields::put(object, QStringLiteral("connected"), connected);
    JsonFields::put(object, QStringLiteral("hasFile"), hasFile);
    JsonFields::putIfPresent(object, QStringLiteral("fileName"), fileName);
    JsonFields::putIfPresent(object, QStringLiteral("spreadsheetId"), spreadsheetId);
    // An unfamiliar text is not kept: "archived" is read as unknown and written as "unknown",
    // which reads back as unknown again.
    if (syncStatus)
        object.insert(QStringLiteral("syncStatus"), ::toString(*syncStatus));
    JsonFields::putIfPresent(object, QStringLiteral("lastSyncAt"), lastSyncAt);
    JsonFields::putIfPresent(object, QStringLiteral("lastErrorMsg"), lastErrorMsg);
    JsonFields::put(object, QStringLiteral("scopeMigrationRequired"), scopeMigrationRequired);
    return object;
}
