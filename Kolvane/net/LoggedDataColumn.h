#pragma once

#include "net/JsonReader.h"

#include <QJsonValue>

#include <optional>
#include <variant>

// Where one daily number goes in the coach's spreadsheet: a plain column, or,
// for training, a set of columns.
struct LoggedDataColumn {
    struct TrainingSplit {
        std::optional<QString> session;
        std::optional<QString> steps;
        std::optional<QString> cardioMins;
        std::optional<QString> cardioType;
        std::optional<QString> abs;
        std::optional<QString> sleepH;

        static TrainingSplit fromJson(const JsonReader& json);
        QJsonObject toJson() const;
        friend bool operator==(const TrainingSplit&, const TrainingSplit&) = default;
    };

    std::variant<QString, TrainingSplit> value;

    std::optional<QString> column() const;
    std::optional<TrainingSplit> trainingSplit() const;

    // A string is a column; anything else must be a training-split object.
    static LoggedDataColumn fromJson(const JsonReader& json);
    QJsonValue toJson() const;
    friend bool operator==(const LoggedDataColumn&, const LoggedDataColumn&) = default;
};

template <>
struct JsonCoding<LoggedDataColumn> {
    static LoggedDataColumn read(const JsonReader& reader) {
        return LoggedDataColumn::fromJson(reader);
    }
    static QString typeName() { return QStringLiteral("LoggedDataColumn"); }
};
