#include "DayService.h"

#include "BackendStore.h"
#include "DayStructureService.h"
#include "RouteError.h"

#include <QDate>
#include <QDateTime>
#include <QJsonDocument>
#include <QMap>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <deque>
#include <initializer_list>
#include <optional>
#include <tuple>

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

// The demo accounts have two types: the default one, which the backend also
// picks by itself on a day with training, and a rest day.
const TargetType kDemoTargetTypes[] = {
    {"default", "default", "Your usual targets; picked by itself on days you train.", true, true,
     150, 220, 70},
    {"rest", "Rest day", "Fewer carbohydrates on a day off.", false, false, 150, 160, 75},
};

bool isDemoUser(BackendStore& store, const QString& userId) {
    auto row = store.prepare("SELECT 1 FROM demo_users WHERE user_id = ?1");
    row.bind(1, userId);
    return row.next();
}

QList<const TargetType*> targetTypesOf(BackendStore& store, const QString& userId) {
    QList<const TargetType*> types;
    if (isDemoUser(store, userId)) {
        for (const TargetType& type : kDemoTargetTypes)
            types.append(&type);
    } else {
        for (const TargetType& type : kTargetTypes)
            types.append(&type);
    }
    return types;
}

const TargetType* targetType(BackendStore& store, const QString& userId, const QString& id) {
    for (const TargetType* type : targetTypesOf(store, userId)) {
        if (id == QLatin1String(type->id))
            return type;
    }
    return nullptr;
}

struct Slot {
    const char* id;
    const char* type; // "meal", "checkup", "training" or one the app does not know
    const char* name;
    const char* time;
    const char* mealType;       // meal slots
    const char* checkupSlotKey; // checkup slots
    const char* fixedState;     // a state the slot always has unless skipped
};

// A demo account's day has a slot of every kind, including a kind and a state
// the app does not know, so that each row of the day screen can be seen.
const Slot kDemoSlots[] = {
    {"slot-morning-checkup", "checkup", "Morning check-in", "07:00", nullptr, "morning", nullptr},
    {"slot-breakfast", "meal", "Breakfast", "08:00", "breakfast", nullptr, nullptr},
    {"slot-lunch", "meal", "Lunch", "12:30", "lunch", nullptr, nullptr},
    {"slot-training", "training", "Workout", "17:30", nullptr, nullptr, nullptr},
    {"slot-dinner", "meal", "Dinner", "19:00", "dinner", nullptr, nullptr},
    {"slot-evening-checkup", "checkup", "Evening check-in", "21:30", nullptr, "evening",
     "in_progress"},
    {"slot-wind-down", "stretching", "Wind down", "22:00", nullptr, nullptr, nullptr},
};

// The demo day's catch-up slot: a snack of the seeding day whose time had
// already passed when the account was seeded, still unanswered.
constexpr const char* kDemoCatchUpId = "slot-demo-snack";

const char* const kCardTools[] = {
    "searchFoods", "getTodayTotals", "setDayType", "setMacroTargets", "updateFood",
    "updateMealEntries", "verifyMealEntries",
    // The language, removal, deletion, estimate, food-add and recipe cards.
    "proposeLanguagePreference", "deactivateFood", "deleteMealEntries", "proposeFoodEstimate",
    "proposeFoodAdd", "proposeRecipe",
    // The plan, log, USDA, food and targets cards.
    "addMealEntries", "proposeMealPlan", "getMealPlan", "getMacroTargets", "lookupUsdaFood",
    "getFoodDetails", "confirmFoodAdd"};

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

// Targets set with calories of their own keep them; others count 4 kcal per
// gram of protein and carbohydrate and 9 per gram of fat.
Macros targetMacros(double proteinG, double carbsG, double fatG,
                    std::optional<double> kcal = std::nullopt) {
    return {kcal.value_or(4 * proteinG + 4 * carbsG + 9 * fatG), proteinG, carbsG, fatG};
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

bool ownsFood(BackendStore& store, const QString& userId, const QString& foodId) {
    auto row = store.prepare("SELECT 1 FROM foods WHERE id = ?1 AND owner_id = ?2");
    row.bind(1, foodId).bind(2, userId);
    return !userId.isEmpty() && row.next();
}

std::optional<Food> foodById(BackendStore& store, const QString& id) {
    auto row = store.prepare("SELECT id, name, kcal, protein, carbs, fat FROM foods WHERE id = ?1");
    row.bind(1, id);
    if (!row.next())
        return std::nullopt;
    return Food{row.text(0), row.text(1), row.real(2), row.real(3), row.real(4), row.real(5)};
}

QJsonObject checkupFieldDefs() {
    auto field = [](const char* key, const char* label, const char* kind, const char* unit,
                    bool required, const char* slot) {
        QJsonObject json{{QStringLiteral("key"), QString::fromLatin1(key)},
                         {QStringLiteral("label"), QString::fromLatin1(label)},
                         {QStringLiteral("inputKind"), QString::fromLatin1(kind)},
                         {QStringLiteral("required"), required},
                         {QStringLiteral("slot"), QString::fromLatin1(slot)}};
        if (unit)
            json.insert(QStringLiteral("unit"), QString::fromLatin1(unit));
        return json;
    };
    return {{QStringLiteral("source"), QStringLiteral("default")},
            {QStringLiteral("fields"),
             QJsonArray{field("weight", "Weight", "number", "kg", true, "morning"),
                        field("sleep", "Slept well", "yes-no", nullptr, false, "morning"),
                        field("energy", "Energy", "number", "/10", false, "both"),
                        field("notes", "Notes", "text", nullptr, false, "evening")}}};
}

struct ActiveType {
    const TargetType* type;
    QString source; // "explicit", "inferred" or "default"
};

bool hasTraining(BackendStore& store, const QString& userId, const QString& date) {
    auto row = store.prepare("SELECT 1 FROM training_logs WHERE user_id = ?1 AND date = ?2");
    row.bind(1, userId).bind(2, date);
    return row.next();
}

ActiveType activeType(BackendStore& store, const QString& userId, const QString& date) {
    auto row = store.prepare("SELECT type_id FROM day_types WHERE user_id = ?1 AND date = ?2");
    row.bind(1, userId).bind(2, date);
    if (row.next()) {
        if (const TargetType* type = targetType(store, userId, row.text(0)))
            return {type, QStringLiteral("explicit")};
    }
    const QList<const TargetType*> types = targetTypesOf(store, userId);
    if (hasTraining(store, userId, date)) {
        for (const TargetType* type : types) {
            if (type->inferOnTraining)
                return {type, QStringLiteral("inferred")};
        }
    }
    return {types.first(), QStringLiteral("default")};
}

Macros targetsFor(BackendStore& store, const QString& userId, const TargetType& type,
                  const QString& date) {
    auto row =
        store.prepare("SELECT protein, carbs, fat, kcal FROM macro_targets WHERE user_id = ?1 "
                      "AND type_id = ?2 AND effective_date <= ?3 "
                      "ORDER BY effective_date DESC LIMIT 1");
    row.bind(1, userId).bind(2, QString::fromLatin1(type.id)).bind(3, date);
    if (row.next())
        return targetMacros(row.real(0), row.real(1), row.real(2), row.optionalReal(3));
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

// A day the streak counts: something of it was eaten, and it hit its targets.
bool countsTowardsStreak(const QList<Entry>& entries, const Macros& targets) {
    const bool anyEaten = std::any_of(entries.begin(), entries.end(),
                                      [](const Entry& entry) { return entry.verified; });
    return anyEaten && hitsTargets(eatenTotals(entries), targets);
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
        if (countsTowardsStreak(entriesOfDay(store, userId, day),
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

// How a day went, in words, from the same totals and targets its day state
// reports: the calories against the target (left or over, as the day's
// remaining calories say) and the macros.
QString dayVerdict(BackendStore& store, const QString& userId, const QString& date) {
    const Macros eaten = eatenTotals(entriesOfDay(store, userId, date));
    const Macros targets = targetsOfDay(store, userId, date);
    const qint64 left = std::llround(targets.kcal) - std::llround(eaten.kcal);
    QString text = QStringLiteral("You ate %1 of %2 kcal, %3 kcal %4")
                       .arg(std::llround(eaten.kcal))
                       .arg(std::llround(targets.kcal))
                       .arg(std::abs(left))
                       .arg(left < 0 ? QStringLiteral("over") : QStringLiteral("left"));
    if (hitsTargets(eaten, targets))
        return text + QStringLiteral(", with protein, carbs and fat each within a few grams of "
                                     "their targets.");
    return text + QStringLiteral(": %1 g protein, %2 g carbs and %3 g fat against %4, %5 and %6 g.")
                      .arg(std::llround(eaten.proteinG))
                      .arg(std::llround(eaten.carbsG))
                      .arg(std::llround(eaten.fatG))
                      .arg(std::llround(targets.proteinG))
                      .arg(std::llround(targets.carbsG))
                      .arg(std::llround(targets.fatG));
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

// One entry of a request that logs food: which food (it must exist), in which
// meal, how much.
struct EntryInput {
    QString foodId;
    QString mealType;
    std::optional<double> amountG;
};

// Whether `userId` may use the food: a catalogue food, one of the user's
// own, or another's that its owner made public. A food the user may not see
// reads as no food at all.
bool foodVisibleTo(BackendStore& store, const QString& userId, const QString& foodId) {
    auto row =
        store.prepare("SELECT 1 FROM foods f LEFT JOIN food_visibility v ON v.food_id = f.id "
                      "WHERE f.id = ?1 AND (f.owner_id IS NULL OR f.owner_id = ?2 OR "
                      "v.is_public = 1)");
    row.bind(1, foodId).bind(2, userId);
    return row.next();
}

EntryInput entryInput(BackendStore& store, const QString& userId, const QJsonObject& object) {
    EntryInput input;
    input.foodId =
        requiredString(object, QStringLiteral("foodId"), QStringLiteral("food_not_found"));
    input.mealType =
        requiredString(object, QStringLiteral("mealType"), QStringLiteral("invalid_meal_type"));
    input.amountG = amountOf(object.value(QStringLiteral("amountG")));
    if (!foodById(store, input.foodId) || !foodVisibleTo(store, userId, input.foodId))
        throw RouteError::toolError(QStringLiteral("food_not_found"));
    return input;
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

// The columns a weigh-in is read back with, in weightSampleJson's order.
// Weigh-ins are read newest first; two logged within the same second (the
// times keep whole seconds) are told apart by the order they were stored
// in, the later one newer, so every reading of "latest" names the same one.
constexpr const char* kWeightColumns =
    "id, weight_kg, logged_at, source, scale_id, impedance_ohms, created_at";

QJsonObject weightSampleJson(const SqlStatement& row) {
    QJsonObject sample{{QStringLiteral("id"), row.text(0)},
                       {QStringLiteral("weightKg"), row.real(1)},
                       {QStringLiteral("loggedAt"), row.text(2)}};
    if (auto source = row.optionalText(3))
        sample.insert(QStringLiteral("source"), *source);
    if (auto scale = row.optionalText(4))
        sample.insert(QStringLiteral("scaleId"), *scale);
    if (auto ohms = row.optionalReal(5))
        sample.insert(QStringLiteral("impedanceOhms"), *ohms);
    if (auto created = row.optionalText(6))
        sample.insert(QStringLiteral("createdAt"), *created);
    return sample;
}

} // namespace

DayService::DayService(BackendStore& store, Options options)
    : m_store(store)
    , m_options(options) {
    // A demo account starts with the demo week's structure (with a later
    // lunch on Saturdays); anyone else starts with none.
    m_structure = std::make_unique<DayStructureService>(store, [&store](const QString& userId) {
        DayStructureService::Seed seed;
        if (!isDemoUser(store, userId))
            return seed;
        qint64 order = 0;
        const auto optional = [](const char* text) {
            return text ? std::optional<QString>(QString::fromLatin1(text)) : std::nullopt;
        };
        for (const Slot& slot : kDemoSlots) {
            seed.rows.append({QString::fromLatin1(slot.id), QString::fromLatin1(slot.type),
                              QString::fromLatin1(slot.name), optional(slot.time),
                              optional(slot.mealType), optional(slot.checkupSlotKey),
                              optional(slot.fixedState), std::nullopt, std::nullopt, order++});
        }
        seed.overrides.append(
            {QStringLiteral("slot-lunch"), QStringLiteral("SAT"), QStringLiteral("13:30"), false});
        return seed;
    });
}

DayService::~DayService() = default;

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

    const bool demo = isDemoUser(m_store, userId);
    const QString today = m_store.todayKey();
    QSet<QString> skipped;
    {
        auto row =
            m_store.prepare("SELECT slot_id FROM skipped_slots WHERE user_id = ?1 AND date = ?2");
        row.bind(1, userId).bind(2, date);
        while (row.next())
            skipped.insert(row.text(0));
    }
    const bool trained = hasTraining(m_store, userId, date);
    std::optional<double> weightKg;
    {
        auto row = m_store.prepare("SELECT weight_kg, logged_at FROM weights WHERE user_id = ?1 "
                                   "AND date = ?2 ORDER BY logged_at DESC, rowid DESC LIMIT 1");
        row.bind(1, userId).bind(2, date);
        if (row.next()) {
            weightKg = row.real(0);
        }
    }
    const QSet<QString> answeredCheckups =
        m_checkupAnswers ? m_checkupAnswers(userId, date, demo ? checkupFieldDefs() : QJsonObject())
                         : QSet<QString>();
    // A slot's state, by one rule: "skipped" when it was skipped that day
    // (a meal only while nothing of it is eaten: food eaten there means the
    // meal was not skipped after all); otherwise a meal slot is "done" once
    // something of it is eaten and no food with an amount is still only
    // planned (a food without an amount cannot be logged as eaten, so it
    // does not hold the meal open: "Yes it was" and "I ate this" log the
    // sized foods alone), a training slot once training
    // is logged that day, a slot with a fixed state keeps it, a check-in once
    // one of the fields its form shows (those of its own slot and those of
    // both) has an answer logged that day (the morning's also once a weight
    // is), and every other slot is "upcoming".
    const auto eatenIn = [&](const char* mealType) {
        return mealType && std::any_of(entries.begin(), entries.end(), [&](const Entry& entry) {
                   return entry.verified && entry.mealType == QLatin1String(mealType);
               });
    };
    auto slotJson = [&](const Slot& slot) {
        QString state = QStringLiteral("upcoming");
        if (skipped.contains(QLatin1String(slot.id)) && !eatenIn(slot.mealType)) {
            state = QStringLiteral("skipped");
        } else if (slot.mealType) {
            bool anyEaten = false;
            bool sizedPlanned = false;
            for (const Entry& entry : entries) {
                if (entry.mealType == QLatin1String(slot.mealType)) {
                    anyEaten = anyEaten || entry.verified;
                    sizedPlanned = sizedPlanned || (!entry.verified && entry.amountG);
                }
            }
            if (anyEaten && !sizedPlanned)
                state = QStringLiteral("done");
        } else if (slot.fixedState) {
            state = QString::fromLatin1(slot.fixedState);
        } else if (QLatin1String(slot.type) == QLatin1String("training")) {
            if (trained)
                state = QStringLiteral("done");
        } else if (slot.checkupSlotKey) {
            const QString key = QString::fromUtf8(slot.checkupSlotKey);
            if ((key == QLatin1String("morning") && weightKg) || answeredCheckups.contains(key) ||
                answeredCheckups.contains(QStringLiteral("both")))
                state = QStringLiteral("done");
        }
        QJsonObject json{{QStringLiteral("slotId"), QString::fromUtf8(slot.id)},
                         {QStringLiteral("slotType"), QString::fromUtf8(slot.type)},
                         {QStringLiteral("name"), QString::fromUtf8(slot.name)},
                         {QStringLiteral("usualTime"), QString::fromLatin1(slot.time)},
                         {QStringLiteral("state"), state}};
        if (slot.mealType)
            json.insert(QStringLiteral("mealType"), QString::fromLatin1(slot.mealType));
        if (slot.checkupSlotKey)
            json.insert(QStringLiteral("checkupSlotKey"), QString::fromLatin1(slot.checkupSlotKey));
        return json;
    };
    // The catch-up rule: a slot waits for catch-up when its usual time on its
    // day has passed by the backend's clock (every slot of an earlier day;
    // today's up to the current minute, local time) and it is neither done nor
    // skipped (its state is still "upcoming").
    const QDateTime localNow = m_store.now().toLocalTime();
    const QString nowTime = localNow.time().toString(QStringLiteral("HH:mm"));
    const auto waits = [&](const QJsonObject& json) {
        if (json.value(QStringLiteral("state")).toString() != QLatin1String("upcoming"))
            return false;
        if (date < today)
            return true;
        return date == today && json.value(QStringLiteral("usualTime")).toString() <= nowTime;
    };
    // A training slot narrowed to a type (by its id, with the type's name
    // while the catalogue still holds it) or to a category; a slot without
    // either counts all training.
    const auto trainingBinding =
        [&](const DayStructureService::Row& row) -> std::optional<QJsonObject> {
        if (row.slotType != QLatin1String("training"))
            return std::nullopt;
        if (row.trainingTypeId && !row.trainingTypeId->isEmpty()) {
            QJsonObject binding{{QStringLiteral("kind"), QStringLiteral("type")},
                                {QStringLiteral("typeId"), *row.trainingTypeId}};
            auto type =
                m_store.prepare("SELECT name FROM training_types WHERE user_id = ?1 AND id = ?2");
            type.bind(1, userId).bind(2, *row.trainingTypeId);
            if (type.next())
                binding.insert(QStringLiteral("value"), type.text(0));
            return binding;
        }
        if (row.trainingCategory && !row.trainingCategory->isEmpty())
            return QJsonObject{{QStringLiteral("kind"), QStringLiteral("category")},
                               {QStringLiteral("value"), *row.trainingCategory}};
        return std::nullopt;
    };
    QJsonArray slotList;
    QJsonArray catchUp;
    // The day's slots follow the user's day structure and its weekday
    // overrides (hidden ones dropped), with the slots that belong to this day
    // alone. A demo account's past days show their meals and training, no
    // slots.
    if (!demo || date >= today) {
        std::deque<QByteArray> texts; // what the slots' fields point into
        const auto keep = [&texts](const std::optional<QString>& value) -> const char* {
            if (!value)
                return nullptr;
            texts.push_back(value->toUtf8());
            return texts.back().constData();
        };
        for (const DayStructureService::Row& row : daySlotRows(userId, date)) {
            const Slot slot{keep(row.id),        keep(row.slotType),
                            keep(row.name),      keep(row.usualTime.value_or(QString())),
                            keep(row.mealType),  keep(row.checkupSlotKey),
                            keep(row.fixedState)};
            QJsonObject json = slotJson(slot);
            if (!row.usualTime)
                json.remove(QStringLiteral("usualTime"));
            if (std::optional<QJsonObject> binding = trainingBinding(row))
                json.insert(QStringLiteral("trainingBinding"), *binding);
            slotList.append(json);
        }
    }
    for (const QJsonValue& slot : std::as_const(slotList)) {
        if (waits(slot.toObject()))
            catchUp.append(slot);
    }
    // Settled when asked to be, or when the day has slots and none of them is
    // still ahead: a slot of any kind that is still upcoming is one the day
    // screen offers as up next, so it holds the day open (nothing waits for
    // catch-up then either). A past day is also settled once it counts
    // towards the streak, by the streak's own rule, so that the week never
    // shows fewer settled days than the streak has in a row.
    bool settled = false;
    {
        auto row = m_store.prepare("SELECT 1 FROM settled_days WHERE user_id = ?1 AND date = ?2");
        row.bind(1, userId).bind(2, date);
        settled = row.next();
    }
    if (!settled && !slotList.isEmpty()) {
        settled = catchUp.isEmpty();
        for (const QJsonValue& slot : slotList) {
            if (slot.toObject().value(QStringLiteral("state")).toString() ==
                QLatin1String("upcoming"))
                settled = false;
        }
    }
    if (!settled && date < today)
        settled = countsTowardsStreak(entries, targets);
    QJsonArray training;
    {
        auto row = m_store.prepare(
            "SELECT type, note, id FROM training_logs WHERE user_id = ?1 AND date = ?2 "
            "ORDER BY rowid");
        row.bind(1, userId).bind(2, date);
        while (row.next()) {
            QJsonObject item{{QStringLiteral("type"), row.text(0)},
                             {QStringLiteral("id"), row.text(2)}};
            if (const std::optional<QString> note = row.optionalText(1))
                item.insert(QStringLiteral("note"), *note);
            training.append(item);
        }
    }
    QJsonArray available;
    for (const TargetType* type : targetTypesOf(m_store, userId)) {
        available.append(
            QJsonObject{{QStringLiteral("id"), QString::fromLatin1(type->id)},
                        {QStringLiteral("name"), QString::fromLatin1(type->name)},
                        {QStringLiteral("description"), QString::fromLatin1(type->description)},
                        {QStringLiteral("isDefault"), type->isDefault},
                        {QStringLiteral("inferOnTraining"), type->inferOnTraining}});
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
        // The food estimate is offered to every account.
        {QStringLiteral("betaFeaturesEnabled"), true},
        {QStringLiteral("slots"), slotList},
        {QStringLiteral("catchUpSlots"), catchUp},
        {QStringLiteral("daySettled"), settled},
        {QStringLiteral("frequentFoods"), frequent},
        {QStringLiteral("training"), training},
    };
    {
        // The weigh-ins up to the end of this day: the latest in full, and
        // those of the thirty days before it.
        auto row = m_store.prepare(
            QStringLiteral("SELECT %1 FROM weights WHERE user_id = ?1 AND "
                           "date <= ?2 ORDER BY logged_at DESC, rowid DESC LIMIT 60")
                .arg(QLatin1String(kWeightColumns))
                .toUtf8()
                .constData());
        row.bind(1, userId).bind(2, date);
        const QString since = QDate::fromString(date, QStringLiteral("yyyy-MM-dd"))
                                  .addDays(-30)
                                  .toString(QStringLiteral("yyyy-MM-dd"));
        QJsonArray recent;
        while (row.next()) {
            const QJsonObject sample = weightSampleJson(row);
            if (recent.isEmpty())
                state.insert(QStringLiteral("latestWeight"), sample);
            if (QDateTime::fromString(sample.value(QStringLiteral("loggedAt")).toString(),
                                      Qt::ISODate)
                    .toLocalTime()
                    .date()
                    .toString(QStringLiteral("yyyy-MM-dd")) < since)
                break;
            recent.append(sample);
        }
        if (!recent.isEmpty())
            state.insert(QStringLiteral("recentWeights"), recent);
    }
    if (demo) {
        state.insert(QStringLiteral("checkupFieldDefs"), checkupFieldDefs());
        // Today's checkup still waits for two answers, so the reminders
        // mention it.
        if (date == today)
            state.insert(
                QStringLiteral("checkup"),
                QJsonObject{{QStringLiteral("pendingMandatoryKeys"),
                             QJsonArray{QStringLiteral("sleep"), QStringLiteral("energy")}}});
    }
    if (m_options.toolDisplayCards) {
        QJsonObject display;
        for (const char* tool : kCardTools)
            display.insert(QLatin1String(tool), QStringLiteral("card"));
        state.insert(QStringLiteral("toolDisplay"), display);
    }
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
            {QStringLiteral("remaining"), remaining.json()},
            {QStringLiteral("remainingKcal"),
             static_cast<qint64>(std::llround(targets.kcal) - std::llround(eaten.kcal))}};
}

QJsonObject DayService::threadSummary(const QString& userId, const QString& date) {
    auto guard = m_store.lock();
    QJsonObject summary{
        {QStringLiteral("totals"), eatenTotals(entriesOfDay(m_store, userId, date)).json()},
        {QStringLiteral("targets"), targetsOfDay(m_store, userId, date).json()}};
    auto weight = m_store.prepare("SELECT weight_kg FROM weights WHERE user_id = ?1 AND date = ?2 "
                                  "ORDER BY logged_at DESC, rowid DESC LIMIT 1");
    weight.bind(1, userId).bind(2, date);
    if (weight.next())
        summary.insert(QStringLiteral("weightKg"), weight.real(0));
    QJsonArray training;
    auto row = m_store.prepare(
        "SELECT type, note FROM training_logs WHERE user_id = ?1 AND date = ?2 ORDER BY rowid");
    row.bind(1, userId).bind(2, date);
    while (row.next()) {
        QJsonObject item{{QStringLiteral("type"), row.text(0)}};
        if (const std::optional<QString> note = row.optionalText(1))
            item.insert(QStringLiteral("note"), *note);
        training.append(item);
    }
    if (!training.isEmpty())
        summary.insert(QStringLiteral("training"), training);
    // A committed plan with meals not yet confirmed is still open.
    auto open = m_store.prepare("SELECT 1 FROM meal_entries WHERE user_id = ?1 AND date = ?2 AND "
                                "plan_id IS NOT NULL AND verified = 0 LIMIT 1");
    open.bind(1, userId).bind(2, date);
    const bool hasOpenPlan = open.next();
    summary.insert(QStringLiteral("hasOpenPlan"), hasOpenPlan);
    if (hasOpenPlan)
        summary.insert(QStringLiteral("openPlan"),
                       QJsonObject{{QStringLiteral("kind"), QStringLiteral("meal_plan")}});
    return summary;
}

void DayService::ensureSeeded(const QString& userId, const QString& guestId) {
    if (!m_options.seedDemoDays)
        return;
    auto guard = m_store.lock();
    if (isDemoUser(m_store, userId))
        return;
    // A guest's demo starts empty, as the app's demo greets a guest itself.
    auto guest = m_store.prepare("SELECT is_guest FROM users WHERE id = ?1");
    guest.bind(1, userId);
    if (guest.next() && guest.integer(0) != 0)
        return;
    // Only an account with nothing of its own yet gets the demo week.
    auto any = m_store.prepare("SELECT 1 FROM meal_entries WHERE user_id = ?1 UNION ALL "
                               "SELECT 1 FROM threads WHERE user_id = ?1 LIMIT 1");
    any.bind(1, userId);
    if (any.next())
        return;
    bool takesOverDemo = false;
    if (!guestId.isEmpty() && guestId != userId) {
        auto demo = m_store.prepare("SELECT 1 FROM users u JOIN threads t ON t.user_id = u.id "
                                    "WHERE u.id = ?1 AND u.is_guest = 1 LIMIT 1");
        demo.bind(1, guestId);
        takesOverDemo = demo.next();
    }
    m_store.transaction([&] {
        m_store.prepare("INSERT INTO demo_users(user_id) VALUES(?1)").bind(1, userId).run();
        // The body gauge and header read the gender; keep one the user set.
        m_store.prepare("UPDATE users SET gender = 'female' WHERE id = ?1 AND gender IS NULL")
            .bind(1, userId)
            .run();
        const QDate today = QDate::fromString(m_store.todayKey(), QStringLiteral("yyyy-MM-dd"));
        auto key = [&](int daysAgo) {
            return today.addDays(-daysAgo).toString(QStringLiteral("yyyy-MM-dd"));
        };
        // Seeded times never lie ahead of the backend's clock: what today's
        // usual hour has not reached yet happened just now.
        const QDateTime seededAt = m_store.now().toUTC();
        auto at = [&](int daysAgo, int hour, int minute) {
            return std::min(QDateTime(today.addDays(-daysAgo), QTime(hour, minute)).toUTC(),
                            seededAt)
                .toString(Qt::ISODate);
        };
        auto entry = [&](const QString& date, const char* foodId, const char* mealType,
                         std::optional<double> amountG, bool verified, const char* source,
                         const std::optional<QString>& planId) {
            insertEntry(m_store, BackendStore::newId(), userId, date, QString::fromLatin1(foodId),
                        QString::fromLatin1(mealType), amountG, verified,
                        QString::fromLatin1(source), planId);
        };
        auto plan = [&](int daysAgo) {
            const QString id = BackendStore::newId();
            m_store
                .prepare("INSERT INTO meal_plans(id, user_id, date, created_at) "
                         "VALUES(?1, ?2, ?3, ?4)")
                .bind(1, id)
                .bind(2, userId)
                .bind(3, key(daysAgo))
                .bind(4, at(daysAgo + 1, 20, 0))
                .run();
            return id;
        };
        auto train = [&](int daysAgo, const char* type, const char* note) {
            m_store
                .prepare("INSERT INTO training_logs(id, user_id, date, type, note) "
                         "VALUES(?1, ?2, ?3, ?4, ?5)")
                .bind(1, BackendStore::newId())
                .bind(2, userId)
                .bind(3, key(daysAgo))
                .bind(4, QString::fromLatin1(type))
                .bind(5, note ? std::optional<QString>(QString::fromLatin1(note)) : std::nullopt)
                .run();
        };
        auto weigh = [&](int daysAgo, double kg, const char* source = "manual") {
            m_store
                .prepare("INSERT INTO weights(id, user_id, date, weight_kg, logged_at, source, "
                         "scale_id, created_at) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?5)")
                .bind(1, BackendStore::newId())
                .bind(2, userId)
                .bind(3, key(daysAgo))
                .bind(4, kg)
                .bind(5, at(daysAgo, 7, 5))
                .bind(6, QString::fromLatin1(source))
                .bind(7, qstrcmp(source, "ble_scale") == 0
                             ? std::optional<QString>(QStringLiteral("scale-demo"))
                             : std::nullopt)
                .run();
        };
        auto thread = [&](int daysAgo, const char* question, const QString& answer) {
            const QString id = BackendStore::newId();
            m_store
                .prepare("INSERT INTO threads(id, user_id, local_date, created_at) "
                         "VALUES(?1, ?2, ?3, ?4)")
                .bind(1, id)
                .bind(2, userId)
                .bind(3, key(daysAgo))
                .bind(4, at(daysAgo, 8, 0))
                .run();
            const char* const roles[] = {"user", "assistant"};
            const QString texts[] = {QString::fromUtf8(question), answer};
            for (int i = 0; i < 2; ++i) {
                const QJsonArray parts{QJsonObject{{QStringLiteral("type"), QStringLiteral("text")},
                                                   {QStringLiteral("text"), texts[i]}}};
                m_store
                    .prepare("INSERT INTO messages(thread_id, id, role, parts, created_at) "
                             "VALUES(?1, ?2, ?3, ?4, ?5)")
                    .bind(1, id)
                    .bind(2, QStringLiteral("msg-") + BackendStore::newId())
                    .bind(3, QString::fromLatin1(roles[i]))
                    .bind(4, QString::fromUtf8(QJsonDocument(parts).toJson(QJsonDocument::Compact)))
                    .bind(5, at(daysAgo, 8, i))
                    .run();
            }
        };

        // Today: breakfast eaten, lunch skipped, a brunch no slot claims,
        // dinner planned (a saved plan, still open) with two amounts open.
        // (An account that takes a guest's demo over keeps today's meals
        // open: the demo planned them, and its plan waits to be saved.)
        const QString now = key(0);
        const QString dinnerPlan = plan(0);
        if (!takesOverDemo)
            entry(now, "food-oats", "breakfast", 60.0, true, "chat", std::nullopt);
        entry(now, "food-greek-yogurt", "brunch", 150.0, false, "chat", std::nullopt);
        entry(now, "food-salmon", "dinner", 160.0, false, "chat", dinnerPlan);
        entry(now, "food-potato", "dinner", std::nullopt, false, "chat", dinnerPlan);
        entry(now, "food-broccoli", "dinner", std::nullopt, false, "chat", dinnerPlan);
        if (!takesOverDemo)
            m_store.prepare("INSERT INTO skipped_slots(user_id, date, slot_id) VALUES(?1, ?2, ?3)")
                .bind(1, userId)
                .bind(2, now)
                .bind(3, QStringLiteral("slot-lunch"))
                .run();
        train(0, "Strength", "Upper body");
        weigh(0, 72.4);
        // A snack of today whose time had passed by the time of seeding and
        // that is still open: the day's catch-up slot. Its answers go to the
        // snack of today.
        const QTime clockTime = seededAt.toLocalTime().time();
        const int snackMinute =
            std::max(0, (clockTime.hour() * 60 + clockTime.minute() - 60) / 30 * 30);
        m_store
            .prepare("INSERT INTO dated_slots(user_id, date, slot_id, slot_type, name, usual_time, "
                     "meal_type) VALUES(?1, ?2, ?3, 'meal', 'Snack', ?4, 'snack')")
            .bind(1, userId)
            .bind(2, now)
            .bind(3, QString::fromLatin1(kDemoCatchUpId))
            .bind(4, QTime(snackMinute / 60, snackMinute % 60).toString(QStringLiteral("HH:mm")))
            .run();
        entry(now, "food-banana", "snack", 120.0, false, "chat", std::nullopt);

        // Three days that hit the targets (the streak), from committed plans.
        for (int daysAgo = 1; daysAgo <= 3; ++daysAgo) {
            const QString planId = plan(daysAgo);
            const QString date = key(daysAgo);
            entry(date, "food-chicken", "lunch", 208.0, true, "plan", planId);
            entry(date, "food-rice", "lunch", 390.0, true, "plan", planId);
            entry(date, "food-chicken", "dinner", 208.0, true, "plan", planId);
            entry(date, "food-rice", "dinner", 390.0, true, "plan", planId);
            entry(date, "food-olive-oil", "dinner", 53.0, true, "plan", planId);
        }
        train(1, "Running", "5 km easy");
        train(3, "Strength", nullptr);
        weigh(1, 72.6);
        weigh(3, 72.9);
        // Four days ago: a plan whose breakfast and lunch were eaten and whose
        // dinner was never confirmed.
        const QString openPlan = plan(4);
        entry(key(4), "food-oats", "breakfast", 80.0, true, "plan", openPlan);
        entry(key(4), "food-chicken", "lunch", 180.0, true, "plan", openPlan);
        entry(key(4), "food-rice", "lunch", 250.0, true, "plan", openPlan);
        entry(key(4), "food-salmon", "dinner", 160.0, false, "plan", openPlan);
        entry(key(4), "food-potato", "dinner", 300.0, false, "plan", openPlan);
        weigh(4, 73.0);
        // The two days before it were logged as they were eaten, each a
        // little off its targets, so that every past day of the week holds
        // what a user who lived it would have logged.
        for (const auto& [foodId, mealType, grams] :
             std::initializer_list<std::tuple<const char*, const char*, double>>{
                 {"food-oats", "breakfast", 80},
                 {"food-greek-yogurt", "breakfast", 200},
                 {"food-chicken", "lunch", 180},
                 {"food-rice", "lunch", 300},
                 {"food-salmon", "dinner", 160},
                 {"food-potato", "dinner", 300},
                 {"food-banana", "snack", 120}})
            entry(key(5), foodId, mealType, grams, true, "manual", std::nullopt);
        for (const auto& [foodId, mealType, grams] :
             std::initializer_list<std::tuple<const char*, const char*, double>>{
                 {"food-bread", "breakfast", 100},
                 {"food-egg", "breakfast", 120},
                 {"food-chicken", "lunch", 200},
                 {"food-rice", "lunch", 250},
                 {"food-salmon", "dinner", 180},
                 {"food-potato", "dinner", 250},
                 {"food-olive-oil", "dinner", 10},
                 {"food-almonds", "snack", 30}})
            entry(key(6), foodId, mealType, grams, true, "manual", std::nullopt);
        // Four months of weighing before that, a slow loss with day-to-day
        // noise, a few gaps (a holiday among them) and every source; and one
        // weigh-in long before the rest.
        for (int daysAgo = 5; daysAgo <= 120; ++daysAgo) {
            if (daysAgo % 9 == 0 || (daysAgo >= 40 && daysAgo <= 46))
                continue;
            const double noise = ((daysAgo * 37) % 11 - 5) * 0.08;
            const double kg = std::round((73.0 + (daysAgo - 4) * 0.025 + noise) * 10) / 10;
            const char* source = daysAgo % 5 == 0   ? "ble_scale"
                                 : daysAgo % 7 == 0 ? "apple_health"
                                                    : "manual";
            weigh(daysAgo, kg, source);
        }
        weigh(200, 78.4);

        thread(0, "Plan my dinner", QStringLiteral("Salmon with potatoes and broccoli tonight."));
        thread(1, "How am I doing?", dayVerdict(m_store, userId, key(1)));
        thread(2, "Plan my day",
               QStringLiteral("Here's a plan that keeps you close to your targets."));
        thread(3, "Log my workout", QStringLiteral("Logged your strength session."));
        thread(4, "Plan my day",
               QStringLiteral("Here's a plan for today. Confirm the meals as you eat them."));
        return 0;
    });
}

QJsonObject DayService::skipSlot(const QString& userId, const QString& slotId, const QString& date,
                                 bool skip) {
    if (!isDayKey(date))
        throw RouteError::toolError(QStringLiteral("invalid_date"));
    bool known = m_structure->hasSlot(userId, slotId);
    for (const DayStructureService::Row& slot : daySlotRows(userId, date))
        known = known || slot.id == slotId;
    if (!known)
        throw RouteError::toolError(QStringLiteral("slot_not_found"));
    auto guard = m_store.lock();
    m_store
        .prepare(skip ? "INSERT OR IGNORE INTO skipped_slots(user_id, date, slot_id) "
                        "VALUES(?1, ?2, ?3)"
                      : "DELETE FROM skipped_slots WHERE user_id = ?1 AND date = ?2 AND "
                        "slot_id = ?3")
        .bind(1, userId)
        .bind(2, date)
        .bind(3, slotId)
        .run();
    return {{skip ? QStringLiteral("skipped") : QStringLiteral("unskipped"), true},
            {QStringLiteral("slotId"), slotId},
            {QStringLiteral("date"), date}};
}

QJsonObject DayService::proposePortions(const QString& userId, const QString& date,
                                        const QString& mealType) {
    if (!isDayKey(date))
        throw RouteError::toolError(QStringLiteral("invalid_date"));
    auto guard = m_store.lock();
    const Macros targets = targetsOfDay(m_store, userId, date);
    if (!(targets.kcal > 0))
        throw RouteError::toolError(QStringLiteral("analysis_failed"));
    const QList<Entry> entries = entriesOfDay(m_store, userId, date);
    double planned = 0;
    QList<const Entry*> unsized;
    for (const Entry& entry : entries) {
        planned += entry.macros().kcal;
        if (!entry.amountG && entry.mealType &&
            entry.mealType->trimmed().compare(mealType.trimmed(), Qt::CaseInsensitive) == 0)
            unsized.append(&entry);
    }
    const double open = targets.kcal - planned;
    const double budget = std::max(100.0, open / 3);
    QJsonArray proposals;
    for (const Entry* entry : unsized) {
        const double share = budget / unsized.size();
        const double grams = entry->food.kcal > 0 ? share / entry->food.kcal * 100 : 100;
        proposals.append(QJsonObject{{QStringLiteral("entryId"), entry->id},
                                     {QStringLiteral("amountG"), std::round(grams * 10) / 10}});
    }
    return {{QStringLiteral("proposals"), proposals}, {QStringLiteral("feasible"), open > 0}};
}

QJsonObject DayService::repeatDay(const QString& userId, const QString& sourceDate,
                                  const QString& targetDate) {
    if (!isDayKey(sourceDate) || !isDayKey(targetDate))
        throw RouteError::toolError(QStringLiteral("invalid_date"));
    if (sourceDate == targetDate)
        throw RouteError::toolError(QStringLiteral("same_day"));
    auto guard = m_store.lock();
    return m_store.transaction([&] {
        qint64 copied = 0;
        for (const Entry& entry : entriesOfDay(m_store, userId, sourceDate)) {
            insertEntry(m_store, BackendStore::newId(), userId, targetDate, entry.food.id,
                        entry.mealType.value_or(QStringLiteral("snack")), entry.amountG, false,
                        QStringLiteral("repeat"), std::nullopt);
            ++copied;
        }
        return QJsonObject{{QStringLiteral("copied"), copied},
                           {QStringLiteral("strategy"), QStringLiteral("copy_as_planned")},
                           {QStringLiteral("sourceDate"), sourceDate},
                           {QStringLiteral("targetDate"), targetDate}};
    });
}

void DayService::settleDay(const QString& userId, const QString& date) {
    auto guard = m_store.lock();
    m_store.prepare("INSERT OR IGNORE INTO settled_days(user_id, date) VALUES(?1, ?2)")
        .bind(1, userId)
        .bind(2, date)
        .run();
}

QJsonObject DayService::logWeight(const QString& userId, const QString& date, double weightKg) {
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

QJsonObject DayService::logWeightFromBody(const QString& userId, const QJsonObject& body) {
    const QJsonValue kg = body.value(QStringLiteral("weightKg"));
    if (!kg.isDouble() || !std::isfinite(kg.toDouble()) || kg.toDouble() < 20 ||
        kg.toDouble() > 400)
        throw RouteError::badRequest(QStringLiteral("invalid_weight"));
    const QDateTime now = m_store.now().toUTC();
    QDateTime loggedAt = now;
    if (body.contains(QStringLiteral("loggedAt"))) {
        const QString text = body.value(QStringLiteral("loggedAt")).toString();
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
    const QString id = BackendStore::newId();
    const QString stamp = loggedAt.toString(Qt::ISODate);
    m_store
        .prepare("INSERT INTO weights(id, user_id, date, weight_kg, logged_at, source, scale_id, "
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
    return {{QStringLiteral("id"), id},
            {QStringLiteral("weightKg"), kg.toDouble()},
            {QStringLiteral("loggedAt"), stamp}};
}

QJsonArray DayService::weightHistory(const QString& userId, const QJsonObject& body) {
    auto guard = m_store.lock();
    QJsonArray samples;
    if (body.contains(QStringLiteral("localDate"))) {
        const QString date = body.value(QStringLiteral("localDate")).toString();
        if (!QDate::fromString(date, QStringLiteral("yyyy-MM-dd")).isValid())
            throw RouteError::badRequest();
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

QJsonObject DayService::deleteWeight(const QString& userId, const QJsonObject& body) {
    auto guard = m_store.lock();
    const auto remove = [&](const QString& id) {
        return m_store.prepare("DELETE FROM weights WHERE user_id = ?1 AND id = ?2")
                   .bind(1, userId)
                   .bind(2, id)
                   .run() > 0;
    };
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
    const QString id = body.value(QStringLiteral("id")).toString();
    if (!remove(id))
        return {{QStringLiteral("error"), QStringLiteral("not_found")}};
    return {{QStringLiteral("ok"), true}, {QStringLiteral("id"), id}};
}

QJsonObject DayService::searchFoods(const QString& userId, const QString& query) {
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
        if (const std::optional<QString> brand = row.optionalText(2))
            food.insert(QStringLiteral("brand"), *brand);
        results.append(food);
    }
    return {{QStringLiteral("count"), results.size()}, {QStringLiteral("results"), results}};
}

QJsonObject DayService::updateFood(const QString& userId, const QString& foodId,
                                   const QJsonObject& changes) {
    auto guard = m_store.lock();
    auto owner = m_store.prepare("SELECT owner_id FROM foods WHERE id = ?1");
    owner.bind(1, foodId);
    if (!owner.next())
        throw RouteError::toolError(QStringLiteral("not_found"));
    const std::optional<QString> ownerId = owner.optionalText(0);
    if (ownerId && *ownerId != userId)
        throw RouteError::toolError(QStringLiteral("not_found"));
    return m_store.transaction([&] {
        // A catalogue food is everyone's: the user's changes go to a private
        // copy of the user's own.
        QString target = foodId;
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
        for (const auto& [key, sql] : kColumns) {
            const QJsonValue value = changes.value(QLatin1String(key));
            const bool textual = qstrcmp(key, "name") == 0 || qstrcmp(key, "brand") == 0;
            if (textual && value.isString() && !value.toString().isEmpty())
                m_store.prepare(sql).bind(1, target).bind(2, value.toString()).run();
            else if (!textual && value.isDouble() && std::isfinite(value.toDouble()) &&
                     value.toDouble() >= 0)
                m_store.prepare(sql).bind(1, target).bind(2, value.toDouble()).run();
        }
        const Food food = *foodById(m_store, target);
        return QJsonObject{
            {QStringLiteral("ok"), true},
            {QStringLiteral("updatedFood"),
             QJsonObject{{QStringLiteral("id"), food.id}, {QStringLiteral("name"), food.name}}}};
    });
}

QJsonObject DayService::setFoodVisibility(const QString& userId, const QString& foodId,
                                          bool isPublic) {
    auto guard = m_store.lock();
    // Another's food looks the same as no food.
    if (!ownsFood(m_store, userId, foodId))
        throw RouteError::notFound();
    const std::optional<Food> food = foodById(m_store, foodId);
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

QJsonObject DayService::eatenHistory(const QString& userId, const QString& query) {
    auto guard = m_store.lock();
    auto row = m_store.prepare(
        "SELECT f.id, f.name, MAX(e.date) AS last FROM meal_entries e JOIN foods f "
        "ON f.id = e.food_id WHERE e.user_id = ?1 GROUP BY f.id ORDER BY last DESC, f.name");
    row.bind(1, userId);
    const QString needle = query.trimmed();
    QJsonArray results;
    while (row.next()) {
        const QString name = row.text(1);
        if (needle.isEmpty() || !name.contains(needle, Qt::CaseInsensitive))
            continue;
        results.append(
            QJsonObject{{QStringLiteral("foodId"), row.text(0)}, {QStringLiteral("name"), name}});
    }
    return {{QStringLiteral("results"), results}};
}

QJsonObject DayService::recentFoods(const QString& userId, qint64 limit) {
    auto guard = m_store.lock();
    auto row = m_store.prepare(
        "SELECT f.id, f.name, f.kcal, f.protein, f.carbs, f.fat, MAX(e.date) AS last "
        "FROM meal_entries e JOIN foods f ON f.id = e.food_id WHERE e.user_id = ?1 "
        "GROUP BY f.id ORDER BY last DESC, f.name LIMIT ?2");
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

QJsonObject DayService::parseFoodSearch(const QString& userId, const QString& text,
                                        const QString& imageKey) {
    if (text.trimmed().compare(QLatin1String("unreadable"), Qt::CaseInsensitive) == 0)
        throw RouteError::toolError(QStringLiteral("analysis_failed"));
    if (text.trimmed().isEmpty() && !imageKey.isEmpty())
        return parseFoodSearch(userId, QStringLiteral("oats"));
    static const QRegularExpression separators(QStringLiteral("\\s*(?:,|\\band\\b|\\n)\\s*"),
                                               QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression grams(
        QStringLiteral("^(\\d+(?:\\.\\d+)?)\\s*g\\b\\s*(?:of\\s+)?"),
        QRegularExpression::CaseInsensitiveOption);
    QJsonArray terms;
    for (QString piece : text.split(separators, Qt::SkipEmptyParts)) {
        piece = piece.trimmed();
        if (piece.isEmpty())
            continue;
        QJsonObject term;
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
        if (!candidates.isEmpty())
            term.insert(QStringLiteral("preselectedFoodId"),
                        candidates.first().toObject().value(QStringLiteral("foodId")));
        term.insert(QStringLiteral("candidates"), candidates);
        terms.append(term);
    }
    return {{QStringLiteral("terms"), terms}};
}

QJsonObject DayService::deleteFirstPlannedEntry(const QString& userId, const QString& date) {
    auto guard = m_store.lock();
    QJsonArray deleted;
    for (const Entry& entry : entriesOfDay(m_store, userId, date)) {
        if (entry.verified)
            continue;
        m_store.prepare("DELETE FROM meal_entries WHERE user_id = ?1 AND id = ?2")
            .bind(1, userId)
            .bind(2, entry.id)
            .run();
        deleted.append(QJsonObject{{QStringLiteral("id"), entry.id},
                                   {QStringLiteral("foodName"), entry.food.name},
                                   {QStringLiteral("quantityG"), entry.amountG.value_or(0)},
                                   {QStringLiteral("mealType"), entry.mealType.value_or(QString())},
                                   {QStringLiteral("entryDate"), entry.date}});
        break;
    }
    return {{QStringLiteral("ok"), true},
            {QStringLiteral("deletedCount"), deleted.size()},
            {QStringLiteral("deletedEntries"), deleted}};
}

QJsonObject DayService::mealPlan(const QString& userId, const QString& date) {
    const QJsonObject state = dayState(userId, date);
    QJsonObject plan = state.value(QStringLiteral("plan")).toObject();
    plan.insert(QStringLiteral("targets"), state.value(QStringLiteral("targets")));
    // What is still planned (not yet eaten) is what the reply calls planned;
    // a day with nothing left to eat plans nothing.
    if (!plan.contains(QStringLiteral("unverifiedTotals")))
        plan.insert(QStringLiteral("unverifiedTotals"), Macros().json());
    return plan;
}

QString DayService::addFood(const QString& userId, const QString& name,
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

QJsonObject DayService::confirmFoodAdd(const QString& userId, const QJsonObject& body) {
    const QString name = body.value(QStringLiteral("name")).toString().trimmed();
    if (name.isEmpty())
        throw RouteError::toolError(QStringLiteral("missing_name"));
    // The numbers are stored as given: each must be one a food can have. A
    // number left out counts as 0.
    static const std::pair<const char*, double> kLimits[] = {
        {"calories", 10000}, {"proteinG", 1000}, {"carbsG", 1000}, {"fatG", 1000}};
    for (const auto& [key, limit] : kLimits) {
        const QJsonValue value = body.value(QLatin1String(key));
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
    m_store.prepare("INSERT INTO food_visibility(food_id, is_public) VALUES(?1, ?2)")
        .bind(1, id)
        .bind(2, qint64(isPublic ? 1 : 0))
        .run();
    return {{QStringLiteral("id"), id},
            {QStringLiteral("name"), name},
            {QStringLiteral("created"), true},
            {QStringLiteral("isPublic"), isPublic}};
}

bool DayService::isGuest(const QString& userId) {
    auto guard = m_store.lock();
    auto row = m_store.prepare("SELECT is_guest FROM users WHERE id = ?1");
    row.bind(1, userId);
    return row.next() && row.integer(0) != 0;
}

QJsonObject DayService::macroTargets(const QString& userId, const QString& date) {
    auto guard = m_store.lock();
    const TargetType& type = *activeType(m_store, userId, date).type;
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
    QJsonObject result;
    if (!all.isEmpty())
        result.insert(QStringLiteral("current"), all.takeAt(0));
    result.insert(QStringLiteral("history"), all);
    return result;
}

QJsonObject DayService::addMealEntries(const QString& userId, const QJsonArray& entries,
                                       const QString& date, bool verified, const QString& source) {
    if (!isDayKey(date))
        throw RouteError::toolError(QStringLiteral("invalid_date"));
    auto guard = m_store.lock();
    return m_store.transaction([&] {
        QJsonArray ids;
        QJsonArray logged;
        Macros added;
        for (const QJsonValue& value : entries) {
            const EntryInput input = entryInput(m_store, userId, value.toObject());
            const QString id = BackendStore::newId();
            insertEntry(m_store, id, userId, date, input.foodId, input.mealType, input.amountG,
                        verified, source, std::nullopt);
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
    return m_store.transaction([&] {
        QJsonArray updated;
        for (const QJsonValue& value : edits) {
            const QJsonObject edit = value.toObject();
            const QString id = edit.value(QStringLiteral("id")).toString();
            const QJsonObject changes = edit.value(QStringLiteral("changes")).toObject();
            const std::optional<Entry> before = entryById(m_store, userId, id);
            if (!before)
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
            auto snapshot = [](const Entry& e) {
                QJsonObject json{{QStringLiteral("foodName"), e.food.name},
                                 {QStringLiteral("entryDate"), e.date},
                                 {QStringLiteral("verified"), e.verified}};
                if (e.amountG)
                    json.insert(QStringLiteral("amountG"), *e.amountG);
                if (e.mealType)
                    json.insert(QStringLiteral("mealType"), *e.mealType);
                return json;
            };
            updated.append(QJsonObject{{QStringLiteral("id"), entry.id},
                                       {QStringLiteral("foodName"), entry.food.name},
                                       {QStringLiteral("before"), snapshot(*before)},
                                       {QStringLiteral("after"), snapshot(entry)}});
        }
        return QJsonObject{{QStringLiteral("ok"), true},
                           {QStringLiteral("updatedCount"), updated.size()},
                           {QStringLiteral("updatedEntries"), updated}};
    });
}

QJsonObject DayService::deleteMealEntries(const QString& userId, const QJsonArray& ids) {
    auto guard = m_store.lock();
    return m_store.transaction([&] {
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

QList<DayStructureService::Row> DayService::daySlotRows(const QString& userId,
                                                        const QString& date) {
    auto guard = m_store.lock();
    QList<DayStructureService::Row> rows = m_structure->daySlots(userId, date);
    auto dated = m_store.prepare(
        "SELECT slot_id, slot_type, name, usual_time, meal_type, checkup_slot_key FROM "
        "dated_slots WHERE user_id = ?1 AND date = ?2 ORDER BY usual_time");
    dated.bind(1, userId).bind(2, date);
    while (dated.next()) {
        DayStructureService::Row slot;
        slot.id = dated.text(0);
        slot.slotType = dated.text(1);
        slot.name = dated.text(2);
        slot.usualTime = dated.text(3);
        slot.mealType = dated.optionalText(4);
        slot.checkupSlotKey = dated.optionalText(5);
        // In time order among the day's slots.
        qsizetype at = 0;
        while (at < rows.size() && (!rows[at].usualTime || *rows[at].usualTime <= *slot.usualTime))
            ++at;
        rows.insert(at, slot);
    }
    return rows;
}

QSet<QString> DayService::skippedMealTypes(const QString& userId, const QString& date) {
    auto guard = m_store.lock();
    QSet<QString> skippedIds;
    auto row =
        m_store.prepare("SELECT slot_id FROM skipped_slots WHERE user_id = ?1 AND date = ?2");
    row.bind(1, userId).bind(2, date);
    while (row.next())
        skippedIds.insert(row.text(0));
    QSet<QString> mealTypes;
    if (skippedIds.isEmpty())
        return mealTypes;
    for (const DayStructureService::Row& slot : daySlotRows(userId, date)) {
        if (slot.mealType && skippedIds.contains(slot.id))
            mealTypes.insert(*slot.mealType);
    }
    return mealTypes;
}

QSet<QString> DayService::closedMealTypes(const QString& userId, const QString& date) {
    auto guard = m_store.lock();
    QSet<QString> closed = skippedMealTypes(userId, date);
    for (const Entry& entry : entriesOfDay(m_store, userId, date)) {
        if (entry.verified && entry.mealType)
            closed.insert(*entry.mealType);
    }
    return closed;
}

QJsonObject DayService::commitMealPlan(const QString& userId, const QString& planDate,
                                       const QJsonArray& meals, bool verified) {
    if (!isDayKey(planDate))
        throw RouteError::toolError(QStringLiteral("invalid_date"));
    if (meals.isEmpty())
        throw RouteError::toolError(QStringLiteral("empty_plan"));
    auto guard = m_store.lock();
    return m_store.transaction([&] {
        const QString planId = BackendStore::newId();
        m_store
            .prepare("INSERT INTO meal_plans(id, user_id, date, created_at) VALUES(?1, ?2, ?3, ?4)")
            .bind(1, planId)
            .bind(2, userId)
            .bind(3, planDate)
            .bind(4, m_store.now().toUTC().toString(Qt::ISODate))
            .run();
        // Saving a plan again, or a plan that overlaps the day, must not
        // double the day: a meal that already has something eaten stays as
        // it is, and a food already planned (not yet eaten) for a meal is
        // taken over with the plan's amount instead of added a second time.
        // A meal whose slot the user skipped that day takes nothing: the
        // slot stays skipped and nothing of the plan counts there.
        const QList<Entry> existing = entriesOfDay(m_store, userId, planDate);
        const QSet<QString> closedMeals = closedMealTypes(userId, planDate);
        QSet<QString> takenOver;
        QSet<QString> plannedMeals;
        QJsonArray entryIds;
        for (const QJsonValue& value : meals) {
            const EntryInput meal = entryInput(m_store, userId, value.toObject());
            if (closedMeals.contains(meal.mealType))
                continue;
            plannedMeals.insert(meal.mealType);
            std::optional<QString> plannedId;
            for (const Entry& entry : existing) {
                if (!entry.verified && entry.mealType == meal.mealType &&
                    entry.food.id == meal.foodId && !takenOver.contains(entry.id)) {
                    plannedId = entry.id;
                    break;
                }
            }
            if (plannedId) {
                takenOver.insert(*plannedId);
                m_store
                    .prepare("UPDATE meal_entries SET amount_g = ?1, plan_id = ?2, verified = ?3 "
                             "WHERE user_id = ?4 AND id = ?5")
                    .bind(1, meal.amountG)
                    .bind(2, planId)
                    .bind(3, verified)
                    .bind(4, userId)
                    .bind(5, *plannedId)
                    .run();
                entryIds.append(*plannedId);
                continue;
            }
            const QString id = BackendStore::newId();
            insertEntry(m_store, id, userId, planDate, meal.foodId, meal.mealType, meal.amountG,
                        verified, QStringLiteral("plan"), planId);
            entryIds.append(id);
        }
        // The new plan of a meal supersedes an earlier saved plan there: a
        // food of that plan still open that the new one leaves out goes, so
        // that marking the new plan eaten leaves the meal with nothing open.
        // Foods the user put there outside a plan stay.
        for (const Entry& entry : existing) {
            if (!entry.verified && entry.mealType && plannedMeals.contains(*entry.mealType) &&
                !takenOver.contains(entry.id))
                m_store
                    .prepare("DELETE FROM meal_entries WHERE user_id = ?1 AND id = ?2 AND "
                             "plan_id IS NOT NULL")
                    .bind(1, userId)
                    .bind(2, entry.id)
                    .run();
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
        {QStringLiteral("totalsAfter"), eatenTotals(entriesOfDay(m_store, userId, date)).json()},
        {QStringLiteral("targets"), targetsOfDay(m_store, userId, date).json()}};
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
    // Calories sent with the macros (a confirmed suggestion's) are kept as
    // sent; without them they follow from the macros.
    std::optional<double> kcal;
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
    const TargetType* type = targetTypesOf(m_store, userId).first();
    if (body.contains(QStringLiteral("targetTypeId"))) {
        type = targetType(m_store, userId, body.value(QStringLiteral("targetTypeId")).toString());
        if (!type)
            throw RouteError::badRequest(QStringLiteral("unknown_target_type"));
    }
    const QString id = BackendStore::newId();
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
    return {{QStringLiteral("targetId"), id},
            {QStringLiteral("effectiveDate"), date},
            {QStringLiteral("kcal"), static_cast<qint64>(std::llround(
                                         targetMacros(grams[0], grams[1], grams[2], kcal).kcal))},
            {QStringLiteral("targetTypeName"), QString::fromLatin1(type->name)}};
}

QJsonObject DayService::setDayType(const QString& userId, const QString& typeId,
                                   const QString& date) {
    if (!isDayKey(date))
        throw RouteError::badRequest(QStringLiteral("invalid_date"));
    auto guard = m_store.lock();
    const TargetType* type = targetType(m_store, userId, typeId);
    if (!type)
        throw RouteError::badRequest(QStringLiteral("unknown_target_type"));
    m_store.prepare("INSERT OR REPLACE INTO day_types(user_id, date, type_id) VALUES(?1, ?2, ?3)")
        .bind(1, userId)
        .bind(2, date)
        .bind(3, typeId)
        .run();
    return {{QStringLiteral("ok"), true},
            {QStringLiteral("localDate"), date},
            {QStringLiteral("targetTypeId"), typeId},
            {QStringLiteral("source"), QStringLiteral("explicit")},
            {QStringLiteral("targetTypeName"), QString::fromLatin1(type->name)},
            {QStringLiteral("macros"), targetsFor(m_store, userId, *type, date).json()}};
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
        // A meal may name its household measure ("2 slices") and a pin.
        QJsonObject item{
            {QStringLiteral("mealType"), mealType},
            {QStringLiteral("foodId"), food->id},
            {QStringLiteral("foodName"), food->name},
            {QStringLiteral("quantity"), meal.value(QStringLiteral("quantity")).toDouble(amountG)},
            {QStringLiteral("unit"),
             meal.value(QStringLiteral("unit")).toString(QStringLiteral("g"))},
            {QStringLiteral("amountG"), amountG},
            {QStringLiteral("macros"), macros.json()}};
        if (meal.contains(QStringLiteral("pinned")))
            item.insert(QStringLiteral("pinned"), meal.value(QStringLiteral("pinned")).toBool());
        planned.append(item);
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
