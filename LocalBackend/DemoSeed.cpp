#include "DemoSeed.h"

#include "BackendStore.h"
#include "DayRules.h"

#include <QDate>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <optional>
#include <tuple>

namespace localbackend {

using namespace dayrules;

namespace {

// A demo account's day has a slot of every kind, and a state the app does not
// know, so that each row of the day screen can be seen. The evening's stretch
// is a training slot narrowed to the stretching category (see
// kStretchSlotId), so the app shows it as training; being a stretch, it holds
// no meal before training open.
const SlotText kDemoSlots[] = {
    {"slot-morning-checkup", "checkup", "Morning check-in", "07:00", nullptr, "morning", nullptr},
    {"slot-breakfast", "meal", "Breakfast", "08:00", "breakfast", nullptr, nullptr},
    {"slot-lunch", "meal", "Lunch", "12:30", "lunch", nullptr, nullptr},
    {"slot-training", "training", "Workout", "17:30", nullptr, nullptr, nullptr},
    {"slot-dinner", "meal", "Dinner", "19:00", "dinner", nullptr, nullptr},
    {"slot-evening-checkup", "checkup", "Evening check-in", "21:30", nullptr, "evening",
     "in_progress"},
    {"slot-wind-down", "training", "Wind down", "22:00", nullptr, nullptr, nullptr},
};
constexpr const char* kStretchSlotId = "slot-wind-down";

// The demo day's catch-up slot: a snack of the seeding day whose time had
// already passed when the account was seeded, still unanswered.
constexpr const char* kDemoCatchUpId = "slot-demo-snack";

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

} // namespace

DemoSeed::DemoSeed(BackendStore& store, bool enabled)
    : m_store(store)
    , m_enabled(enabled) {}

DayStructureService::Seed DemoSeed::structureSeed(BackendStore& store, const QString& userId) {
    DayStructureService::Seed seed;
    if (!isDemoUser(store, userId))
        return seed;
    qint64 order = 0;
    const auto optional = [](const char* text) {
        return text ? std::optional<QString>(QString::fromLatin1(text)) : std::nullopt;
    };
    for (const SlotText& slot : kDemoSlots) {
        seed.rows.append({QString::fromLatin1(slot.id), QString::fromLatin1(slot.type),
                          QString::fromLatin1(slot.name), optional(slot.time),
                          optional(slot.mealType), optional(slot.checkupSlotKey),
                          optional(slot.fixedState),
                          qstrcmp(slot.id, kStretchSlotId) == 0
                              ? std::optional<QString>(QString::fromLatin1(kStretchCategory))
                              : std::nullopt,
                          std::nullopt, order++});
    }
    seed.overrides.append(
        {QStringLiteral("slot-lunch"), QStringLiteral("SAT"), QStringLiteral("13:30"), false});
    return seed;
}

void DemoSeed::ensureSeeded(const QString& userId, const QString& guestId) {
    if (!m_enabled)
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
            // Within a few grams of every macro, and within the calories:
            // the foods' own calories run above what their macros count,
            // so the macros land a little under.
            entry(date, "food-chicken", "lunch", 204.0, true, "plan", planId);
            entry(date, "food-rice", "lunch", 386.0, true, "plan", planId);
            entry(date, "food-chicken", "dinner", 204.0, true, "plan", planId);
            entry(date, "food-rice", "dinner", 386.0, true, "plan", planId);
            entry(date, "food-olive-oil", "dinner", 49.0, true, "plan", planId);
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

} // namespace localbackend
