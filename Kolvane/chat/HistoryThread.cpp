/*
 * Converts a thread from and to JSON under the same keys, so what toJson writes can be read back
 * by fromJson. Absent optional values stay absent on the way through, except the open-plan flag,
 * which is written even when it was only defaulted.
 */
#include "chat/HistoryThread.h"

#include <QJsonArray>

HistoryThread HistoryThread::fromJson(const JsonReader& json) {
    HistoryThread thread;
    thread.id = json.read<QString>(QStringLiteral("id"));
    thread.threadLocalDate = json.read<QString>(QStringLiteral("threadLocalDate"));
    thread.createdAt = json.read<QString>(QStringLiteral("createdAt"));
    thread.totals = json.tryRead<DayMacros>(QStringLiteral("totals"));
    thread.targets = json.tryRead<DayMacros>(QStringLiteral("targets"));
    thread.weightKg = json.tryRead<double>(QStringLiteral("weightKg"));
    thread.training = json.tryRead<QList<DayTrainingEntry>>(QStringLiteral("training"));
    thread.hasOpenPlan = json.tryRead<bool>(QStringLiteral("hasOpenPlan")).value_or(false);
    // Read independently of the flag above: the flag can be true with no plan here, or the
    // reverse.
    thread.openPlan = json.tryRead<OpenPlan>(QStringLiteral("openPlan"));
    return thread;
}

QJsonObject HistoryThread::toJson() const {
    QJsonObject object{{QStringLiteral("id"), id},
                       {QStringLiteral("threadLocalDate"), threadLocalDate},
                       {QStringLiteral("createdAt"), createdAt},
                       {QStringLiteral("hasOpenPlan"), hasOpenPlan}};
    if (totals)
        object.insert(QStringLiteral("totals"), totals->toJson());
    if (targets)
        object.insert(QStringLiteral("targets"), targets->toJson());
    // Tests presence, not value: a weight of 0 is still written.
    if (weightKg)
        object.insert(QStringLiteral("weightKg"), *weightKg);
    // An empty list is written as [], which keeps it distinct from no list at all.
    if (training) {
        QJsonArray entries;
        for (const DayTrainingEntry& entry : *training)
            entries.append(entry.toJson());
        object.insert(QStringLiteral("training"), entries);
    }
    if (openPlan)
        object.insert(QStringLiteral("openPlan"), openPlan->toJson());
    return object;
}
