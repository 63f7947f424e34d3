#include "DayService.h"

#include "BackendStore.h"
#include "DayRules.h"
#include "DayStructureService.h"
#include "RouteError.h"
#include "SqlStatement.h"

#include <QDate>
#include <QDateTime>
#include <QJsonArray>

#include <algorithm>
#include <cmath>
#include <deque>
#include <optional>

namespace localbackend {

using namespace dayrules;

namespace {

const char* const kCardTools[] = {
    "searchFoods", "getTodayTotals", "setDayType", "setMacroTargets", "updateFood",
    "updateMealEntries", "verifyMealEntries",
    // The language, removal, deletion, estimate, food-add and recipe cards.
    "proposeLanguagePreference", "deactivateFood", "deleteMealEntries", "proposeFoodEstimate",
    "proposeFoodAdd", "proposeRecipe",
    // The plan, log, USDA, food and targets cards.
    "addMealEntries", "proposeMealPlan", "getMealPlan", "getMacroTargets", "lookupUsdaFood",
    "getFoodDetails", "confirmFoodAdd"};

// The tools whose completion changes the day, so that the app reloads it
// after them. A list sent replaces the app's own, so it holds every tool of
// that list and the day type's switch, which changes the day's targets.
const char* const kRefreshTools[] = {
    "addMealEntries", "updateMealEntries", "moveMealEntries", "deleteMealEntries",
    "verifyMealEntries", "commitMealPlan", "commitRecipe", "confirmFoodAdd", "updateFood",
    "deactivateFood", "setMacroTargets", "logWeight", "logTraining", "deleteTraining", "logCheckup",
    "repeatDay", "skipSlot", "unskipSlot", "updateDaySlot", "removeDaySlot", "addTrainingType",
    "updateTrainingType", "removeTrainingType",
    // Not in the app's own list.
    "setDayType"};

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

} // namespace

DayService::DayService(BackendStore& store, DayStructureService& structure, Options options)
    : m_store(store)
    , m_structure(structure)
    , m_options(options) {}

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
    for (const QString& mealType : mealTypes()) {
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
    // sized foods alone), a training slot once training of its focus is
    // logged that day (any training for a slot without one), a check-in once
    // one of the fields its form shows (those of its own slot and those of
    // both) has an answer logged that day (the morning's also once a weight
    // is). What the user answered decides over a state the slot was seeded
    // with, which holds only until then; every other slot is "upcoming".
    const auto eatenIn = [&](const char* mealType) {
        return mealType && std::any_of(entries.begin(), entries.end(), [&](const Entry& entry) {
                   return entry.verified && entry.mealType == QLatin1String(mealType);
               });
    };
    auto slotJson = [&](const SlotText& slot, bool trainingDone) {
        QString state = QStringLiteral("upcoming");
        const auto checkupAnswered = [&] {
            if (!slot.checkupSlotKey)
                return false;
            const QString key = QString::fromUtf8(slot.checkupSlotKey);
            return (key == QLatin1String("morning") && weightKg) ||
                   answeredCheckups.contains(key) ||
                   answeredCheckups.contains(QStringLiteral("both"));
        };
        const bool training = QLatin1String(slot.type) == QLatin1String("training");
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
        } else if ((training && trainingDone) || (!training && checkupAnswered())) {
            state = QStringLiteral("done");
        } else if (slot.fixedState) {
            state = QString::fromLatin1(slot.fixedState);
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
        for (const DayStructureService::Row& row :
             daySlotRows(m_store, m_structure, userId, date)) {
            const SlotText slot{keep(row.id),        keep(row.slotType),
                                keep(row.name),      keep(row.usualTime.value_or(QString())),
                                keep(row.mealType),  keep(row.checkupSlotKey),
                                keep(row.fixedState)};
            QJsonObject json =
                slotJson(slot, trained && trainingLoggedFor(m_store, userId, date, row));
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
    // Settled when asked to be, or when the day has slots and every one of
    // them is answered, done or skipped: a slot in any other state (still
    // upcoming, or in a state of its own such as a check-in in progress)
    // holds the day open. A past day is also settled once it counts towards
    // the streak, by the streak's own rule, so that the week never shows
    // fewer settled days than the streak has in a row.
    bool settled = false;
    {
        auto row = m_store.prepare("SELECT 1 FROM settled_days WHERE user_id = ?1 AND date = ?2");
        row.bind(1, userId).bind(2, date);
        settled = row.next();
    }
    if (!settled && !slotList.isEmpty()) {
        settled = std::all_of(slotList.begin(), slotList.end(), [](const QJsonValue& slot) {
            const QString state = slot.toObject().value(QStringLiteral("state")).toString();
            return state == QLatin1String("done") || state == QLatin1String("skipped");
        });
    }
    if (!settled && date < today)
        settled = countsTowardsStreak(entries, targets);
    QJsonArray training;
    {
        auto row = m_store.prepare(
            "SELECT type, note, id, duration_mins FROM training_logs WHERE user_id = ?1 AND "
            "date = ?2 ORDER BY rowid");
        row.bind(1, userId).bind(2, date);
        while (row.next()) {
            QJsonObject item{{QStringLiteral("type"), row.text(0)},
                             {QStringLiteral("id"), row.text(2)}};
            if (const std::optional<QString> note = row.optionalText(1))
                item.insert(QStringLiteral("note"), *note);
            if (const std::optional<double> minutes = row.optionalReal(3))
                item.insert(QStringLiteral("durationMins"), static_cast<qint64>(*minutes));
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
    {
        QJsonArray refresh;
        for (const char* tool : kRefreshTools)
            refresh.append(QLatin1String(tool));
        state.insert(QStringLiteral("refreshOnToolCalls"), refresh);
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
        "SELECT type, note, duration_mins FROM training_logs WHERE user_id = ?1 AND date = ?2 "
        "ORDER BY rowid");
    row.bind(1, userId).bind(2, date);
    while (row.next()) {
        QJsonObject item{{QStringLiteral("type"), row.text(0)}};
        if (const std::optional<QString> note = row.optionalText(1))
            item.insert(QStringLiteral("note"), *note);
        if (const std::optional<double> minutes = row.optionalReal(2))
            item.insert(QStringLiteral("durationMins"), static_cast<qint64>(*minutes));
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

QJsonObject DayService::skipSlot(const QString& userId, const QString& slotId, const QString& date,
                                 bool skip) {
    if (!isDayKey(date))
        throw RouteError::toolError(QStringLiteral("invalid_date"));
    bool known = m_structure.hasSlot(userId, slotId);
    for (const DayStructureService::Row& slot : daySlotRows(m_store, m_structure, userId, date))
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

void DayService::settleDay(const QString& userId, const QString& date) {
    auto guard = m_store.lock();
    m_store.prepare("INSERT OR IGNORE INTO settled_days(user_id, date) VALUES(?1, ?2)")
        .bind(1, userId)
        .bind(2, date)
        .run();
}

} // namespace localbackend
