/*
 * Supports logging training sessions: picks the chosen types, turns each into a request input,
 * sends the inputs for a date and undoes the log by id. The ids that logSessions returns are what
 * undo() takes; undo() only builds a function, and the delete request goes out when that function
 * is called. Both coroutines catch exceptions and log them, so a caller sees a failed log as an
 * empty optional and is not told of a failed undo.
 */
#include "day/TrainingLog.h"

#include "day/TrainingEndpoints.h"
#include "net/APIClient.h"
#include "net/LogRedaction.h"
#include "platform/ErrorDescription.h"

#include <QLoggingCategory>

#include <algorithm>

namespace {

Q_LOGGING_CATEGORY(lcTrainingLog, "com.kolvane.app.TrainingLog")

// The undo's work, as a plain coroutine: its arguments live in its own frame,
// not in a lambda that may be gone before the request ends.
QCoro::Task<> deleteSessions(APIClient* api, QStringList ids) {
    if (ids.isEmpty() || !api)
        co_return;
    try {
        auto endpoint = Endpoints::deleteTraining(ids);
        co_await api->request(std::move(endpoint));
    } catch (const std::exception& error) {
        qCInfo(lcTrainingLog) << "Undoing a training log failed:" << describe(error);
    }
}

} // namespace

namespace TrainingLog {

// Walks types rather than ids, so the result keeps the list's order, which a QSet does not have;
// an id without a type is left out.
QList<TrainingTypeItem> chosenTypes(const QList<TrainingTypeItem>& types,
                                    const QSet<QString>& ids) {
    QList<TrainingTypeItem> chosen;
    for (const TrainingTypeItem& type : types) {
        if (ids.contains(type.id))
            chosen.append(type);
    }
    return chosen;
}

QSet<QString> knownIds(const QList<TrainingTypeItem>& types, const QSet<QString>& ids) {
    QSet<QString> known;
    for (const TrainingTypeItem& type : types) {
        if (ids.contains(type.id))
            known.insert(type.id);
    }
    return known;
}

void addChosen(QList<TrainingTypeItem>& types, QSet<QString>& ids, const TrainingTypeItem& type) {
    const bool listed =
        std::any_of(types.cbegin(), types.cend(),
                    [&type](const TrainingTypeItem& item) { return item.id == type.id; });
    // An entry with the same id stays as it is, even if the given type has other fields changed;
    // its id is still chosen.
    if (!listed)
        types.append(type);
    ids.insert(type.id);
}

std::optional<qint64> minutesOf(const QString& text) {
    if (text.isEmpty())
        return std::nullopt;
    qsizetype start = 0;
    if (text[0] == QLatin1Char('+') || text[0] == QLatin1Char('-'))
        start = 1;
    if (start == text.size())
        return std::nullopt;
    // toLongLong alone would accept surrounding spaces, so each character is checked first: "+45"
    // gives 45, while "4.5" and " 45" give none.
    for (qsizetype i = start; i < text.size(); ++i) {
        if (text[i] < QLatin1Char('0') || text[i] > QLatin1Char('9'))
            return std::nullopt;
    }
    bool ok = false;
    const qint64 value = text.toLongLong(&ok, 10);
    // ok is false for digits beyond qint64. "-5" is refused here, yet "-0" passes as 0.
    if (!ok || value < 0)
        return std::nullopt;
    return value;
}

TrainingSessionInput sessionInput(const TrainingTypeItem& type,
                                  const QHash<QString, QString>& durationTexts) {
    TrainingSessionInput input;
    input.type = type.name;
    // A type with no text entered looks up as an empty string, for which minutesOf gives none.
    if (type.sheetValueKind == QStringLiteral("minutes"))
        input.durationMins = minutesOf(durationTexts.value(type.id));
    return input;
}

QCoro::Task<std::optional<QStringList>>
logSessions(APIClient* api, QList<TrainingSessionInput> sessions, QString date) {
    try {
        // Built before the await: a braced temporary inside co_await is
        // destroyed twice by GCC 12.
        const LogTrainingBody body{sessions, date};
        const auto envelope = co_await api->request(Endpoints::logTraining(body));
        if (envelope.error) {
            qCInfo(lcTrainingLog) << "Logging training was refused:"
                                  << LogRedaction::text(*envelope.error);
            co_return std::nullopt;
        }
        // From here on the log counts as done: an empty list means no ids came back, which is
        // different from the empty optional of a failure.
        QStringList ids;
        if (envelope.value && envelope.value->sessions) {
            for (const LogTrainingResponse::Session& session : *envelope.value->sessions) {
                if (session.id)
                    ids.append(*session.id);
            }
        }
        co_return ids;
    } catch (const std::exception& error) {
        qCInfo(lcTrainingLog) << "Logging training failed:" << describe(error);
    }
    co_return std::nullopt;
}

std::function<QCoro::Task<>()> undo(APIClient* api, QStringList ids) {
    return [api, ids] { return deleteSessions(api, ids); };
}

} // namespace TrainingLog
