/*
 * Keeps a size-capped list of foods in recency order and a table from folded search text to food
 * ids, and answers text searches from memory. Foods come in from day plans and from a backend
 * seed; both paths edit a copy of the list and pass it to commitFoods, which sorts, cuts, assigns
 * and saves it. Aliases go through setAliases for memory and storeAliases for the disk. Both
 * setters rebuild the search index before they signal, because the index holds positions in the
 * food list and is stale after any change to it.
 */
#include "cache/LocalFoodCache.h"

#include "cache/LocalCache.h"
#include "net/APIClient.h"
#include "net/FoodLookupEndpoints.h"
#include "platform/FileSystemError.h"
#include "platform/UserDefaults.h"

#include <QCborMap>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <vector>

namespace {

// Plain text order as the stamps and names are compared: canonically
// equivalent texts are equal, others go by Unicode code points (so a capital
// Z sorts before a small a).
int compareText(const QString& a, const QString& b) {
    if (a == b)
        return 0;
    // Compared as code points, not as UTF-16 units: U+1F34E is stored as surrogates starting with
    // D83C, so by units it would sort before U+FF21, although its code point is higher.
    const QList<uint> x = a.normalized(QString::NormalizationForm_C).toUcs4();
    const QList<uint> y = b.normalized(QString::NormalizationForm_C).toUcs4();
    const auto [ix, iy] = std::mismatch(x.begin(), x.end(), y.begin(), y.end());
    // One text ran out without a difference, so the shorter sorts first: "egg" comes before
    // "eggs".
    if (ix == x.end())
        return iy == y.end() ? 0 : -1;
    if (iy == y.end())
        return 1;
    return *ix < *iy ? -1 : 1;
}

} // namespace

LocalFoodCache::LocalFoodCache(LocalCache* cache, APIClient* client, QObject* parent)
    : QObject(parent)
    , m_cache(cache)
    , m_client(client) {
    m_cache->setRememberedFoods(this);
    m_foods = m_cache->loadManualAddFoods();
    const QMap<QString, QString> stored = m_cache->loadManualAddAliases();
    for (auto it = stored.constBegin(); it != stored.constEnd(); ++it) {
        // Stored keys are folded again, so that they match what search and learnAlias produce. If
        // two stored keys fold to the same text, the later one in map order wins.
        const QString key = normalizedKey(it.key());
        if (!key.isEmpty())
            m_aliases.insert(key, it.value());
    }
    // The sort must come before the index is built, since the index records positions in m_foods.
    std::stable_sort(m_foods.begin(), m_foods.end(), &LocalFoodCache::comesBefore);
    rebuildSearchIndex();
    storeAliases();
}

LocalFoodCache::~LocalFoodCache() {
    // The cache holds a plain pointer to this object; clearing it keeps a later wipe from calling
    // into a destroyed instance. The cache must therefore outlive this object.
    m_cache->setRememberedFoods(nullptr);
}

QString LocalFoodCache::normalizedKey(const QString& text) {
    // Decompose, drop the combining marks that carry the diacritics, fold
    // case, then keep letters, marks and numbers.
    const QString folded = text.normalized(QString::NormalizationForm_D).toCaseFolded();
    QList<uint> kept;
    for (const uint point : folded.toUcs4()) {
        switch (QChar::category(char32_t(point))) {
        // After decomposition an accented letter is a base letter followed by its mark, so
        // dropping the mark leaves the plain letter: "é" becomes "e".
        case QChar::Mark_NonSpacing:
            break;
        case QChar::Mark_SpacingCombining:
        case QChar::Mark_Enclosing:
        case QChar::Number_DecimalDigit:
        case QChar::Number_Letter:
        case QChar::Number_Other:
        case QChar::Letter_Uppercase:
        case QChar::Letter_Lowercase:
        case QChar::Letter_Titlecase:
        case QChar::Letter_Modifier:
        case QChar::Letter_Other:
            kept.append(point);
            break;
        // Spaces, punctuation and symbols fall out here, so "Jalapeño 50%" gives "jalapeno50" and
        // a text made only of such characters gives an empty key.
        default:
            break;
        }
    }
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(kept.constData()), kept.size())
        .normalized(QString::NormalizationForm_C);
}

bool LocalFoodCache::comesBefore(const CachedFood& a, const CachedFood& b) {
    const int stamp = compareText(a.lastUsed, b.lastUsed);
    // A greater stamp means more recent and goes first. This relies on stamps whose text order is
    // their time order.
    if (stamp != 0)
        return stamp > 0;
    return compareText(a.name, b.name) < 0;
}

void LocalFoodCache::setFoods(QList<CachedFood> foods) {
    if (foods == m_foods)
        return;
    m_foods = std::move(foods);
    // Rebuilt before the signal, so that a listener that searches at once finds positions that fit
    // the new list.
    rebuildSearchIndex();
    emit foodsChanged();
}

void LocalFoodCache::setAliases(AliasMap aliases) {
    if (aliases == m_aliases)
        return;
    m_aliases = std::move(aliases);
    rebuildSearchIndex();
    emit aliasesChanged();
}

void LocalFoodCache::setSeedAttempted(bool attempted) {
    if (attempted == m_seedAttempted)
        return;
    m_seedAttempted = attempted;
    emit seedAttemptedChanged();
}

void LocalFoodCache::storeAliases() {
    QCborMap map;
    for (auto it = m_aliases.constBegin(); it != m_aliases.constEnd(); ++it)
        map.insert(it.key(), it.value());
    // Every write replaces the settings file and waits for the disk: the
    // start-up write-back of the normalised aliases, usually what is stored
    // already, is left out then.
    UserDefaults& defaults = m_cache->defaults();
    if (defaults.value(LocalCache::manualAddAliasesKey) == QCborValue(map))
        return;
    defaults.setDictionary(LocalCache::manualAddAliasesKey, map);
}

void LocalFoodCache::commitFoods(QList<CachedFood> foods) {
    // Sorting before cutting makes the cut drop the least recently used foods: of 203 foods the
    // last three go.
    std::stable_sort(foods.begin(), foods.end(), &LocalFoodCache::comesBefore);
    if (foods.size() > maxFoods)
        foods.resize(maxFoods);
    setFoods(foods);
    m_cache->saveManualAddFoods(m_foods);
}

void LocalFoodCache::absorb(const QList<Offer>& offers, const QString& dayKey) {
    if (offers.isEmpty())
        return;
    // Updated in place, new foods at the end, so that foods which sort alike
    // keep their previous order.
    QList<CachedFood> foods = m_foods;
    QHash<QString, qsizetype> position;
    for (qsizetype i = 0; i < foods.size(); ++i)
        position.insert(foods.at(i).foodId, i);
    bool changed = false;
    for (const Offer& offer : offers) {
        if (!offer.foodId || offer.foodId->isEmpty())
            continue;
        const auto held = position.constFind(*offer.foodId);
        // A food already stamped with this day or a later one is left alone. This also covers a
        // food offered twice in one call: the first offer stamps it with dayKey, and the second
        // then compares equal and is skipped.
        if (held != position.constEnd() && compareText(foods.at(*held).lastUsed, dayKey) >= 0)
            continue;
        const CachedFood food{*offer.foodId,  offer.name,   offer.kcalPer100g,
                              offer.proteinG, offer.carbsG, offer.fatG,
                              dayKey};
        if (held != position.constEnd()) {
            foods[*held] = food;
        } else {
            // The position is taken before the append, when the size is still the index the new
            // food will get.
            position.insert(food.foodId, foods.size());
            foods.append(food);
        }
        changed = true;
    }
    if (changed)
        commitFoods(std::move(foods));
}

void LocalFoodCache::absorbPlanFoods(const DayState& state, const QString& dayKey) {
    if (!state.plan)
        return;
    QList<Offer> offers;
    offers.reserve(state.plan->entries.size());
    for (const DayState::Plan::Entry& entry : state.plan->entries) {
        const DayState::Plan::Food& food = entry.food;
        offers.append(
            {food.id, food.name, food.kcalPer100g, food.proteinG, food.carbsG, food.fatG});
    }
    absorb(offers, dayKey);
}

void LocalFoodCache::seedIfNeeded() {
    if (m_seedAttempted)
        return;
    // Set before the request starts, so that a second call while it runs does not start another
    // seed.
    setSeedAttempted(true);
    if (m_foods.size() >= maxFoods)
        return;
    runSeed();
}

OwnedTask LocalFoodCache::runSeed() {
    std::optional<RecentFoodsResponse> response;
    try {
        if (m_client)
            response = co_await m_client->request(Endpoints::recentFoods(maxFoods));
    } catch (const APIError&) {
    } catch (const FileSystemError&) {
    }
    // After a caught error or without a client the response is still empty: nothing is merged, but
    // the end is signalled all the same.
    if (response)
        mergeRecentFoods(response->foods);
    emit seedFinished();
}

void LocalFoodCache::mergeRecentFoods(const QList<RecentFood>& recentFoods) {
    if (recentFoods.isEmpty())
        return;
    QList<CachedFood> foods = m_foods;
    QHash<QString, qsizetype> position;
    for (qsizetype i = 0; i < foods.size(); ++i)
        position.insert(foods.at(i).foodId, i);
    bool foodsChanged = false;
    bool aliasesChanged = false;
    for (const RecentFood& recent : recentFoods) {
        const CachedFood food{recent.foodId, recent.name, recent.kcalPer100g, recent.proteinG,
                              recent.carbsG, recent.fatG, recent.lastUsedAt};
        const auto held = position.constFind(recent.foodId);
        if (held == position.constEnd()) {
            position.insert(food.foodId, foods.size());
            foods.append(food);
            foodsChanged = true;
        } else if (compareText(foods.at(*held).lastUsed, recent.lastUsedAt) < 0) {
            // Only a strictly newer stamp replaces the held food; on equal stamps the held values
            // stay.
            foods[*held] = food;
            foodsChanged = true;
        }
        for (const QString& alias : recent.aliases.value_or(QStringList())) {
            const QString key = normalizedKey(alias);
            if (key.isEmpty())
                continue;
            const auto it = m_aliases.constFind(key);
            if (it != m_aliases.constEnd() && it.value() == recent.foodId)
                continue;
            AliasMap aliases = m_aliases;
            aliases.insert(key, recent.foodId);
            // Memory is updated alias by alias, while the disk write waits until after the loop.
            // An alias of a food added in this call has no position yet; commitFoods rebuilds the
            // index and resolves it, unless the cap drops the food.
            setAliases(std::move(aliases));
            aliasesChanged = true;
        }
    }
    if (aliasesChanged)
        storeAliases();
    if (foodsChanged)
        commitFoods(std::move(foods));
}

void LocalFoodCache::learnAlias(const QString& query, const QString& foodId) {
    const QString key = normalizedKey(query);
    // Measured on the folded key, not on the typed text: "é!" folds to "e" and is ignored.
    if (key.size() < 2 || foodId.isEmpty())
        return;
    if (m_aliases.value(key) == foodId && m_aliases.contains(key))
        return;
    AliasMap aliases = m_aliases;
    // A key names one food, so teaching it again for another food replaces the earlier choice.
    aliases.insert(key, foodId);
    setAliases(std::move(aliases));
    storeAliases();
}

QList<CachedFood> LocalFoodCache::search(const QString& query) const {
    const QString q = normalizedKey(query);
    if (q.isEmpty())
        return m_foods;
    // Marks by position: an alias that holds the key marks its food.
    std::vector<char> matched(size_t(m_foods.size()), 0);
    for (qsizetype i = 0; i < m_aliasKeys.size(); ++i) {
        const qsizetype food = m_aliasFood.at(i);
        if (food >= 0 && !matched[size_t(food)] && m_aliasKeys.at(i).contains(q))
            matched[size_t(food)] = 1;
    }
    QList<CachedFood> result;
    // Walking m_foods keeps recency order and lists a food once, however many of its aliases
    // match. Matching is by substring of the folded text: "brûl" finds "Crème Brûlée" through
    // "brul" in "cremebrulee".
    for (qsizetype i = 0; i < m_foods.size(); ++i) {
        if (matched[size_t(i)] || m_foldedNames.at(i).contains(q))
            result.append(m_foods.at(i));
    }
    return result;
}

void LocalFoodCache::rebuildSearchIndex() {
    m_foldedNames.clear();
    m_foldedNames.reserve(m_foods.size());
    QHash<QString, qsizetype> position;
    for (qsizetype i = 0; i < m_foods.size(); ++i) {
        m_foldedNames.append(normalizedKey(m_foods.at(i).name));
        position.insert(m_foods.at(i).foodId, i);
    }
    m_aliasKeys.clear();
    m_aliasFood.clear();
    m_aliasKeys.reserve(m_aliases.size());
    m_aliasFood.reserve(m_aliases.size());
    for (auto it = m_aliases.constBegin(); it != m_aliases.constEnd(); ++it) {
        m_aliasKeys.append(it.key());
        // Both alias lists are appended to in step, so one index serves both. An alias may outlive
        // its food, which the cap can drop; it then gets -1 and search passes over it.
        m_aliasFood.append(position.value(it.value(), -1));
    }
}

void LocalFoodCache::reset() {
    setFoods({});
    setAliases({});
    // With the flag cleared, the next seedIfNeeded asks the backend again.
    setSeedAttempted(false);
}
