#pragma once

#include "DayStructureService.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace localbackend {

class BackendStore;

// The user's days: meal entries against the food catalogue, macro targets per
// day type, the day type of each day, and the day state built from them.
// Refusals are thrown as RouteError: tool routes answer them in the envelope
// (status 200), the others with status 400.
class DayService {
public:
    struct Options {
        bool seedDemoDays = false;
        // Adds "toolDisplay" marking the card tools as "card".
        bool toolDisplayCards = false;
    };

    DayService(BackendStore& store, Options options);
    ~DayService();

    // Which checkup slots of a day have an answer logged: given the user, the
    // day and the checkup fields of the day state (empty when it has none),
    // the slots ("morning", "evening", "both") of the fields answered.
    using CheckupAnswers =
        std::function<QSet<QString>(const QString&, const QString&, const QJsonObject&)>;
    void setCheckupAnswers(CheckupAnswers answers) { m_checkupAnswers = std::move(answers); }

    // The recurring day structure the day's slots follow.
    DayStructureService& structure() { return *m_structure; }

    // Gives a user who has never been seen a lived-in week (when the option
    // is on): see DemoSeed.
    // `guestId`: the guest whose demo conversation the account takes over
    // at this sign-in. The demo's plan was made for an open day, so today's
    // seed then leaves the meals open for it to land in full.
    void ensureSeeded(const QString& userId, const QString& guestId = {});

    static bool isDayKey(const QString& text);
    // Today's day key on the backend's clock.
    QString todayKey() const;

    // The whole day as GET "/api/chat/day-state" answers it.
    QJsonObject dayState(const QString& userId, const QString& date);
    // {date, totals, targets, remaining}: what the day adds up to so far.
    QJsonObject todayTotals(const QString& userId, const QString& date);
    // The day's totals and targets for a thread row.
    QJsonObject threadSummary(const QString& userId, const QString& date);

    QJsonObject addMealEntries(const QString& userId, const QJsonArray& entries,
                               const QString& date, bool verified, const QString& source);
    // Edits of amount, meal type or verified flag; an unknown id is passed
    // over. Reports each entry before and after.
    QJsonObject updateMealEntries(const QString& userId, const QJsonArray& edits);
    QJsonObject deleteMealEntries(const QString& userId, const QJsonArray& ids);
    QJsonObject commitMealPlan(const QString& userId, const QString& planDate,
                               const QJsonArray& meals, bool verified);
    QJsonObject verifyMealEntries(const QString& userId, const QJsonArray& ids);
    QJsonObject setMacroTargets(const QString& userId, const QJsonObject& body);
    QJsonObject setDayType(const QString& userId, const QString& typeId, const QString& date);
    // A plan built from the given meals ({foodId, mealType, amountG}) with the
    // catalogue's names and macros, the plan's totals and the day's targets.
    QJsonObject proposeMealPlan(const QString& userId, const QString& date,
                                const QJsonArray& meals);
    // The meals of the day a plan can no longer fill: those with something
    // eaten, and those whose slot the user skipped that day. Saving a plan
    // leaves them alone, so a plan proposes only the other meals.
    QSet<QString> closedMealTypes(const QString& userId, const QString& date);

    // Portions for the entries of one meal that have no amount yet: a third
    // of the day's calories still open (at least 100 kcal) shared equally
    // among them; not feasible when the day has no calories left. Refused
    // with "analysis_failed" when the day has no calorie target.
    QJsonObject proposePortions(const QString& userId, const QString& date,
                                const QString& mealType);

    // Skips a slot of the day (or a catch-up slot), or takes the skip back.
    QJsonObject skipSlot(const QString& userId, const QString& slotId, const QString& date,
                         bool skip);
    // Copies the meals of one day into another as planned (unconfirmed) entries.
    QJsonObject repeatDay(const QString& userId, const QString& sourceDate,
                          const QString& targetDate);
    // Marks the day as settled.
    void settleDay(const QString& userId, const QString& date);
    QJsonObject logWeight(const QString& userId, const QString& date, double weightKg);
    // POST /api/tools/log-weight: {weightKg, loggedAt?, source?, scaleId?,
    // bodyComposition?}. A weight outside 20-400 kg is refused with a 400.
    QJsonObject logWeightFromBody(const QString& userId, const QJsonObject& body);
    // POST /api/tools/get-weight-history: {limit} newest first, or
    // {localDate} for one day. A bare array of weigh-ins.
    QJsonArray weightHistory(const QString& userId, const QJsonObject& body);
    // POST /api/tools/delete-weight: {ids} or {id}.
    QJsonObject deleteWeight(const QString& userId, const QJsonObject& body);
    // {count, results}: the foods whose name holds the query that the user
    // may see: the catalogue's, public ones, and the user's own.
    QJsonObject searchFoods(const QString& userId, const QString& query);
    // Changes one of the user's own foods: name, brand, calories and macros.
    // A catalogue food is copied into a private food of the user's, which
    // takes the changes. Another's food, or none, is the tool error
    // "not_found".
    QJsonObject updateFood(const QString& userId, const QString& foodId,
                           const QJsonObject& changes);
    // Makes one of the user's own foods visible to everyone or to the user
    // only. Another's food, or none, is a 404.
    QJsonObject setFoodVisibility(const QString& userId, const QString& foodId, bool isPublic);
    // The AI food search: the text split into terms ("150g oats, banana and
    // milk"), each with its grams when given and the catalogue foods whose
    // name holds it, the first preselected. A photo (its upload key) reads as
    // the canned term "oats"; the text "unreadable" is refused with
    // "analysis_failed".
    QJsonObject parseFoodSearch(const QString& userId, const QString& text,
                                const QString& imageKey = {});
    // {results: [{foodId, name}]}: the foods the user has logged whose name
    // holds the query, in any letter case, most recently logged first.
    QJsonObject eatenHistory(const QString& userId, const QString& query);
    // {foods: [...]}: the foods the user logged most recently, at most
    // `limit`, with their values per 100 g and the day of the last use.
    QJsonObject recentFoods(const QString& userId, qint64 limit);
    // Deletes the day's first planned (not eaten) entry, as the
    // deleteMealEntries tool reports it.
    QJsonObject deleteFirstPlannedEntry(const QString& userId, const QString& date);
    // The day's plan as the getMealPlan tool reports it.
    QJsonObject mealPlan(const QString& userId, const QString& date);
    // Adds a food of the user's made from the given macros per 100 g.
    QString addFood(const QString& userId, const QString& name, const QJsonObject& per100g);
    // Adds the food of a confirm-food-add body ({name, brand, proteinG,
    // carbsG, fatG, calories, isPublic, ...}) as the user's own: {id, name,
    // created, isPublic}. A number that is not finite, negative or beyond
    // any food's is a 400.
    QJsonObject confirmFoodAdd(const QString& userId, const QJsonObject& body);
    // Whether the user is a guest, whose food changes are refused.
    bool isGuest(const QString& userId);
    // The user's target records of the day's type: {current, history}, the
    // newest in force first, earlier ones after it.
    QJsonObject macroTargets(const QString& userId, const QString& date);

private:
    // The day's slots: the day structure's, and those that belong to this
    // day alone, in time order.
    QList<DayStructureService::Row> daySlotRows(const QString& userId, const QString& date);
    // The meal types of the day's meal slots that the user skipped that day.
    QSet<QString> skippedMealTypes(const QString& userId, const QString& date);

    BackendStore& m_store;
    Options m_options;
    std::unique_ptr<DayStructureService> m_structure;
    CheckupAnswers m_checkupAnswers;
};

} // namespace localbackend
