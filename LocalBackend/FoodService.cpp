/*
 * Keeps the foods table and its companion food_visibility, and answers in the JSON the routes
 * send. The owner_id of a food decides who may change it: null marks the catalogue, anything else
 * the one account. is_public decides whether other accounts find it in a search, and each insert
 * into foods here is followed by its visibility row. The eaten and recent lists come from
 * meal_entries joined to foods. Methods that touch the store hold its lock while they do, and
 * refusals are thrown before anything is written.
 */
#include "FoodService.h"

#include "BackendStore.h"
#include "DayRules.h"
#include "RouteError.h"

#include <QJsonArray>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <optional>

namespace localbackend {

using namespace dayrules;

namespace {

// False for a missing food, another's food and a catalogue food alike, since a null owner_id
// equals nothing in SQL. It takes no lock: the caller must already hold the store's.
bool ownsFood(BackendStore& store, const QString& userId, const QString& foodId) {
    auto row = store.prepare("SELECT 1 FROM foods WHERE id = ?1 AND owner_id = ?2");
    row.bind(1, foodId).bind(2, userId);
    return !userId.isEmpty() && row.next();
}

} // namespace

FoodService::FoodService(BackendStore& store)
    : m_store(store) {}

QJsonObject FoodService::searchFoods(const QString& userId, const QString& query) {
    auto guard = m_store.lock();
    // A food an account added is its own unless it was made public (one
    // without a visibility row, from before rows were kept, counts as
    // private); the catalogue is everyone's.
    auto row = m_store.prepare(
        "SELECT f.id, f.name, f.brand, f.kcal, f.protein, f.carbs, f.fat FROM foods f "
        "LEFT JOIN food_visibility v ON v.food_id = f.id "
        "WHERE instr(lower(f.name), lower(?1)) > 0 "
        "AND (f.owner_id IS NULL OR f.owner_id = ?2 OR v.is_public = 1) "
        "ORDER BY f.name LIMIT 10");
    // instr compares plain text, so "%" or "_" in the query is no wildcard. The LEFT JOIN keeps
    // foods that have no visibility row; an inner join would drop them from the results.
    row.bind(1, query.trimmed()).bind(2, userId);
    QJsonArray results;
    while (row.next()) {
        QJsonObject food{{QStringLiteral("id"), row.text(0)},
                         {QStringLiteral("name"), row.text(1)},
                         {QStringLiteral("kcalPer100g"), row.real(3)},
                         {QStringLiteral("proteinG"), row.real(4)},
                         {QStringLiteral("carbsG"), row.real(5)},
                         {QStringLiteral("fatG"), row.real(6)},
                         {QStringLiteral("servingLabel"), QStringLiteral("100 g")},
                         {QStringLiteral("source"), QStringLiteral("user")}};
        // A food without a brand has no "brand" key at all, rather than a null one;
        // parseFoodSearch relies on this when it tests contains().
        if (const std::optional<QString> brand = row.optionalText(2))
            food.insert(QStringLiteral("brand"), *brand);
        results.append(food);
    }
    // The count is of the rows returned, so it stops at 10 however many foods match.
    return {{QStringLiteral("count"), results.size()}, {QStringLiteral("results"), results}};
}

QJsonObject FoodService::updateFood(const QString& userId, const QString& foodId,
                                    const QJsonObject& changes) {
    auto guard = m_store.lock();
    auto owner = m_store.prepare("SELECT owner_id FROM foods WHERE id = ?1");
    owner.bind(1, foodId);
    if (!owner.next())
        throw RouteError::toolError(QStringLiteral("not_found"));
    // An empty optional means a catalogue food. Another's food gets the same answer as a missing
    // one, so the reply does not reveal that the id exists.
    const std::optional<QString> ownerId = owner.optionalText(0);
    if (ownerId && *ownerId != userId)
        throw RouteError::toolError(QStringLiteral("not_found"));
    // The copy, its visibility row and the column updates belong to one transaction, so a failure
    // halfway leaves no half-changed copy behind.
    return m_store.transaction([&] {
        // A catalogue food is everyone's: the user's changes go to a private
        // copy of the user's own.
        QString target = foodId;
        // The copy starts with the catalogue's values, so fields the request leaves out keep them.
        // The answer carries the new id, which the client must use from then on: each call with
        // the catalogue id makes another copy.
        if (!ownerId) {
            target = QStringLiteral("food-") + BackendStore::newId();
            m_store
                .prepare("INSERT INTO foods(id, name, brand, kcal, protein, carbs, fat, owner_id) "
                         "SELECT ?2, name, brand, kcal, protein, carbs, fat, ?3 FROM foods "
                         "WHERE id = ?1")
                .bind(1, foodId)
                .bind(2, target)
                .bind(3, userId)
                .run();
            m_store.prepare("INSERT INTO food_visibility(food_id, is_public) VALUES(?1, 0)")
                .bind(1, target)
                .run();
        }
        // Column names come from this fixed table, never from the request.
        static const std::pair<const char*, const char*> kColumns[] = {
            {"name", "UPDATE foods SET name = ?2 WHERE id = ?1"},
            {"brand", "UPDATE foods SET brand = ?2 WHERE id = ?1"},
            {"calories", "UPDATE foods SET kcal = ?2 WHERE id = ?1"},
            {"proteinG", "UPDATE foods SET protein = ?2 WHERE id = ?1"},
            {"carbsG", "UPDATE foods SET carbs = ?2 WHERE id = ?1"},
            {"fatG", "UPDATE foods SET fat = ?2 WHERE id = ?1"},
        };
        // A value of the wrong type, an empty string or a negative number is skipped, not refused,
        // and the call still answers ok. With {"calories": 250, "fatG": -1} kcal becomes 250 and
        // fat stays as it was. An absent key reads as undefined and fails both tests. As empty
        // strings are skipped, a brand can be replaced here but not cleared.
        for (const auto& [key, sql] : kColumns) {
            const QJsonValue value = changes.value(QLatin1String(key));
            const bool textual = qstrcmp(key, "name") == 0 || qstrcmp(key, "brand") == 0;
            if (textual && value.isString() && !value.toString().isEmpty())
                m_store.prepare(sql).bind(1, target).bind(2, value.toString()).run();
            else if (!textual && value.isDouble() && std::isfinite(value.toDouble()) &&
                     value.toDouble() >= 0)
                m_store.prepare(sql).bind(1, target).bind(2, value.toDouble()).run();
        }
        // The row was found or inserted above under the same lock, so the result is dereferenced
        // without a test. Reading it after the updates makes the answer show the new name.
        const Food food = *foodById(m_store, target);
        return QJsonObject{
            {QStringLiteral("ok"), true},
            {QStringLiteral("updatedFood"),
             QJsonObject{{QStringLiteral("id"), food.id}, {QStringLiteral("name"), food.name}}}};
    });
}

QJsonObject FoodService::setFoodVisibility(const QString& userId, const QString& foodId,
                                           bool isPublic) {
    auto guard = m_store.lock();
    // Another's food looks the same as no food.
    if (!ownsFood(m_store, userId, foodId))
        throw RouteError::notFound();
    // ownsFood has just seen the row and the lock is still held, so the food is there when the
    // answer reads its id and name.
    const std::optional<Food> food = foodById(m_store, foodId);
    // An upsert, because an older food may have no visibility row yet: the first call then inserts
    // one and later calls overwrite it.
    m_store
        .prepare("INSERT INTO food_visibility(food_id, is_public) VALUES(?1, ?2) "
                 "ON CONFLICT(food_id) DO UPDATE SET is_public = ?2")
        .bind(1, foodId)
        .bind(2, qint64(isPublic ? 1 : 0))
        .run();
    return {{QStringLiteral("ok"), true},
            {QStringLiteral("updated"), QJsonObject{{QStringLiteral("id"), food->id},
                                                    {QStringLiteral("name"), food->name},
                                                    {QStringLiteral("isPublic"), isPublic}}}};
}

QJsonObject FoodService::eatenHistory(const QString& userId, const QString& query) {
    auto guard = m_store.lock();
    // Grouping by food lists each one once, under its latest date, however often it was logged.
    // Visibility is not tested: a food the user has logged stays listed even if its owner has
    // since made it private.
    auto row = m_store.prepare(
        "SELECT f.id, f.name, MAX(e.date) AS last FROM meal_entries e JOIN foods f "
        "ON f.id = e.food_id WHERE e.user_id = ?1 GROUP BY f.id ORDER BY last DESC, f.name");
    row.bind(1, userId);
    const QString needle = query.trimmed();
    QJsonArray results;
    while (row.next()) {
        const QString name = row.text(1);
        // The name is matched here and not in SQL, so that Qt's case folding, which also covers
        // letters outside ASCII, applies. An empty query matches nothing instead of returning the
        // whole history.
        if (needle.isEmpty() || !name.contains(needle, Qt::CaseInsensitive))
            continue;
        results.append(
            QJsonObject{{QStringLiteral("foodId"), row.text(0)}, {QStringLiteral("name"), name}});
    }
    return {{QStringLiteral("results"), results}};
}

QJsonObject FoodService::recentFoods(const QString& userId, qint64 limit) {
    auto guard = m_store.lock();
    auto row = m_store.prepare(
        "SELECT f.id, f.name, f.kcal, f.protein, f.carbs, f.fat, MAX(e.date) AS last "
        "FROM meal_entries e JOIN foods f ON f.id = e.food_id WHERE e.user_id = ?1 "
        "GROUP BY f.id ORDER BY last DESC, f.name LIMIT ?2");
    // A negative limit becomes 0 and gives an empty list; 5000 becomes 200. As in eatenHistory,
    // each food appears once and foods last used on the same day are ordered by name.
    row.bind(1, userId).bind(2, std::clamp<qint64>(limit, 0, 200));
    QJsonArray foods;
    while (row.next()) {
        foods.append(QJsonObject{{QStringLiteral("foodId"), row.text(0)},
                                 {QStringLiteral("name"), row.text(1)},
                                 {QStringLiteral("kcalPer100g"), row.real(2)},
                                 {QStringLiteral("proteinG"), row.real(3)},
                                 {QStringLiteral("carbsG"), row.real(4)},
                                 {QStringLiteral("fatG"), row.real(5)},
                                 {QStringLiteral("lastUsedAt"), row.text(6)}});
    }
    return {{QStringLiteral("foods"), foods}};
}

// Splits the text into pieces, takes a leading amount off each and searches for what remains. It
// takes no lock of its own: searchFoods locks for each term, so the foods may change between two
// terms.
QJsonObject FoodService::parseFoodSearch(const QString& userId, const QString& text,
                                         const QString& imageKey) {
    if (text.trimmed().compare(QLatin1String("unreadable"), Qt::CaseInsensitive) == 0)
        throw RouteError::toolError(QStringLiteral("analysis_failed"));
    // The photo counts only when there is no text. The second call has a text that is neither
    // empty nor refused, so the recursion ends after one step.
    if (text.trimmed().isEmpty() && !imageKey.isEmpty())
        return parseFoodSearch(userId, QStringLiteral("oats"));
    // "and" separates only as a whole word, so "candy" stays in one piece. "150g oats, banana and
    // milk" gives "150g oats", "banana" and "milk".
    static const QRegularExpression separators(QStringLiteral("\\s*(?:,|\\band\\b|\\n)\\s*"),
                                               QRegularExpression::CaseInsensitiveOption);
    // The amount must open the piece, and the "g" must end a word: "150 g of oats" holds 150
    // grams, while "5 grapes" holds no amount and is searched for as it stands.
    static const QRegularExpression grams(
        QStringLiteral("^(\\d+(?:\\.\\d+)?)\\s*g\\b\\s*(?:of\\s+)?"),
        QRegularExpression::CaseInsensitiveOption);
    QJsonArray terms;
    for (QString piece : text.split(separators, Qt::SkipEmptyParts)) {
        piece = piece.trimmed();
        if (piece.isEmpty())
            continue;
        QJsonObject term;
        // For "150g oats" the match covers the five characters "150g ", so quantityG is 150 and
        // the term "oats". Without an amount quantityG is left out, not set to 0.
        const QRegularExpressionMatch amount = grams.match(piece);
        if (amount.hasMatch()) {
            term.insert(QStringLiteral("quantityG"), amount.captured(1).toDouble());
            piece = piece.mid(amount.capturedLength()).trimmed();
        }
        term.insert(QStringLiteral("term"), piece);
        QJsonArray candidates;
        for (const QJsonValue& found :
             searchFoods(userId, piece).value(QStringLiteral("results")).toArray()) {
            const QJsonObject food = found.toObject();
            QJsonObject candidate{
                {QStringLiteral("foodId"), food.value(QStringLiteral("id"))},
                {QStringLiteral("name"), food.value(QStringLiteral("name"))},
                {QStringLiteral("kcalPer100g"), food.value(QStringLiteral("kcalPer100g"))},
                {QStringLiteral("proteinG"), food.value(QStringLiteral("proteinG"))},
                {QStringLiteral("carbsG"), food.value(QStringLiteral("carbsG"))},
                {QStringLiteral("fatG"), food.value(QStringLiteral("fatG"))},
                {QStringLiteral("source"), QStringLiteral("catalog")},
                {QStringLiteral("isMine"), false}};
            if (food.contains(QStringLiteral("brand")))
                candidate.insert(QStringLiteral("brand"), food.value(QStringLiteral("brand")));
            candidates.append(candidate);
        }
        // searchFoods sorts by name, so the preselected food is the first by name, not the closest
        // match. A term that finds nothing keeps its place in the list, with empty candidates and
        // no preselectedFoodId.
        if (!candidates.isEmpty())
            term.insert(QStringLiteral("preselectedFoodId"),
                        candidates.first().toObject().value(QStringLiteral("foodId")));
        term.insert(QStringLiteral("candidates"), candidates);
        terms.append(term);
    }
    return {{QStringLiteral("terms"), terms}};
}

// Checks nothing itself: a macro that is missing or no number is stored as 0, and a negative one
// as given, so callers must validate first. The energy key is "kcal" here, where confirmFoodAdd
// reads "calories". Returns the new food's id.
QString FoodService::addFood(const QString& userId, const QString& name,
                             const QJsonObject& per100g) {
    auto guard = m_store.lock();
    const QString id = QStringLiteral("food-") + BackendStore::newId();
    m_store
        .prepare("INSERT INTO foods(id, name, kcal, protein, carbs, fat, owner_id) "
                 "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7)")
        .bind(1, id)
        .bind(2, name)
        .bind(3, per100g.value(QStringLiteral("kcal")).toDouble())
        .bind(4, per100g.value(QStringLiteral("proteinG")).toDouble())
        .bind(5, per100g.value(QStringLiteral("carbsG")).toDouble())
        .bind(6, per100g.value(QStringLiteral("fatG")).toDouble())
        .bind(7, userId)
        .run();
    // Estimates, recipes and look-ups are the account's own, found by it alone.
    m_store.prepare("INSERT INTO food_visibility(food_id, is_public) VALUES(?1, 0)")
        .bind(1, id)
        .run();
    return id;
}

QJsonObject FoodService::confirmFoodAdd(const QString& userId, const QJsonObject& body) {
    // Name and numbers are checked before the lock is taken, so a refused body stores nothing. A
    // name of spaces alone counts as missing.
    const QString name = body.value(QStringLiteral("name")).toString().trimmed();
    if (name.isEmpty())
        throw RouteError::toolError(QStringLiteral("missing_name"));
    // The numbers are stored as given: each must be one a food can have. A
    // number left out counts as 0.
    static const std::pair<const char*, double> kLimits[] = {
        {"calories", 10000}, {"proteinG", 1000}, {"carbsG", 1000}, {"fatG", 1000}};
    for (const auto& [key, limit] : kLimits) {
        const QJsonValue value = body.value(QLatin1String(key));
        // Only an absent key is let through. An explicit null is not undefined and fails the
        // number test below. The limits are inclusive: 10000 calories pass, 10000.5 do not.
        if (value.isUndefined())
            continue;
        if (!value.isDouble() || !std::isfinite(value.toDouble()) || value.toDouble() < 0 ||
            value.toDouble() > limit)
            throw RouteError::badRequest();
    }
    auto guard = m_store.lock();
    const QString id = QStringLiteral("food-") + BackendStore::newId();
    auto insert =
        m_store.prepare("INSERT INTO foods(id, name, brand, kcal, protein, carbs, fat, owner_id) "
                        "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
    insert.bind(1, id).bind(2, name).bind(8, userId);
    const QString brand = body.value(QStringLiteral("brand")).toString();
    // An empty brand is stored as NULL, so that searchFoods leaves the key out instead of sending
    // an empty brand.
    if (brand.isEmpty())
        insert.bindNull(3);
    else
        insert.bind(3, brand);
    insert.bind(4, body.value(QStringLiteral("calories")).toDouble())
        .bind(5, body.value(QStringLiteral("proteinG")).toDouble())
        .bind(6, body.value(QStringLiteral("carbsG")).toDouble())
        .bind(7, body.value(QStringLiteral("fatG")).toDouble())
        .run();
    // Private unless the user made it public, whichever road added it (the
    // route or the assistant's tool).
    const bool isPublic = body.value(QStringLiteral("isPublic")).toBool(false);
    // Only a JSON true makes the food public; the string "true" or the number 1 reads as false.
    m_store.prepare("INSERT INTO food_visibility(food_id, is_public) VALUES(?1, ?2)")
        .bind(1, id)
        .bind(2, qint64(isPublic ? 1 : 0))
        .run();
    return {{QStringLiteral("id"), id},
            {QStringLiteral("name"), name},
            {QStringLiteral("created"), true},
            {QStringLiteral("isPublic"), isPublic}};
}

// An unknown id counts as no guest. next() must come first, as it steps to the row that integer(0)
// reads.
bool FoodService::isGuest(const QString& userId) {
    auto guard = m_store.lock();
    auto row = m_store.prepare("SELECT is_guest FROM users WHERE id = ?1");
    row.bind(1, userId);
    return row.next() && row.integer(0) != 0;
}

} // namespace localbackend
