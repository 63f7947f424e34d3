/*
 * Stores, lists and deletes weigh-ins in the weights table, with the store's lock held around the
 * queries. Of the two logging paths, logWeight takes a day as given and stamps the present time,
 * while logWeightFromBody derives the day from a time and can replay an earlier answer kept in
 * weight_requests. Both write logged_at as UTC text in one format, which lets weightHistory sort
 * on it.
 */
#include "WeightService.h"

#include "BackendStore.h"
#include "DayRules.h"
#include "RouteError.h"
#include "SqlStatement.h"

#include <QDate>
#include <QDateTime>
#include <QJsonDocument>

#include <algorithm>
#include <cmath>
#include <optional>

namespace localbackend {

using namespace dayrules;

WeightService::WeightService(BackendStore& store)
    : m_store(store) {}

// `date` is stored as it comes, so it must be a yyyy-MM-dd day for weightHistory to find it by
// localDate. The range here, above 0 and up to 500 kg, is wider than that of logWeightFromBody.
QJsonObject WeightService::logWeight(const QString& userId, const QString& date, double weightKg) {
    if (!std::isfinite(weightKg) || weightKg <= 0 || weightKg > 500)
        throw RouteError::toolError(QStringLiteral("invalid_weight"));
    auto guard = m_store.lock();
    const QString id = BackendStore::newId();
    const QString stamp = m_store.now().toUTC().toString(Qt::ISODate);
    m_store
        .prepare("INSERT INTO weights(id, user_id, date, weight_kg, logged_at, source, "
                 "created_at) VALUES(?1, ?2, ?3, ?4, ?5, 'manual', ?5)")
        .bind(1, id)
        .bind(2, userId)
        .bind(3, date)
        .bind(4, weightKg)
        .bind(5, stamp)
        .run();
    return {{QStringLiteral("ok"), true},
            {QStringLiteral("id"), id},
            {QStringLiteral("weightKg"), weightKg},
            {QStringLiteral("localDate"), date}};
}

QJsonObject WeightService::logWeightFromBody(const QString& userId, const QJsonObject& body,
                                             const QString& requestKey) {
    const QJsonValue kg = body.value(QStringLiteral("weightKg"));
    if (!kg.isDouble() || !std::isfinite(kg.toDouble()) || kg.toDouble() < 20 ||
        kg.toDouble() > 400)
        throw RouteError::badRequest(QStringLiteral("invalid_weight"));
    const QDateTime now = m_store.now().toUTC();
    QDateTime loggedAt = now;
    if (body.contains(QStringLiteral("loggedAt"))) {
        const QString text = body.value(QStringLiteral("loggedAt")).toString();
        // A negative zone offset is told by a dash past index 10, since the dashes of the date
        // itself sit at 4 and 7. A loggedAt that is not a string reads as empty text and is
        // refused rather than replaced by now.
        loggedAt = QDateTime::fromString(text, Qt::ISODate);
        // Only a full time with its zone: a bare date or local time is ambiguous.
        if (!loggedAt.isValid() || !text.contains(u'T') ||
            !(text.endsWith(u'Z') || text.contains(u'+') || text.lastIndexOf(u'-') > 10))
            throw RouteError::badRequest(QStringLiteral("invalid_logged_at"));
        loggedAt = loggedAt.toUTC();
    }
    const auto optionalText = [&](const char* key) -> std::optional<QString> {
        const QJsonValue value = body.value(QLatin1String(key));
        return value.isString() ? std::optional<QString>(value.toString()) : std::nullopt;
    };
    std::optional<double> ohms;
    const QJsonValue composition = body.value(QStringLiteral("bodyComposition"))
                                       .toObject()
                                       .value(QStringLiteral("impedanceOhms"));
    if (composition.isDouble())
        ohms = composition.toDouble();
    auto guard = m_store.lock();
    // The lookup shares one lock with the insert below, so of two requests with the same key the
    // second finds the first one's answer. The body was checked before this, so a repeat with a
    // bad weight is still refused.
    if (!requestKey.isEmpty()) {
        auto first = m_store.prepare(
            "SELECT answer FROM weight_requests WHERE user_id = ?1 AND request_key = ?2");
        first.bind(1, userId).bind(2, requestKey);
        if (first.next())
            return QJsonDocument::fromJson(first.text(0).toUtf8()).object();
    }
    // The weight and its kept answer go in together: if only the weight were stored, a repeat
    // would find no answer and add a second weight.
    return m_store.transaction([&] {
        const QString id = BackendStore::newId();
        const QString stamp = loggedAt.toString(Qt::ISODate);
        // The day comes from this machine's local zone, not from UTC: 23:30 UTC on a machine two
        // hours ahead falls on the next day. logged_at holds the time of the weighing, created_at
        // that of the request.
        m_store
            .prepare(
                "INSERT INTO weights(id, user_id, date, weight_kg, logged_at, source, scale_id, "
                "impedance_ohms, created_at) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)")
            .bind(1, id)
            .bind(2, userId)
            .bind(3, loggedAt.toLocalTime().date().toString(QStringLiteral("yyyy-MM-dd")))
            .bind(4, kg.toDouble())
            .bind(5, stamp)
            .bind(6, optionalText("source").value_or(QStringLiteral("manual")))
            .bind(7, optionalText("scaleId"))
            .bind(8, ohms)
            .bind(9, now.toString(Qt::ISODate))
            .run();
        const QJsonObject answer{{QStringLiteral("id"), id},
                                 {QStringLiteral("weightKg"), kg.toDouble()},
                                 {QStringLiteral("loggedAt"), stamp}};
        // The answer is kept with its key, so that a repeat gets it even
        // after the weight was deleted, and stores nothing again.
        if (!requestKey.isEmpty())
            m_store
                .prepare("INSERT INTO weight_requests(user_id, request_key, answer) "
                         "VALUES(?1, ?2, ?3)")
                .bind(1, userId)
                .bind(2, requestKey)
                .bind(3, QString::fromUtf8(QJsonDocument(answer).toJson(QJsonDocument::Compact)))
                .run();
        return answer;
    });
}

// localDate takes precedence over limit and returns the day's weigh-ins uncapped; a day that does
// not exist, such as a 30 February, is refused.
QJsonArray WeightService::weightHistory(const QString& userId, const QJsonObject& body) {
    auto guard = m_store.lock();
    QJsonArray samples;
    if (body.contains(QStringLiteral("localDate"))) {
        const QString date = body.value(QStringLiteral("localDate")).toString();
        if (!QDate::fromString(date, QStringLiteral("yyyy-MM-dd")).isValid())
            throw RouteError::badRequest();
        // Column names cannot be bound as parameters, so the shared list is pasted into the text.
        // weightSampleJson reads the rows this list selects, so the two must change together.
        auto row = m_store.prepare(QStringLiteral("SELECT %1 FROM weights WHERE user_id = ?1 AND "
                                                  "date = ?2 ORDER BY logged_at DESC, rowid DESC")
                                       .arg(QLatin1String(kWeightColumns))
                                       .toUtf8()
                                       .constData());
        row.bind(1, userId).bind(2, date);
        while (row.next())
            samples.append(weightSampleJson(row));
        return samples;
    }
    // An absent or non-integer limit gives 365, 0 becomes 1 and 9000 becomes 5000.
    const qint64 limit =
        std::clamp<qint64>(body.value(QStringLiteral("limit")).toInteger(365), 1, 5000);
    auto row = m_store.prepare(QStringLiteral("SELECT %1 FROM weights WHERE user_id = ?1 "
                                              "ORDER BY logged_at DESC, rowid DESC LIMIT ?2")
                                   .arg(QLatin1String(kWeightColumns))
                                   .toUtf8()
                                   .constData());
    row.bind(1, userId).bind(2, limit);
    while (row.next())
        samples.append(weightSampleJson(row));
    return samples;
}

QJsonObject WeightService::deleteWeight(const QString& userId, const QJsonObject& body) {
    auto guard = m_store.lock();
    const auto remove = [&](const QString& id) {
        return m_store.prepare("DELETE FROM weights WHERE user_id = ?1 AND id = ?2")
                   .bind(1, userId)
                   .bind(2, id)
                   .run() > 0;
    };
    // The answer is ok even if none of the ids was found. An id given twice is in deletedIds for
    // its first turn and in notFoundIds for its second.
    if (body.contains(QStringLiteral("ids"))) {
        QJsonArray deleted;
        QJsonArray notFound;
        for (const QJsonValue& value : body.value(QStringLiteral("ids")).toArray()) {
            const QString id = value.toString();
            (remove(id) ? deleted : notFound).append(id);
        }
        return {{QStringLiteral("ok"), true},
                {QStringLiteral("deletedIds"), deleted},
                {QStringLiteral("notFoundIds"), notFound}};
    }
    // The single form answers an unknown id with an error object instead of throwing, unlike the
    // refusals elsewhere in this class.
    const QString id = body.value(QStringLiteral("id")).toString();
    if (!remove(id))
        return {{QStringLiteral("error"), QStringLiteral("not_found")}};
    return {{QStringLiteral("ok"), true}, {QStringLiteral("id"), id}};
}

} // namespace localbackend
