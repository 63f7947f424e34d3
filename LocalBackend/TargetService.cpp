/*
 * Stores a user's macro targets and the type chosen for a day, and reads back the targets that
 * hold on a date. The two setters check their input first, then take the store's lock and keep it
 * until the reply is built, so the type lookup, the write and any read after it see one state.
 * Records carry the date they start from, and macroTargets() picks the current one by that date,
 * falling back on the type's defaults when it finds none.
 */
#include "TargetService.h"

#include "BackendStore.h"
#include "DayRules.h"
#include "RouteError.h"

#include <QJsonArray>

#include <cmath>
#include <optional>

namespace localbackend {

using namespace dayrules;

TargetService::TargetService(BackendStore& store)
    : m_store(store) {}

QJsonObject TargetService::setMacroTargets(const QString& userId, const QJsonObject& body) {
    double grams[3];
    const QString keys[3] = {QStringLiteral("proteinG"), QStringLiteral("carbsG"),
                             QStringLiteral("fatG")};
    for (int i = 0; i < 3; ++i) {
        const QJsonValue value = body.value(keys[i]);
        // isDouble() also turns away a missing key or a number sent as a string. Both ends of the
        // range are allowed, so 0 and 2000 pass, and one bad macro refuses the whole request
        // before anything is written.
        if (!value.isDouble() || !std::isfinite(value.toDouble()) || value.toDouble() < 0 ||
            value.toDouble() > 2000)
            throw RouteError::badRequest(QStringLiteral("invalid_targets"));
        grams[i] = value.toDouble();
    }
    // Calories sent with the macros (a confirmed suggestion's) are kept as
    // sent; without them they follow from the macros.
    std::optional<double> kcal;
    // The test is for the key, not for a usable value: an explicit null counts as sent and is
    // refused as invalid_targets.
    if (body.contains(QStringLiteral("kcal"))) {
        const QJsonValue value = body.value(QStringLiteral("kcal"));
        if (!value.isDouble() || !std::isfinite(value.toDouble()) || value.toDouble() < 0 ||
            value.toDouble() > 20000)
            throw RouteError::badRequest(QStringLiteral("invalid_targets"));
        kcal = value.toDouble();
    }
    const QString date = body.value(QStringLiteral("effectiveDate")).toString();
    if (!isDayKey(date))
        throw RouteError::badRequest(QStringLiteral("invalid_date"));
    auto guard = m_store.lock();
    // A request that names no type applies to the first in the user's list, so the order of that
    // list matters here.
    const TargetType* type = targetTypesOf(m_store, userId).first();
    if (body.contains(QStringLiteral("targetTypeId"))) {
        type = targetType(m_store, userId, body.value(QStringLiteral("targetTypeId")).toString());
        if (!type)
            throw RouteError::badRequest(QStringLiteral("unknown_target_type"));
    }
    // The id is new on each call, so a record that takes the place of another does not keep the
    // old one's id.
    const QString id = BackendStore::newId();
    // An absent kcal is bound as NULL rather than as a computed number; macroTargets() reads it
    // back as an empty optional and lets targetMacros() work it out again.
    m_store
        .prepare("INSERT OR REPLACE INTO macro_targets(id, user_id, type_id, effective_date, "
                 "protein, carbs, fat, kcal) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)")
        .bind(1, id)
        .bind(2, userId)
        .bind(3, QString::fromLatin1(type->id))
        .bind(4, date)
        .bind(5, grams[0])
        .bind(6, grams[1])
        .bind(7, grams[2])
        .bind(8, kcal)
        .run();
    // Only the reply is rounded to whole calories, while the row keeps the value as sent: a result
    // of 2150.5 is reported as 2151.
    return {{QStringLiteral("targetId"), id},
            {QStringLiteral("effectiveDate"), date},
            {QStringLiteral("kcal"), static_cast<qint64>(std::llround(
                                         targetMacros(grams[0], grams[1], grams[2], kcal).kcal))},
            {QStringLiteral("targetTypeName"), QString::fromLatin1(type->name)}};
}

QJsonObject TargetService::setDayType(const QString& userId, const QString& typeId,
                                      const QString& date) {
    if (!isDayKey(date))
        throw RouteError::badRequest(QStringLiteral("invalid_date"));
    auto guard = m_store.lock();
    const TargetType* type = targetType(m_store, userId, typeId);
    if (!type)
        throw RouteError::badRequest(QStringLiteral("unknown_target_type"));
    // OR REPLACE lets a new choice take the place of a row with the same key instead of failing on
    // it.
    m_store.prepare("INSERT OR REPLACE INTO day_types(user_id, date, type_id) VALUES(?1, ?2, ?3)")
        .bind(1, userId)
        .bind(2, date)
        .bind(3, typeId)
        .run();
    // The macros are looked up for the type just chosen, as of this date, so the caller gets the
    // day's new targets without a second request.
    return {{QStringLiteral("ok"), true},
            {QStringLiteral("localDate"), date},
            {QStringLiteral("targetTypeId"), typeId},
            {QStringLiteral("source"), QStringLiteral("explicit")},
            {QStringLiteral("targetTypeName"), QString::fromLatin1(type->name)},
            {QStringLiteral("macros"), targetsFor(m_store, userId, *type, date).json()}};
}

QJsonObject TargetService::macroTargets(const QString& userId, const QString& date) {
    auto guard = m_store.lock();
    const TargetType& type = *activeType(m_store, userId, date).type;
    // Records that start after the date are left out, and the newest of the rest comes first. With
    // records from the 1st, 10th and 20th of a month, asking for the 15th gives the 10th and then
    // the 1st.
    auto rows =
        m_store.prepare("SELECT id, effective_date, protein, carbs, fat, kcal FROM macro_targets "
                        "WHERE user_id = ?1 AND type_id = ?2 AND effective_date <= ?3 "
                        "ORDER BY effective_date DESC");
    rows.bind(1, userId).bind(2, QString::fromLatin1(type.id)).bind(3, date);
    QJsonArray all;
    while (rows.next()) {
        const Macros m =
            targetMacros(rows.real(2), rows.real(3), rows.real(4), rows.optionalReal(5));
        all.append(QJsonObject{{QStringLiteral("id"), rows.text(0)},
                               {QStringLiteral("effectiveDate"), rows.text(1)},
                               {QStringLiteral("kcal"), m.kcal},
                               {QStringLiteral("proteinG"), m.proteinG},
                               {QStringLiteral("carbsG"), m.carbsG},
                               {QStringLiteral("fatG"), m.fatG}});
    }
    // The targets in force: the latest the user set, else the type's
    // defaults, which hold from the day asked about until the user sets
    // their own (`usingDefaults` says which).
    QJsonObject result;
    // Taken before takeAt() below, which empties the list when there is a single record; a later
    // test would then report defaults for a user who has set targets.
    const bool defaults = all.isEmpty();
    if (defaults) {
        const Macros m = targetsFor(m_store, userId, type, date);
        // The id is made up from the type's id and matches no stored record, as the defaults have
        // no row of their own here.
        result.insert(QStringLiteral("current"),
                      QJsonObject{{QStringLiteral("id"),
                                   QStringLiteral("defaults-") + QString::fromLatin1(type.id)},
                                  {QStringLiteral("effectiveDate"), date},
                                  {QStringLiteral("kcal"), m.kcal},
                                  {QStringLiteral("proteinG"), m.proteinG},
                                  {QStringLiteral("carbsG"), m.carbsG},
                                  {QStringLiteral("fatG"), m.fatG}});
    } else {
        // Taking the record out, rather than copying it, keeps the current one from showing up
        // again in the history.
        result.insert(QStringLiteral("current"), all.takeAt(0));
    }
    result.insert(QStringLiteral("history"), all);
    result.insert(QStringLiteral("usingDefaults"), defaults);
    return result;
}

} // namespace localbackend
