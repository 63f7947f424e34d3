/*
 * Keeps the scales an account has paired as table rows and answers with them as JSON. create()
 * checks the body, looks for an identical row and returns that one through list(), and inserts
 * only when there is none. The statements on rows all carry the user id, so an account reaches
 * only its own scales. Because create() calls list() with the lock held, the store's lock has to
 * allow the same thread to take it again.
 */
#include "ScaleService.h"

#include "BackendStore.h"
#include "RouteError.h"

#include <QJsonDocument>

namespace localbackend {

namespace {

// Brand and model may be null, while capabilities holds a JSON array as text.
const char* const kSchema = R"sql(
CREATE TABLE IF NOT EXISTS scales(
  id TEXT PRIMARY KEY, user_id TEXT NOT NULL, driver_id TEXT NOT NULL, brand TEXT, model TEXT,
  label TEXT NOT NULL, capabilities TEXT NOT NULL, created_at TEXT NOT NULL);
)sql";

std::optional<QString> optionalText(const QJsonObject& body, const char* key) {
    const QJsonValue value = body.value(QLatin1String(key));
    // Absent and null mean the same here. An empty string is kept as a value, so it does not match
    // a stored null later.
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (!value.isString())
        throw RouteError::badRequest();
    return value.toString();
}

} // namespace

ScaleService::ScaleService(BackendStore& store)
    : m_store(store) {
    auto guard = m_store.lock();
    m_store.exec(kSchema);
}

QJsonArray ScaleService::list(const QString& userId) {
    auto guard = m_store.lock();
    // The stamps are UTC text of one format, so sorting them as text sorts by time; the id settles
    // ties within a millisecond.
    auto rows =
        m_store.prepare("SELECT id, driver_id, brand, model, label, capabilities, "
                        "created_at FROM scales WHERE user_id = ?1 ORDER BY created_at, id");
    rows.bind(1, userId);
    QJsonArray scales;
    while (rows.next()) {
        QJsonObject scale{{QStringLiteral("id"), rows.text(0)},
                          {QStringLiteral("driverId"), rows.text(1)},
                          {QStringLiteral("label"), rows.text(4)},
                          {QStringLiteral("capabilities"),
                           QJsonDocument::fromJson(rows.text(5).toUtf8()).array()},
                          {QStringLiteral("createdAt"), rows.text(6)}};
        // A scale without a brand or model lacks the key instead of carrying null.
        if (const auto brand = rows.optionalText(2))
            scale.insert(QStringLiteral("brand"), *brand);
        if (const auto model = rows.optionalText(3))
            scale.insert(QStringLiteral("model"), *model);
        scales.append(scale);
    }
    return scales;
}

QJsonObject ScaleService::create(const QString& userId, const QJsonObject& body) {
    const QJsonValue driverId = body.value(QStringLiteral("driverId"));
    const QJsonValue label = body.value(QStringLiteral("label"));
    const QJsonValue capabilities = body.value(QStringLiteral("capabilities"));
    // The driver id must not be empty, but the label may be. Capabilities may be missing but not
    // null or another type.
    if (!driverId.isString() || driverId.toString().isEmpty() || !label.isString() ||
        !(capabilities.isArray() || capabilities.isUndefined()))
        throw RouteError::badRequest();
    QJsonArray names;
    // Missing capabilities give an empty array here, so they are stored as [].
    for (const QJsonValue& name : capabilities.toArray()) {
        if (!name.isString())
            throw RouteError::badRequest();
        names.append(name);
    }
    // Read before the lock and the first statement, so a value of the wrong type is refused with
    // nothing written.
    const std::optional<QString> brand = optionalText(body, "brand");
    const std::optional<QString> model = optionalText(body, "model");
    auto guard = m_store.lock();
    // The same compact text is compared and stored, which makes plain text equality work. Order
    // counts: ["a","b"] and ["b","a"] are different scales.
    const QString capabilityText =
        QString::fromUtf8(QJsonDocument(names).toJson(QJsonDocument::Compact));
    // Pairing the same scale again (after a sign-out wiped the device's
    // bindings) sends the same record: the account's scale answers, as a
    // weigh-in sent again answers with the one stored, so that re-pairing
    // never piles up copies.
    {
        // IS matches null with null, where = would not, so a scale without a brand can be found
        // again. If several rows match, the oldest is taken.
        auto same = m_store.prepare(
            "SELECT id FROM scales WHERE user_id = ?1 AND driver_id = ?2 AND brand IS ?3 AND "
            "model IS ?4 AND label = ?5 AND capabilities = ?6 ORDER BY created_at, id LIMIT 1");
        same.bind(1, userId)
            .bind(2, driverId.toString())
            .bind(3, brand)
            .bind(4, model)
            .bind(5, label.toString())
            .bind(6, capabilityText);
        if (same.next()) {
            const QString existing = same.text(0);
            // Going through list() gives the answer the same shape as a listing, with the original
            // id and createdAt.
            for (const QJsonValue& scale : list(userId)) {
                if (scale[QStringLiteral("id")].toString() == existing)
                    return scale.toObject();
            }
        }
    }
    const QString id = BackendStore::newId();
    // Kept in a variable so that the row and the answer carry the same instant.
    const QString createdAt = m_store.now().toUTC().toString(Qt::ISODateWithMs);
    m_store
        .prepare("INSERT INTO scales(id, user_id, driver_id, brand, model, label, capabilities, "
                 "created_at) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)")
        .bind(1, id)
        .bind(2, userId)
        .bind(3, driverId.toString())
        .bind(4, brand)
        .bind(5, model)
        .bind(6, label.toString())
        .bind(7, capabilityText)
        .bind(8, createdAt)
        .run();
    // Built from the values just stored, without reading the row back, so its keys have to stay in
    // step with those in list().
    QJsonObject scale{{QStringLiteral("id"), id},
                      {QStringLiteral("driverId"), driverId.toString()},
                      {QStringLiteral("label"), label.toString()},
                      {QStringLiteral("capabilities"), names},
                      {QStringLiteral("createdAt"), createdAt}};
    if (brand)
        scale.insert(QStringLiteral("brand"), *brand);
    if (model)
        scale.insert(QStringLiteral("model"), *model);
    return scale;
}

// Only the label changes, and an empty one is accepted. The label is part of the comparison in
// create(), so a renamed scale is recognised there only under its new label.
void ScaleService::rename(const QString& userId, const QString& scaleId, const QJsonObject& body) {
    const QJsonValue label = body.value(QStringLiteral("label"));
    if (!label.isString())
        throw RouteError::badRequest();
    auto guard = m_store.lock();
    const int changed =
        m_store.prepare("UPDATE scales SET label = ?3 WHERE user_id = ?1 AND id = ?2")
            .bind(1, userId)
            .bind(2, scaleId)
            .bind(3, label.toString())
            .run();
    // No row changed means the id is unknown or belongs to another account; both answer 404.
    if (changed == 0)
        throw RouteError::notFound();
}

void ScaleService::remove(const QString& userId, const QString& scaleId) {
    auto guard = m_store.lock();
    // The row is deleted outright, so removing the same scale twice answers 404 the second time.
    const int changed = m_store.prepare("DELETE FROM scales WHERE user_id = ?1 AND id = ?2")
                            .bind(1, userId)
                            .bind(2, scaleId)
                            .run();
    if (changed == 0)
        throw RouteError::notFound();
}

} // namespace localbackend
