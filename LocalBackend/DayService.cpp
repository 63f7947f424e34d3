#include "DayService.h"

#include "BackendStore.h"
#include "RouteError.h"

#include <QDate>
#include <QMap>
#include <QSet>

#include <cmath>
#include <optional>

namespace localbackend {

namespace {

const QStringList kMealTypes = {QStringLiteral("breakfast"), QStringLiteral("lunch"),
                                QStringLiteral("dinner"), QStringLiteral("snack")};

struct TargetType {
    const char* id;
    const char* name;
    const char* description;
    bool isDefault;
    bool inferOnTraining;
    double proteinG, carbsG, fatG; // targets until the user sets their own
};

const TargetType kTargetTypes[] = {
    {"default", "Standard day", "Your everyday targets.", true, false, 150, 220, 70},
    {"training", "Training day", "More carbohydrate on days you train.", false, true, 160, 280, 70},
    {"rest", "Rest day", "Fewer carbohydrates on a day off.", false, false, 150, 160, 75},
};

const TargetType* targetType(const QString& id) {
    for (const TargetType& type : kTargetTypes) {
        if (id == QLatin1String(type.id))
            return &type;
    }
    return nullptr;
}

struct Slot {
    const char* id;
    const char* name;
    const char* time;
    const char* mealType;
};

// Every user's day has the same three meal slots.
const Slot kSlots[] = {
    {"slot-breakfast", "Breakfast", "08:00", "breakfast"},
    {"slot-lunch", "Lunch", "12:30", "lunch"},
    {"slot-dinner", "Dinner", "19:00", "dinner"},
};

double round1(double value) {
    return std::round(value * 10.0) / 10.0;
}

struct Macros {
    double kcal = 0;
    double proteinG = 0;
    double carbsG = 0;
    double fatG = 0;

    Macros& operator+=(const Macros& other) {
        kcal += other.kcal;
        proteinG += other.proteinG;
        carbsG += other.carbsG;
        fatG += other.fatG;
        return *this;
    }
    // Kilocalories go out as whole numbers: the app rejects a fraction there.
    QJsonObject json() const {
        return {{QStringLiteral("kcal"), static_cast<qint64>(std::llround(kcal))},
                {QStringLiteral("proteinG"), round1(proteinG)},
                {QStringLiteral("carbsG"), round1(carbsG)},
                {QStringLiteral("fatG"), round1(fatG)}};
    }
};

Macros targetMacros(double proteinG, double carbsG, double fatG) {
    return {4 * proteinG + 4 * carbsG + 9 * fatG, proteinG, carbsG, fatG};
}

struct Food {
    QString id;
    QString name;
    double kcal = 0, proteinG = 0, carbsG = 0, fatG = 0; // per 100 g

    Macros forAmount(std::optional<double> amountG) const {
        const double f = amountG.value_or(0) / 100.0;
        return {kcal * f, proteinG * f, carbsG * f, fatG * f};
    }
    QJsonObject json() const {
        return {{QStringLiteral("id"), id},
                {QStringLiteral("name"), name},
                {QStringLiteral("kcalPer100g"), kcal},
                {QStringLiteral("proteinG"), proteinG},
                {QStringLiteral("carbsG"), carbsG},
                {QStringLiteral("fatG"), fatG}};
    }
};

struct Entry {
    QString id;
    QString date;
    std::optional<QString> mealType;
    std::optional<double> amountG;
    bool verified = false;
    std::optional<QString> source;
    Food food;

    Macros macros() const { return food.forAmount(amountG); }
};

const char* const kEntryColumns =
    "SELECT e.id, e.date, e.meal_type, e.amount_g, e.verified, e.source, "
    "f.id, f.name, f.kcal, f.protein, f.carbs, f.fat "
    "FROM meal_entries e JOIN foods f ON f.id = e.food_id ";

Entry readEntry(const SqlStatement& row) {
    Entry entry;
    entry.id = row.text(0);
    entry.date = row.text(1);
    entry.mealType = row.optionalText(2);
    entry.amountG = row.optionalReal(3);
    entry.verified = row.integer(4) != 0;
    entry.source = row.optionalText(5);
    entry.food = {row.text(6), row.text(7), row.real(8), row.real(9), row.real(10), row.real(11)};
    return entry;
}

QList<Entry> entriesOfDay(BackendStore& store, const QString& userId, const QString& date) {
    auto row = store.prepare(
        (QByteArray(kEntryColumns) + "WHERE e.user_id = ?1 AND e.date = ?2 ORDER BY e.rowid")
            .constData());
    row.bind(1, userId).bind(2, date);
    QList<Entry> entries;
    while (row.next())
        entries.append(readEntry(row));
    return entries;
}

std::optional<Entry> entryById(BackendStore& store, const QString& userId, const QString& id) {
    auto row = store.prepare(
        (QByteArray(kEntryColumns) + "WHERE e.user_id = ?1 AND e.id = ?2").constData());
    row.bind(1, userId).bind(2, id);
    if (!row.next())
        return std::nullopt;
    return readEntry(row);
}

std::optional<Food> foodById(BackendStore& store, const QString& id) {
    auto row = store.prepare("SELECT id, name, kcal, protein, carbs, fat FROM foods WHERE id = ?1");
    row.bind(1, id);
    if (!row.next())
        return std::nullopt;
    return Food{row.text(0), row.text(1), row.real(2), row.real(3), row.real(4), row.real(5)};
}

struct ActiveType {
    const TargetType* type;
    QString source; // "explicit" or "default"
};

ActiveType activeType(BackendStore& store, const QString& userId, const QString& date) {
    auto row = store.prepare("SELECT type_id FROM day_types WHERE user_id = ?1 AND date = ?2");
    row.bind(1, userId).bind(2, date);
    if (row.next()) {
        if (const TargetType* type = targetType(row.text(0)))
            return {type, QStringLiteral("explicit")};
    }
    return {&kTargetTypes[0], QStringLiteral("default")};
}

Macros targetsFor(BackendStore& store, const QString& userId, const TargetType& type,
                  const QString& date) {
    auto row = store.prepare("SELECT protein, carbs, fat FROM macro_targets WHERE user_id = ?1 "
                             "AND type_id = ?2 AND effective_date <= ?3 "
                             "ORDER BY effective_date DESC LIMIT 1");
    row.bind(1, userId).bind(2, QString::fromLatin1(type.id)).bind(3, date);
    if (row.next())
        return targetMacros(row.real(0), row.real(1), row.real(2));
    return targetMacros(type.proteinG, type.carbsG, type.fatG);
}

Macros targetsOfDay(BackendStore& store, const QString& userId, const QString& date) {
    return targetsFor(store, userId, *activeType(store, userId, date).type, date);
}

Macros eatenTotals(const QList<Entry>& entries) {
    Macros totals;
    for (const Entry& entry : entries) {
        if (entry.verified)
            totals += entry.macros();
    }
    return totals;
}

// A day counts as perfect when every macro is within 5 g of its target.
bool hitsTargets(const Macros& totals, const Macros& targets) {
    return std::abs(totals.proteinG - targets.proteinG) <= 5 &&
           std::abs(totals.carbsG - targets.carbsG) <= 5 &&
           std::abs(totals.fatG - targets.fatG) <= 5;
}

QJsonObject streak(BackendStore& store, const QString& userId, const QString& date) {
    auto row = store.prepare("SELECT DISTINCT date FROM meal_entries WHERE user_id = ?1 AND "
                             "verified = 1 AND date <= ?2 ORDER BY date");
    row.bind(1, userId).bind(2, date);
    QStringList days;
    while (row.next())
        days.append(row.text(0));
    QSet<QDate> perfect;
    QList<QDate> ordered;
    for (const QString& day : days) {
        if (hitsTargets(eatenTotals(entriesOfDay(store, userId, day)),
                        targetsOfDay(store, userId, day))) {
            const QDate d = QDate::fromString(day, QStringLiteral("yyyy-MM-dd"));
            perfect.insert(d);
            ordered.append(d);
        }
    }
    qint64 longest = 0;
    qint64 run = 0;
    QDate previous;
    for (const QDate& d : ordered) {
        run = previous.isValid() && previous.daysTo(d) == 1 ? run + 1 : 1;
        longest = std::max(longest, run);
        previous = d;
    }
    // Today still counts towards the run before it is perfect.
    QDate cursor = QDate::fromString(date, QStringLiteral("yyyy-MM-dd"));
    if (!perfect.contains(cursor))
        cursor = cursor.addDays(-1);
    qint64 current = 0;
    while (perfect.contains(cursor)) {
        ++current;
        cursor = cursor.addDays(-1);
    }
    QJsonObject json{{QStringLiteral("current"), current}, {QStringLiteral("longest"), longest}};
    if (!ordered.isEmpty())
        json.insert(QStringLiteral("lastPerfectDate"),
                    ordered.last().toString(QStringLiteral("yyyy-MM-dd")));
    return json;
}

QJsonObject entryJson(const Entry& entry) {
    QJsonObject json{{QStringLiteral("id"), entry.id},
                     {QStringLiteral("verified"), entry.verified},
                     {QStringLiteral("food"), entry.food.json()}};
    if (entry.mealType)
        json.insert(QStringLiteral("mealType"), *entry.mealType);
    if (entry.amountG)
        json.insert(QStringLiteral("amountG"), *entry.amountG);
    if (entry.source)
        json.insert(QStringLiteral("source"), *entry.source);
    return json;
}

// An entry as the add route and the add-entries tool report it.
QJsonObject loggedEntryJson(const Entry& entry) {
    QJsonObject json{{QStringLiteral("id"), entry.id},
                     {QStringLiteral("foodId"), entry.food.id},
                     {QStringLiteral("foodName"), entry.food.name},
                     {QStringLiteral("verified"), entry.verified},
                     {QStringLiteral("macros"), entry.macros().json()}};
    if (entry.mealType)
        json.insert(QStringLiteral("mealType"), *entry.mealType);
    if (entry.amountG)
        json.insert(QStringLiteral("amountG"), *entry.amountG);
    return json;
}

std::optional<double> amountOf(const QJsonValue& value) {
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (!value.isDouble() || !std::isfinite(value.toDouble()) || value.toDouble() < 0)
        throw RouteError::toolError(QStringLiteral("invalid_amount"));
    return value.toDouble();
}

QString requiredString(const QJsonObject& object, const QString& key, const QString& error) {
    const QJsonValue value = object.value(key);
    if (!value.isString() || value.toString().isEmpty())
        throw RouteError::toolError(error);
    return value.toString();
}

// Runs `work` in one transaction, so a refused request changes nothing.
template <class F>
auto transaction(BackendStore& store, F&& work) {
    store.exec("BEGIN");
    try {
        auto result = work();
        store.exec("COMMIT");
        return result;
    } catch (...) {
        store.exec("ROLLBACK");
        throw;
    }
}

void insertEntry(BackendStore& store, const QString& id, const QString& userId, const QString& date,
                 const QString& foodId, const QString& mealType, std::optional<double> amountG,
                 bool verified, const QString& source, const std::optional<QString>& planId) {
    store
        .prepare("INSERT INTO meal_entries(id, user_id, date, food_id, meal_type, amount_g, "
                 "verified, source, plan_id) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)")
        .bind(1, id)
        .bind(2, userId)
        .bind(3, date)
        .bind(4, foodId)
        .bind(5, mealType)
        .bind(6, amountG)
        .bind(7, verified)
        .bind(8, source)
        .bind(9, planId)
        .run();
}

} // namespace

DayService::DayService(BackendStore& store)
    : m_store(store) {}

bool DayService::isDayKey(const QString& text) {
    return text.size() == 10 && QDate::fromString(text, QStringLiteral("yyyy-MM-dd")).isValid();
}

QString DayService::todayKey() const {
    return m_store.todayKey();
}

QJsonObject DayService::dayState(const QString& userId, const QString& date) {
    if (!isDayKey(date))
        throw RouteError::badRequest(QStringLiteral("invalid_date"));
    auto guard = m_store.lock();
    const QList<Entry> entries = entriesOfDay(m_store, userId, date);
    const ActiveType active = activeType(m_store, userId, date);
    const Macros targets = targetsFor(m_store, userId, *active.type, date);
    const Macros eaten = eatenTotals(entries);

    Macros planTotals;
    Macros unverified;
    QJsonArray entryList;
    for (const Entry& entry : entries) {
        planTotals += entry.macros();
        if (!entry.verified)
            unverified += entry.macros();
        entryList.append(entryJson(entry));
    }
    QJsonArray breakdown;
    for (const QString& mealType : kMealTypes) {
        Macros verified;
        Macros planned;
        for (const Entry& entry : entries) {
            if (entry.mealType != mealType)
                continue;
            planned += entry.macros();
            if (entry.verified)
                verified += entry.macros();
        }
        breakdown.append(QJsonObject{{QStringLiteral("mealType"), mealType},
                                     {QStringLiteral("verifiedKcal"), round1(verified.kcal)},
                                     {QStringLiteral("plannedKcal"), round1(planned.kcal)},
                                     {QStringLiteral("verifiedP"), round1(verified.proteinG)},
                                     {QStringLiteral("plannedP"), round1(planned.proteinG)},
                                     {QStringLiteral("verifiedC"), round1(verified.carbsG)},
                                     {QStringLiteral("plannedC"), round1(planned.carbsG)},
                                     {QStringLiteral("verifiedF"), round1(verified.fatG)},
                                     {QStringLiteral("plannedF"), round1(planned.fatG)}});
    }
    QJsonObject plan{{QStringLiteral("date"), date},
                     {QStringLiteral("entries"), entryList},
                     {QStringLiteral("mealBreakdown"), breakdown},
                     {QStringLiteral("totals"), planTotals.json()}};
    if (entries.size() != 0 && unverified.kcal + unverified.proteinG > 0)
        plan.insert(QStringLiteral("unverifiedTotals"), unverified.json());

    QJsonArray slotList;
    bool settled = true;
    for (const Slot& slot : kSlots) {
        bool any = false;
        bool allVerified = true;
        for (const Entry& entry : entries) {
            if (entry.mealType == QLatin1String(slot.mealType)) {
                any = true;
                allVerified = allVerified && entry.verified;
            }
        }
        const bool done = any && allVerified;
        settled = settled && done;
        slotList.append(QJsonObject{
            {QStringLiteral("slotId"), QString::fromLatin1(slot.id)},
            {QStringLiteral("slotType"), QStringLiteral("meal")},
            {QStringLiteral("name"), QString::fromLatin1(slot.name)},
            {QStringLiteral("usualTime"), QString::fromLatin1(slot.time)},
            {QStringLiteral("state"), done ? QStringLiteral("done") : QStringLiteral("upcoming")},
            {QStringLiteral("mealType"), QString::fromLatin1(slot.mealType)}});
    }
    QJsonArray available;
    for (const TargetType& type : kTargetTypes) {
        available.append(
            QJsonObject{{QStringLiteral("id"), QString::fromLatin1(type.id)},
                        {QStringLiteral("name"), QString::fromLatin1(type.name)},
                        {QStringLiteral("description"), QString::fromLatin1(type.description)},
                        {QStringLiteral("isDefault"), type.isDefault},
                        {QStringLiteral("inferOnTraining"), type.inferOnTraining}});
    }
    QJsonArray frequent;
    {
        auto row = m_store.prepare(
            "SELECT f.id, f.name, COUNT(*) AS n FROM meal_entries e JOIN foods f ON "
            "f.id = e.food_id WHERE e.user_id = ?1 GROUP BY f.id ORDER BY n DESC, f.name LIMIT 5");
        row.bind(1, userId);
        while (row.next())
            frequent.append(QJsonObject{{QStringLiteral("foodId"), row.text(0)},
                                        {QStringLiteral("name"), row.text(1)}});
    }

    QJsonObject state{
        {QStringLiteral("date"), date},
        {QStringLiteral("totals"), eaten.json()},
        {QStringLiteral("targets"), targets.json()},
        {QStringLiteral("remainingKcal"),
         static_cast<double>(std::llround(targets.kcal) - std::llround(eaten.kcal))},
        {QStringLiteral("streak"), streak(m_store, userId, date)},
        {QStringLiteral("plan"), plan},
        {QStringLiteral("activeTargetType"),
         QJsonObject{
             {QStringLiteral("id"), QString::fromLatin1(active.type->id)},
             {QStringLiteral("name"), QString::fromLatin1(active.type->name)},
             {QStringLiteral("description"), QString::fromLatin1(active.type->description)}}},
        {QStringLiteral("availableTargetTypes"), available},
        {QStringLiteral("activeTargetSource"), active.source},
        {QStringLiteral("slots"), slotList},
        {QStringLiteral("daySettled"), settled},
        {QStringLiteral("frequentFoods"), frequent},
    };
    auto user = m_store.prepare("SELECT gender FROM users WHERE id = ?1");
    user.bind(1, userId);
    if (user.next()) {
        const QString gender = user.text(0);
        if (gender == QLatin1String("male") || gender == QLatin1String("female"))
            state.insert(QStringLiteral("gender"), gender);
    }
    return state;
}

QJsonObject DayService::todayTotals(const QString& userId, const QString& date) {
    auto guard = m_store.lock();
    const Macros eaten = eatenTotals(entriesOfDay(m_store, userId, date));
    const Macros targets = targetsOfDay(m_store, userId, date);
    const Macros remaining{targets.kcal - eaten.kcal, targets.proteinG - eaten.proteinG,
                           targets.carbsG - eaten.carbsG, targets.fatG - eaten.fatG};
    return {{QStringLiteral("date"), date},
            {QStringLiteral("totals"), eaten.json()},
            {QStringLiteral("targets"), targets.json()},
            {QStringLiteral("remaining"), remaining.json()}};
}

QJsonObject DayService::threadSummary(const QString& userId, const QString& date) {
    auto guard = m_store.lock();
    return {{QStringLiteral("totals"), eatenTotals(entriesOfDay(m_store, userId, date)).json()},
            {QStringLiteral("targets"), targetsOfDay(m_store, userId, date).json()}};
}

QJsonObject DayService::addMealEntries(const QString& userId, const QJsonArray& entries,
                                       const QString& date, bool verified, const QString& source) {
    if (!isDayKey(date))
        throw RouteError::toolError(QStringLiteral("invalid_date"));
    auto guard = m_store.lock();
    return transaction(m_store, [&] {
        QJsonArray ids;
        QJsonArray logged;
        Macros added;
        for (const QJsonValue& value : entries) {
            const QJsonObject input = value.toObject();
            const QString foodId =
                requiredString(input, QStringLiteral("foodId"), QStringLiteral("food_not_found"));
            const QString mealType = requiredString(input, QStringLiteral("mealType"),
                                                    QStringLiteral("invalid_meal_type"));
            const std::optional<double> amountG = amountOf(input.value(QStringLiteral("amountG")));
            if (!foodById(m_store, foodId))
                throw RouteError::toolError(QStringLiteral("food_not_found"));
            const QString id = BackendStore::newId();
            insertEntry(m_store, id, userId, date, foodId, mealType, amountG, verified, source,
                        std::nullopt);
            const Entry entry = *entryById(m_store, userId, id);
            added += entry.macros();
            ids.append(id);
            logged.append(loggedEntryJson(entry));
        }
        return QJsonObject{{QStringLiteral("ids"), ids},
                           {QStringLiteral("createdCount"), ids.size()},
                           {QStringLiteral("date"), date},
                           {QStringLiteral("entries"), logged},
                           {QStringLiteral("totalAdded"), added.json()},
                           {QStringLiteral("totalsAfter"),
                            eatenTotals(entriesOfDay(m_store, userId, date)).json()},
                           {QStringLiteral("targets"), targetsOfDay(m_store, userId, date).json()}};
    });
}

QJsonObject DayService::updateMealEntries(const QString& userId, const QJsonArray& edits) {
    auto guard = m_store.lock();
    return transaction(m_store, [&] {
        QJsonArray updated;
        for (const QJsonValue& value : edits) {
            const QJsonObject edit = value.toObject();
            const QString id = edit.value(QStringLiteral("id")).toString();
            const QJsonObject changes = edit.value(QStringLiteral("changes")).toObject();
            if (!entryById(m_store, userId, id))
                continue;
            if (changes.contains(QStringLiteral("amountG"))) {
                m_store
                    .prepare("UPDATE meal_entries SET amount_g = ?3 WHERE user_id = ?1 AND id = ?2")
                    .bind(1, userId)
                    .bind(2, id)
                    .bind(3, amountOf(changes.value(QStringLiteral("amountG"))))
                    .run();
            }
            if (changes.contains(QStringLiteral("mealType"))) {
                const QString mealType = requiredString(changes, QStringLiteral("mealType"),
                                                        QStringLiteral("invalid_meal_type"));
                m_store
                    .prepare(
                        "UPDATE meal_entries SET meal_type = ?3 WHERE user_id = ?1 AND id = ?2")
                    .bind(1, userId)
                    .bind(2, id)
                    .bind(3, mealType)
                    .run();
            }
            if (changes.contains(QStringLiteral("verified"))) {
                const QJsonValue flag = changes.value(QStringLiteral("verified"));
                if (!flag.isBool())
                    throw RouteError::toolError(QStringLiteral("invalid_verified"));
                m_store
                    .prepare("UPDATE meal_entries SET verified = ?3 WHERE user_id = ?1 AND id = ?2")
                    .bind(1, userId)
                    .bind(2, id)
                    .bind(3, flag.toBool())
                    .run();
            }
            const Entry entry = *entryById(m_store, userId, id);
            updated.append(QJsonObject{{QStringLiteral("id"), entry.id},
                                       {QStringLiteral("foodName"), entry.food.name}});
        }
        return QJsonObject{{QStringLiteral("ok"), true},
                           {QStringLiteral("updatedCount"), updated.size()},
                           {QStringLiteral("updatedEntries"), updated}};
    });
}

QJsonObject DayService::deleteMealEntries(const QString& userId, const QJsonArray& ids) {
    auto guard = m_store.lock();
    return transaction(m_store, [&] {
        qint64 deleted = 0;
        for (const QJsonValue& id : ids) {
            deleted += m_store.prepare("DELETE FROM meal_entries WHERE user_id = ?1 AND id = ?2")
                           .bind(1, userId)
                           .bind(2, id.toString())
                           .run();
        }
        return QJsonObject{{QStringLiteral("ok"), true}, {QStringLiteral("deletedCount"), deleted}};
    });
}

QJsonObject DayService::commitMealPlan(const QString& userId, const QString& planDate,
                                       const QJsonArray& meals, bool verified) {
    if (!isDayKey(planDate))
        throw RouteError::toolError(QStringLiteral("invalid_date"));
    if (meals.isEmpty())
        throw RouteError::toolError(QStringLiteral("empty_plan"));
    auto guard = m_store.lock();
    return transaction(m_store, [&] {
        const QString planId = BackendStore::newId();
        m_store
            .prepare("INSERT INTO meal_plans(id, user_id, date, created_at) VALUES(?1, ?2, ?3, ?4)")
            .bind(1, planId)
            .bind(2, userId)
            .bind(3, planDate)
            .bind(4, m_store.now().toUTC().toString(Qt::ISODate))
            .run();
        QJsonArray entryIds;
        for (const QJsonValue& value : meals) {
            const QJsonObject meal = value.toObject();
            const QString foodId =
                requiredString(meal, QStringLiteral("foodId"), QStringLiteral("food_not_found"));
            const QString mealType = requiredString(meal, QStringLiteral("mealType"),
                                                    QStringLiteral("invalid_meal_type"));
            const std::optional<double> amountG = amountOf(meal.value(QStringLiteral("amountG")));
            if (!foodById(m_store, foodId))
                throw RouteError::toolError(QStringLiteral("food_not_found"));
            const QString id = BackendStore::newId();
            insertEntry(m_store, id, userId, planDate, foodId, mealType, amountG, verified,
                        QStringLiteral("plan"), planId);
            entryIds.append(id);
        }
        return QJsonObject{{QStringLiteral("planId"), planId},
                           {QStringLiteral("entryCount"), entryIds.size()},
                           {QStringLiteral("entryIds"), entryIds}};
    });
}

QJsonObject DayService::verifyMealEntries(const QString& userId, const QJsonArray& ids) {
    auto guard = m_store.lock();
    qint64 verified = 0;
    QString date = m_store.todayKey();
    bool first = true;
    for (const QJsonValue& id : ids) {
        const std::optional<Entry> entry = entryById(m_store, userId, id.toString());
        if (!entry)
            continue;
        if (first)
            date = entry->date;
        first = false;
        verified +=
            m_store.prepare("UPDATE meal_entries SET verified = 1 WHERE user_id = ?1 AND id = ?2")
                .bind(1, userId)
                .bind(2, entry->id)
                .run();
    }
    return {
        {QStringLiteral("verifiedCount"), verified},
        {QStringLiteral("totalsAfter"), eatenTotals(entriesOfDay(m_store, userId, date)).json()}};
}

QJsonObject DayService::setMacroTargets(const QString& userId, const QJsonObject& body) {
    double grams[3];
    const QString keys[3] = {QStringLiteral("proteinG"), QStringLiteral("carbsG"),
                             QStringLiteral("fatG")};
    for (int i = 0; i < 3; ++i) {
        const QJsonValue value = body.value(keys[i]);
        if (!value.isDouble() || !std::isfinite(value.toDouble()) || value.toDouble() < 0 ||
            value.toDouble() > 2000)
            throw RouteError::badRequest(QStringLiteral("invalid_targets"));
        grams[i] = value.toDouble();
    }
    const QString date = body.value(QStringLiteral("effectiveDate")).toString();
    if (!isDayKey(date))
        throw RouteError::badRequest(QStringLiteral("invalid_date"));
    const TargetType* type = &kTargetTypes[0];
    if (body.contains(QStringLiteral("targetTypeId"))) {
        type = targetType(body.value(QStringLiteral("targetTypeId")).toString());
        if (!type)
            throw RouteError::badRequest(QStringLiteral("unknown_target_type"));
    }
    auto guard = m_store.lock();
    const QString id = BackendStore::newId();
    m_store
        .prepare("INSERT OR REPLACE INTO macro_targets(id, user_id, type_id, effective_date, "
                 "protein, carbs, fat) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7)")
        .bind(1, id)
        .bind(2, userId)
        .bind(3, QString::fromLatin1(type->id))
        .bind(4, date)
        .bind(5, grams[0])
        .bind(6, grams[1])
        .bind(7, grams[2])
        .run();
    return {{QStringLiteral("targetId"), id},
            {QStringLiteral("effectiveDate"), date},
            {QStringLiteral("kcal"),
             static_cast<qint64>(std::llround(targetMacros(grams[0], grams[1], grams[2]).kcal))},
            {QStringLiteral("targetTypeName"), QString::fromLatin1(type->name)}};
}

QJsonObject DayService::setDayType(const QString& userId, const QString& typeId,
                                   const QString& date) {
    if (!isDayKey(date))
        throw RouteError::badRequest(QStringLiteral("invalid_date"));
    if (!targetType(typeId))
        throw RouteError::badRequest(QStringLiteral("unknown_target_type"));
    auto guard = m_store.lock();
    m_store.prepare("INSERT OR REPLACE INTO day_types(user_id, date, type_id) VALUES(?1, ?2, ?3)")
        .bind(1, userId)
        .bind(2, date)
        .bind(3, typeId)
        .run();
    return {{QStringLiteral("ok"), true},
            {QStringLiteral("localDate"), date},
            {QStringLiteral("targetTypeId"), typeId},
            {QStringLiteral("source"), QStringLiteral("explicit")}};
}

QJsonObject DayService::proposeMealPlan(const QString& userId, const QString& date,
                                        const QJsonArray& meals) {
    auto guard = m_store.lock();
    Macros totals;
    QMap<QString, Macros> perMeal;
    QJsonArray planned;
    for (const QJsonValue& value : meals) {
        const QJsonObject meal = value.toObject();
        const std::optional<Food> food =
            foodById(m_store, meal.value(QStringLiteral("foodId")).toString());
        if (!food)
            throw RouteError::toolError(QStringLiteral("food_not_found"));
        const double amountG = meal.value(QStringLiteral("amountG")).toDouble();
        const QString mealType = meal.value(QStringLiteral("mealType")).toString();
        const Macros macros = food->forAmount(amountG);
        totals += macros;
        perMeal[mealType] += macros;
        planned.append(QJsonObject{{QStringLiteral("mealType"), mealType},
                                   {QStringLiteral("foodId"), food->id},
                                   {QStringLiteral("foodName"), food->name},
                                   {QStringLiteral("quantity"), amountG},
                                   {QStringLiteral("unit"), QStringLiteral("g")},
                                   {QStringLiteral("amountG"), amountG},
                                   {QStringLiteral("macros"), macros.json()}});
    }
    QJsonObject mealTotals;
    for (auto it = perMeal.cbegin(); it != perMeal.cend(); ++it)
        mealTotals.insert(it.key(), it.value().json());
    return {{QStringLiteral("totals"), totals.json()},
            {QStringLiteral("targets"), targetsOfDay(m_store, userId, date).json()},
            {QStringLiteral("mealTotals"), mealTotals},
            {QStringLiteral("meals"), planned}};
}

} // namespace localbackend
