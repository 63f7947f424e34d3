#pragma once

#include "day/DayMacros.h"
#include "day/DayTrainingEntry.h"
#include "net/JsonReader.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

// One chat thread of the backend: the conversation of one local day, with a
// summary of that day. The local cache stores threads in this JSON form.
struct HistoryThread {
    struct OpenPlan {
        QString kind;

        static OpenPlan fromJson(const JsonReader& json) {
            return {json.read<QString>(QStringLiteral("kind"))};
        }
        QJsonObject toJson() const { return {{QStringLiteral("kind"), kind}}; }
        friend bool operator==(const OpenPlan&, const OpenPlan&) = default;
    };

    QString id;
    QString threadLocalDate; // the day key
    QString createdAt;       // as the backend wrote it
    std::optional<DayMacros> totals;
    std::optional<DayMacros> targets;
    std::optional<double> weightKg;
    std::optional<QList<DayTrainingEntry>> training;
    bool hasOpenPlan = false;
    std::optional<OpenPlan> openPlan;

    // "id", "threadLocalDate" and "createdAt" are required; every other field
    // is read leniently and left empty (false) when it does not read.
    static HistoryThread fromJson(const JsonReader& json);
    // Leaves absent fields out; never writes null.
    QJsonObject toJson() const;

    friend bool operator==(const HistoryThread&, const HistoryThread&) = default;
};

// The answer of GET "/api/chat/threads".
struct HistoryThreadList {
    QList<HistoryThread> threads;
    std::optional<QString> nextCursor; // the following page, when there is one

    static HistoryThreadList fromJson(const JsonReader& json) {
        return {json.read<QList<HistoryThread>>(QStringLiteral("threads")),
                json.tryRead<QString>(QStringLiteral("nextCursor"))};
    }
};
