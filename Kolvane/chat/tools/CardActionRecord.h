#pragma once

#include "net/JsonReader.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>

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

    // The stored form: the field names as keys, the status as its text and
    // `at` as seconds since 1 January 2001 00:00 UTC. Unknown status text
    // fails the record.
    static CardActionRecord fromJson(const JsonReader& json);
    // Throws EncodingError for a time that is not valid.
    QJsonObject toJson() const;

    friend bool operator==(const CardActionRecord&, const CardActionRecord&) = default;
};

QString toString(CardActionRecord::Status status);
std::optional<CardActionRecord::Status> cardActionRecordStatusFromString(const QString& text);
