/*
 * Compares the ticked types with the map of logged ones and sends at most one delete and then one
 * log request. Ticks arrive as type ids, but the comparison runs on lower-cased names, which are
 * the map's keys. The result starts as a copy of the caller's map and changes only for a step that
 * succeeded, so a failed step stays a difference that the next call finds again.
 */
#include "health/TrainingReconcile.h"

#include "day/TrainingEndpoints.h"
#include "net/APIClient.h"
#include "net/LoggingEndpoints.h"
#include "platform/ErrorDescription.h"

#include <QLoggingCategory>

namespace {
Q_LOGGING_CATEGORY(lcReconcile, "com.kolvane.app.TrainingReconcile")
}

LoggedTrainingMap TrainingReconcile::loggedIdsByType(const QList<DayTrainingEntry>& entries) {
    LoggedTrainingMap map;
    for (const DayTrainingEntry& entry : entries) {
        // The lookup creates the key even for an entry without an id, so its type still counts as
        // logged.
        QStringList& ids = map[entry.type.toLower()];
        if (entry.id && !entry.id->isEmpty())
            ids.append(*entry.id);
    }
    return map;
}

// The collections are taken by value because the coroutine reads them after suspending; `api` is a
// reference and must outlive the task.
QCoro::Task<std::optional<LoggedTrainingMap>>
TrainingReconcile::reconcile(APIClient& api, QSet<QString> selectedIds,
                             QList<TrainingTypeItem> types, LoggedTrainingMap loggedIds,
                             QString date) {
    QList<TrainingTypeItem> chosen;
    QSet<QString> chosenNames;
    QSet<QString> catalogueNames;
    for (const TrainingTypeItem& type : std::as_const(types)) {
        catalogueNames.insert(type.name.toLower());
        if (selectedIds.contains(type.id)) {
            chosen.append(type);
            chosenNames.insert(type.name.toLower());
        }
    }
    QList<TrainingTypeItem> toLog;
    for (const TrainingTypeItem& type : std::as_const(chosen)) {
        if (!loggedIds.contains(type.name.toLower()))
            toLog.append(type);
    }
    // With run, swim and yoga logged, a catalogue of run and swim, and only run ticked, this gives
    // swim; yoga stays because the catalogue lacks it.
    QStringList toRemove;
    for (auto it = loggedIds.cbegin(); it != loggedIds.cend(); ++it) {
        if (!chosenNames.contains(it.key()) && catalogueNames.contains(it.key()))
            toRemove.append(it.key());
    }
    if (toLog.isEmpty() && toRemove.isEmpty())
        co_return std::nullopt;

    LoggedTrainingMap result = loggedIds;
    bool changed = false;
    if (!toRemove.isEmpty()) {
        QStringList ids;
        for (const QString& name : std::as_const(toRemove))
            ids += loggedIds.value(name);
        // Without a known id there is nothing to ask the backend, and the names are just dropped
        // from the map.
        bool removed = ids.isEmpty();
        if (!removed) {
            try {
                const auto envelope = co_await api.request(Endpoints::deleteTraining(ids));
                removed = !envelope.error;
                if (envelope.error)
                    qCWarning(lcReconcile) << "Deleting training was refused";
            } catch (const std::exception& error) {
                qCWarning(lcReconcile) << "Deleting training failed:" << describe(error);
            }
        }
        if (removed) {
            for (const QString& name : std::as_const(toRemove))
                result.remove(name);
            changed = true;
        }
    }
    // A failed delete does not stop the logging, and a successful one is still reported when
    // nothing is left to log.
    if (toLog.isEmpty())
        co_return changed ? std::optional(result) : std::nullopt;

    LogTrainingBody body;
    body.localDate = date;
    // Each session carries just the type's name; its other fields stay empty.
    for (const TrainingTypeItem& type : std::as_const(toLog))
        body.sessions.append(TrainingSessionInput{type.name, {}, {}, {}});
    std::optional<LogTrainingResponse> logged;
    try {
        const auto envelope = co_await api.request(Endpoints::logTraining(body));
        if (envelope.error)
            qCWarning(lcReconcile) << "Logging training was refused";
        else
            logged = envelope.value;
    } catch (const std::exception& error) {
        qCWarning(lcReconcile) << "Logging training failed:" << describe(error);
    }
    // A refused, failed or empty answer adds nothing, but a deletion that went through is still
    // returned.
    if (!logged)
        co_return changed ? std::optional(result) : std::nullopt;
    const QList<LogTrainingResponse::Session> sessions =
        logged->sessions.value_or(QList<LogTrainingResponse::Session>());
    // Each type sent gets a key even if no returned session matches, so it counts as logged and is
    // not sent again. For "Run", a session of type "run" with id "12" gives run -> ["12"].
    for (const TrainingTypeItem& type : std::as_const(toLog)) {
        QStringList ids;
        for (const LogTrainingResponse::Session& session : sessions) {
            if (session.id && session.type &&
                session.type->compare(type.name, Qt::CaseInsensitive) == 0)
                ids.append(*session.id);
        }
        result.insert(type.name.toLower(), ids);
    }
    co_return result;
}
