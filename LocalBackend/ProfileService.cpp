/*
 * Reads and updates the profile columns of an account's row in the users table, which has to exist
 * already. Input is checked before the store is locked or written, so a refused request leaves the
 * row as it was. Preferred foods travel as a JSON array but are kept as text in one column,
 * written by updateProfile() and parsed again by profile().
 */
#include "ProfileService.h"

#include "BackendStore.h"
#include "DayRules.h"
#include "RouteError.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace localbackend {

namespace {

// The comparison is exact, so "Male" with a capital is refused.
const QStringList kGenders = {QStringLiteral("male"), QStringLiteral("female"),
                              QStringLiteral("prefer_not_to_say")};

} // namespace

ProfileService::ProfileService(BackendStore& store)
    : m_store(store) {}

QJsonObject ProfileService::profile(const QString& userId) {
    auto guard = m_store.lock();
    auto row =
        m_store.prepare("SELECT gender, birthdate, preferred_foods FROM users WHERE id = ?1");
    row.bind(1, userId);
    // An account id without a row is answered like a bad token, with 401.
    if (!row.next())
        throw RouteError::unauthorized();
    // Text that does not parse as a JSON array yields an empty array, so this key is present in
    // every answer.
    QJsonObject json{
        {QStringLiteral("preferredFoods"), QJsonDocument::fromJson(row.text(2).toUtf8()).array()}};
    if (const auto gender = row.optionalText(0))
        json.insert(QStringLiteral("gender"), *gender);
    if (const auto birthdate = row.optionalText(1))
        json.insert(QStringLiteral("birthdate"), *birthdate);
    return json;
}

void ProfileService::updateProfile(const QString& userId, const QJsonObject& body) {
    const QJsonValue gender = body.value(QStringLiteral("gender"));
    const QJsonValue birthdate = body.value(QStringLiteral("birthdate"));
    const QJsonValue foods = body.value(QStringLiteral("preferredFoods"));
    // Undefined means the key is absent. An explicit null is not undefined: it reads as an empty
    // string, which is not in the list, and is refused.
    if (!gender.isUndefined() && !kGenders.contains(gender.toString()))
        throw RouteError::badRequest(QStringLiteral("invalid_gender"));
    if (!birthdate.isUndefined() && !dayrules::isDayKey(birthdate.toString()))
        throw RouteError::badRequest(QStringLiteral("invalid_birthdate"));
    if (!foods.isUndefined()) {
        if (!foods.isArray())
            throw RouteError::badRequest(QStringLiteral("invalid_preferred_foods"));
        // One entry that is not a string refuses the whole list; an empty array passes and clears
        // the stored foods.
        for (const QJsonValue& food : foods.toArray()) {
            if (!food.isString())
                throw RouteError::badRequest(QStringLiteral("invalid_preferred_foods"));
        }
    }
    auto guard = m_store.lock();
    // Each key present gets its own statement, which leaves the other columns alone. The lock is
    // held across all three.
    if (!gender.isUndefined())
        m_store.prepare("UPDATE users SET gender = ?2 WHERE id = ?1")
            .bind(1, userId)
            .bind(2, gender.toString())
            .run();
    if (!birthdate.isUndefined())
        m_store.prepare("UPDATE users SET birthdate = ?2 WHERE id = ?1")
            .bind(1, userId)
            .bind(2, birthdate.toString())
            .run();
    if (!foods.isUndefined())
        m_store.prepare("UPDATE users SET preferred_foods = ?2 WHERE id = ?1")
            .bind(1, userId)
            .bind(2,
                  QString::fromUtf8(QJsonDocument(foods.toArray()).toJson(QJsonDocument::Compact)))
            .run();
}

void ProfileService::setLanguage(const QString& userId, const QString& language) {
    // Only the length is checked, from 1 to 16 UTF-16 units; "pt-BR" has 5.
    if (language.isEmpty() || language.size() > 16)
        throw RouteError::badRequest(QStringLiteral("invalid_language"));
    auto guard = m_store.lock();
    m_store.prepare("UPDATE users SET language = ?2 WHERE id = ?1")
        .bind(1, userId)
        .bind(2, language)
        .run();
}

void ProfileService::declineLanguagePrompt(const QString& userId) {
    auto guard = m_store.lock();
    // The flag is only ever set here, so repeating the call leaves the same state.
    m_store.prepare("UPDATE users SET language_prompt_declined = 1 WHERE id = ?1")
        .bind(1, userId)
        .run();
}

} // namespace localbackend
