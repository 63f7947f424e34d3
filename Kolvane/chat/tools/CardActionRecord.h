#pragma once

#include "net/JsonReader.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

// What the user did with a tool card, kept per tool call id: the action, how
// it ended, when, and the id the backend returned for it.
struct CardActionRecord {
    enum class Status {
        pending,
        done,
        failed
    };

    QString type;
    Status status = Status::pending;
    QDateTime at;
    std::optional<QString> resultId;
    // The entries a committed plan made, kept so that a retry of "commit and
    // eat" whose commit went through only marks them eaten.
    std::optional<QStringList> entryIds = std::nullopt;
    // What went wrong, for a record that keeps a failure to show again.
    std::optional<QString> error = std::nullopt;

    // The stored form: the field names as keys, the status as its text and
    // `at` as seconds since 1 January 2001 00:00 UTC. Unknown status text
    // fails the record; the optional fields are left out when absent, so
    // records written before they existed read as before.
    static CardActionRecord fromJson(const JsonReader& json);
    // Throws EncodingError for a time that is not valid.
    QJsonObject toJson() const;

    friend bool operator==(const CardActionRecord&, const CardActionRecord&) = default;
};

QString toString(CardActionRecord::Status status);
std::optional<CardActionRecord::Status> cardActionRecordStatusFromString(const QString& text);

// Keys of the stored card-action map that hold a failed send of the chat
// (a user message whose turn failed) rather than a tool card's record.
QString failedSendKey(const QString& messageId);
bool isFailedSendKey(const QString& key);
inline const QString kFailedSendRecordType = QStringLiteral("failedSend");
