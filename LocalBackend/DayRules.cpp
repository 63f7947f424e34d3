/*
 * Works out what a user's day holds and how it went, reading the store on each call. A day's type
 * is settled first, from a stored choice, logged training or the default; the type leads to
 * targets, the verified entries to totals, and comparing the two decides whether the day joins the
 * streak. Further functions check and write food entries, and combine the day's slots with skips,
 * logged training and eaten meals to find the meals that are closed. Unusable request input ends
 * in a RouteError, while a missing record comes back as an empty optional or a null pointer.
 */
#include "DayRules.h"

#include "BackendStore.h"
#include "RouteError.h"
#include "SqlStatement.h"

#include <QDate>
#include <QJsonArray>

#include <algorithm>

namespace localbackend::dayrules {

namespace {

// The default type has to stay first, because activeType falls back on the first of the list. The
// last three numbers are protein, carbohydrate and fat in grams; the standard day's 150, 220 and
// 70 come to 600 + 880 + 630 = 2110 kcal in targetMacros.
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

// readEntry reads these columns by position, so a change of order here needs the same change
// there. The trailing space lets callers append their WHERE clause directly. The inner join drops
// an entry whose food row does not exist.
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

} // namespace

// The list is built on the first call and shared from then on. The meal before training, which
// closedBySlots can report, is not in it.
const QStringList& mealTypes() {
    static const QStringList types{QStringLiteral("breakfast"), QStringLiteral("lunch"),
                                   QStringLiteral("dinner"), QStringLiteral("snack")};
    return types;
}

// The length and the calendar both have to fit: "2024-02-30" has ten characters but is no date.
// Keys of this fixed width sort as text in date order, which the SQL comparisons of dates depend
// on.
bool isDayKey(const QString& text) {
    return text.size() == 10 && QDate::fromString(text, QStringLiteral("yyyy-MM-dd")).isValid();
}

bool isDemoUser(BackendStore& store, const QString& userId) {
    auto row = store.prepare("SELECT 1 FROM demo_users WHERE user_id = ?1");
    row.bind(1, userId);
    return row.next();
}

// The pointers lead into the constant tables above, so they stay valid for the whole run and
// nobody has to free them. The list is never empty, whichever table it comes from.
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

// Only the types open to this user are searched, and the id must match exactly. "training" is
// therefore found for an ordinary account and gives a null pointer for a demo account.
const TargetType* targetType(BackendStore& store, const QString& userId, const QString& id) {
    for (const TargetType* type : targetTypesOf(store, userId)) {
        if (id == QLatin1String(type->id))
            return type;
    }
    return nullptr;
}

QList<Entry> entriesOfDay(BackendStore& store, const QString& userId, const QString& date) {
    // Ordering by rowid keeps the list in the same order from one reading to the next.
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
    // The user id is part of the condition, so an id that belongs to someone else's entry reads as
    // no entry.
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

bool hasTraining(BackendStore& store, const QString& userId, const QString& date) {
    auto row = store.prepare("SELECT 1 FROM training_logs WHERE user_id = ?1 AND date = ?2");
    row.bind(1, userId).bind(2, date);
    return row.next();
}

ActiveType activeType(BackendStore& store, const QString& userId, const QString& date) {
    auto row = store.prepare("SELECT type_id FROM day_types WHERE user_id = ?1 AND date = ?2");
    row.bind(1, userId).bind(2, date);
    if (row.next()) {
        // A stored type id that the user's table does not have is passed over, and the day is then
        // judged as if nothing had been set. A demo day stored as "training" ends up as "inferred"
        // or "default".
        if (const TargetType* type = targetType(store, userId, row.text(0)))
            return {type, QStringLiteral("explicit")};
    }
    const QList<const TargetType*> types = targetTypesOf(store, userId);
    if (hasTraining(store, userId, date)) {
        // The first type marked for training wins. For a demo account that is the default type
        // itself, so only the source tells such a day from an ordinary one.
        for (const TargetType* type : types) {
            if (type->inferOnTraining)
                return {type, QStringLiteral("inferred")};
        }
    }
    return {types.first(), QStringLiteral("default")};
}

Macros targetsFor(BackendStore& store, const QString& userId, const TargetType& type,
                  const QString& date) {
    // The newest targets that had begun by the day apply, so a later change leaves earlier days as
    // they were. With targets from 2024-01-01 and 2024-03-01, the day 2024-02-10 uses the January
    // ones. A row without calories gets them from its macros, and without a row the type's
    // built-in targets apply.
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
    // The type can be dereferenced without a check, since activeType falls back on the first type
    // and does not return a null pointer.
    return targetsFor(store, userId, *activeType(store, userId, date).type, date);
}

Macros eatenTotals(const QList<Entry>& entries) {
    Macros totals;
    for (const Entry& entry : entries) {
        // Entries that are not verified are food that has not been eaten, so they add nothing to
        // the totals.
        if (entry.verified)
            totals += entry.macros();
    }
    return totals;
}

bool hitsTargets(const Macros& totals, const Macros& targets) {
    // The limit is inclusive, and calories are not compared. With a protein target of 150 g, 145
    // and 155 both pass. A day 5 g over on all three macros still hits its targets, although it is
    // 20 + 20 + 45 = 85 kcal above them.
    return std::abs(totals.proteinG - targets.proteinG) <= 5 &&
           std::abs(totals.carbsG - targets.carbsG) <= 5 &&
           std::abs(totals.fatG - targets.fatG) <= 5;
}

bool countsTowardsStreak(const QList<Entry>& entries, const Macros& targets) {
    // Without this test a day with nothing eaten would pass when each target is 5 g or less,
    // because totals of zero are then close enough.
    const bool anyEaten = std::any_of(entries.begin(), entries.end(),
                                      [](const Entry& entry) { return entry.verified; });
    return anyEaten && hitsTargets(eatenTotals(entries), targets);
}

QJsonObject streak(BackendStore& store, const QString& userId, const QString& date) {
    // Only days with something eaten can count, so the others need not be read. The ascending
    // order matters: the longest run is found by comparing each day with the one before it.
    auto row = store.prepare("SELECT DISTINCT date FROM meal_entries WHERE user_id = ?1 AND "
                             "verified = 1 AND date <= ?2 ORDER BY date");
    row.bind(1, userId).bind(2, date);
    QStringList days;
    while (row.next())
        days.append(row.text(0));
    QSet<QDate> perfect;
    QList<QDate> ordered;
    for (const QString& day : days) {
        // Each day is measured against its own type and the targets in force then, not against
        // those of the requested date.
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
        // A run grows only when the day follows directly on the previous perfect one; a gap or the
        // first day starts it at 1. Perfect days on the 1st, 2nd and 4th give runs of 1, 2 and 1,
        // so the longest is 2.
        run = previous.isValid() && previous.daysTo(d) == 1 ? run + 1 : 1;
        longest = std::max(longest, run);
        previous = d;
    }
    // Today still counts towards the run before it is perfect.
    QDate cursor = QDate::fromString(date, QStringLiteral("yyyy-MM-dd"));
    // Only one day of grace is given. With perfect days on the 1st and 2nd, asking on the 3rd
    // starts from the 2nd and gives 2; asking on the 4th starts from the 3rd, which is missing,
    // and gives 0.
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

std::optional<double> amountOf(const QJsonValue& value) {
    // A missing key and an explicit null both mean that no amount was given, which is different
    // from an amount of 0. A number sent as a string is refused below.
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (!value.isDouble() || !std::isfinite(value.toDouble()) || value.toDouble() < 0)
        throw RouteError::toolError(QStringLiteral("invalid_amount"));
    return value.toDouble();
}

QString requiredString(const QJsonObject& object, const QString& key, const QString& error) {
    const QJsonValue value = object.value(key);
    // A missing key, a value of another type and an empty string all give the caller's error. The
    // text is not trimmed, so a single space passes.
    if (!value.isString() || value.toString().isEmpty())
        throw RouteError::toolError(error);
    return value.toString();
}

// One entry of a request that logs food: which food (it must exist), in which

bool foodVisibleTo(BackendStore& store, const QString& userId, const QString& foodId) {
    // The left join keeps foods that have no visibility row. Their is_public is then null, which
    // does not satisfy the condition, so such a food must be unowned or the user's own.
    auto row =
        store.prepare("SELECT 1 FROM foods f LEFT JOIN food_visibility v ON v.food_id = f.id "
                      "WHERE f.id = ?1 AND (f.owner_id IS NULL OR f.owner_id = ?2 OR "
                      "v.is_public = 1)");
    row.bind(1, foodId).bind(2, userId);
    return row.next();
}

EntryInput entryInput(BackendStore& store, const QString& userId, const QJsonObject& object) {
    EntryInput input;
    // The checks run in this order, and the first that fails decides the error: the food id, the
    // meal type, the amount, then the food itself.
    input.foodId =
        requiredString(object, QStringLiteral("foodId"), QStringLiteral("food_not_found"));
    input.mealType =
        requiredString(object, QStringLiteral("mealType"), QStringLiteral("invalid_meal_type"));
    input.amountG = amountOf(object.value(QStringLiteral("amountG")));
    // A food that does not exist and one the user may not see give the same error, so the answer
    // does not reveal that the food exists.
    if (!foodById(store, input.foodId) || !foodVisibleTo(store, userId, input.foodId))
        throw RouteError::toolError(QStringLiteral("food_not_found"));
    return input;
}

void insertEntry(BackendStore& store, const QString& id, const QString& userId, const QString& date,
                 const QString& foodId, const QString& mealType, std::optional<double> amountG,
                 bool verified, const QString& source, const std::optional<QString>& planId) {
    // The column list, the placeholders and the binds follow the same order, so a new column has
    // to be added in all three places.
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

QJsonObject weightSampleJson(const SqlStatement& row) {
    // The positions follow kWeightColumns, so a query for this function has to select exactly
    // those columns in that order. The first three fields are always sent; the others are left out
    // when the row has none, and are not sent as null.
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

QList<DayStructureService::Row> daySlotRows(BackendStore& store, DayStructureService& structure,
                                            const QString& userId, const QString& date) {
    // The lock is held over both readings, so the regular and the dated slots come from the same
    // state of the store. closedMealTypes and closedBySlots already hold it when they get here, so
    // the lock must allow the same thread to take it again.
    auto guard = store.lock();
    QList<DayStructureService::Row> rows = structure.daySlots(userId, date);
    auto dated = store.prepare(
        "SELECT slot_id, slot_type, name, usual_time, meal_type, checkup_slot_key FROM "
        "dated_slots WHERE user_id = ?1 AND date = ?2 ORDER BY usual_time");
    dated.bind(1, userId).bind(2, date);
    while (dated.next()) {
        // The training type and category are not read for a dated slot, so a dated training slot
        // has no focus: it is not a stretch, and any session logged that day fits it.
        DayStructureService::Row slot;
        slot.id = dated.text(0);
        slot.slotType = dated.text(1);
        slot.name = dated.text(2);
        slot.usualTime = dated.text(3);
        slot.mealType = dated.optionalText(4);
        slot.checkupSlotKey = dated.optionalText(5);
        // In time order among the day's slots.
        qsizetype at = 0;
        // The new slot goes before the first one that is later, after those at the same time and
        // past those without a time. Into 08:00, 12:00 and 18:00, a second 12:00 goes to index 2.
        // Times are compared as text, so they need two-digit hours: "9:00" would sort after
        // "10:00".
        while (at < rows.size() && (!rows[at].usualTime || *rows[at].usualTime <= *slot.usualTime))
            ++at;
        rows.insert(at, slot);
    }
    return rows;
}

namespace {

// The catalogue category of a training type, by id or by name in any case.
std::optional<QString> categoryOfType(BackendStore& store, const QString& userId,
                                      const QString& typeId) {
    // The lookup goes by the type's id among the user's own types. An unknown id and a type
    // without a category both give no category.
    auto row = store.prepare("SELECT category FROM training_types WHERE user_id = ?1 AND id = ?2");
    row.bind(1, userId).bind(2, typeId);
    return row.next() ? row.optionalText(0) : std::nullopt;
}

} // namespace

bool isStretch(BackendStore& store, const QString& userId, const DayStructureService::Row& slot) {
    if (slot.slotType != QLatin1String("training"))
        return false;
    std::optional<QString> category = slot.trainingCategory;
    // A type on the slot takes precedence over the slot's own category, even when the type is not
    // found. A slot marked "Mobility" whose type has the category "Strength" is therefore not a
    // stretch.
    if (slot.trainingTypeId && !slot.trainingTypeId->isEmpty())
        category = categoryOfType(store, userId, *slot.trainingTypeId);
    return category && category->compare(QLatin1String(kStretchCategory), Qt::CaseInsensitive) == 0;
}

bool trainingLoggedFor(BackendStore& store, const QString& userId, const QString& date,
                       const DayStructureService::Row& slot) {
    // A slot focused on a type counts that type's sessions, one focused on a
    // category any type of it.
    const bool byType = slot.trainingTypeId && !slot.trainingTypeId->isEmpty();
    const bool byCategory = slot.trainingCategory && !slot.trainingCategory->isEmpty();
    if (byType || byCategory) {
        // The type takes precedence when the slot has both. Logs hold the type's name and not its
        // id, so they are joined to the user's types by name, ignoring case. A session whose name
        // matches none of those types counts only for a slot without a focus.
        auto row = store.prepare(
            byType ? "SELECT 1 FROM training_logs l JOIN training_types t ON t.user_id = "
                     "l.user_id AND lower(t.name) = lower(l.type) WHERE l.user_id = ?1 AND "
                     "l.date = ?2 AND t.id = ?3 LIMIT 1"
                   : "SELECT 1 FROM training_logs l JOIN training_types t ON t.user_id = "
                     "l.user_id AND lower(t.name) = lower(l.type) WHERE l.user_id = ?1 AND "
                     "l.date = ?2 AND lower(t.category) = lower(?3) LIMIT 1");
        // The third value has to follow the same choice as the query above, which compares it with
        // an id in one case and a category in the other.
        row.bind(1, userId).bind(2, date).bind(3, byType ? *slot.trainingTypeId
                                                         : *slot.trainingCategory);
        return row.next();
    }
    return hasTraining(store, userId, date);
}

namespace {

// The meal eaten to fuel the day's training.
const QLatin1String kBeforeTraining("pre-workout");

// The meal types of the day's meal slots that the user skipped that day, and
// the meal before training when no training is still ahead: the day's
// training is logged, or no training slot is left that is not skipped.
QSet<QString> closedBySlots(BackendStore& store, DayStructureService& structure,
                            const QString& userId, const QString& date) {
    auto guard = store.lock();
    QSet<QString> skippedIds;
    auto row = store.prepare("SELECT slot_id FROM skipped_slots WHERE user_id = ?1 AND date = ?2");
    row.bind(1, userId).bind(2, date);
    while (row.next())
        skippedIds.insert(row.text(0));
    QSet<QString> mealTypes;
    bool trainingAhead = false;
    for (const DayStructureService::Row& slot : daySlotRows(store, structure, userId, date)) {
        // Slots are skipped by id, but meals are closed by type: one skipped snack slot closes
        // "snack" for the day, even if another snack slot remains.
        if (slot.mealType && skippedIds.contains(slot.id))
            mealTypes.insert(*slot.mealType);
        // An evening stretch is nothing to eat before.
        if (slot.slotType == QLatin1String("training") && !skippedIds.contains(slot.id) &&
            !isStretch(store, userId, slot))
            trainingAhead = true;
    }
    // The flag starts out false, so a day without training slots closes this meal too. With two
    // training slots, one of them skipped and nothing logged, the meal stays open. Any logged
    // session closes it, whatever the focus of the slots.
    if (!trainingAhead || hasTraining(store, userId, date))
        mealTypes.insert(kBeforeTraining);
    return mealTypes;
}

} // namespace

QSet<QString> closedMealTypes(BackendStore& store, DayStructureService& structure,
                              const QString& userId, const QString& date) {
    // Holding the lock here keeps the slots and the entries in step, so no write can come between
    // the two readings.
    auto guard = store.lock();
    QSet<QString> closed = closedBySlots(store, structure, userId, date);
    for (const Entry& entry : entriesOfDay(store, userId, date)) {
        // An entry that is only planned leaves its meal open, and an eaten one without a meal type
        // closes nothing.
        if (entry.verified && entry.mealType)
            closed.insert(*entry.mealType);
    }
    return closed;
}

} // namespace localbackend::dayrules
