#pragma once

#include "DayStructureService.h"

#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <cmath>
#include <optional>

namespace localbackend {

class BackendStore;
class SqlStatement;

// The records and rules every part of the user's days shares: meal entries
// against the food catalogue, the targets of a day's type, what a day adds up
// to, the streak's rule and the meals a plan can no longer fill. The
// functions read and write the store as they are called; the services that
// call them hold the store's lock around their work.
namespace dayrules {

// Whether `text` is a day key, "yyyy-MM-dd".
bool isDayKey(const QString& text);

// The meals of a day, in the day's order.
const QStringList& mealTypes();

inline double round1(double value) {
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
inline Macros targetMacros(double proteinG, double carbsG, double fatG,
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

// A type of day with targets of its own.
struct TargetType {
    const char* id;
    const char* name;
    const char* description;
    bool isDefault;
    bool inferOnTraining;
    double proteinG, carbsG, fatG; // targets until the user sets their own
};

struct ActiveType {
    const TargetType* type;
    QString source; // "explicit", "inferred" or "default"
};

bool isDemoUser(BackendStore& store, const QString& userId);
bool hasTraining(BackendStore& store, const QString& userId, const QString& date);

// The user's types of day, the default one first.
QList<const TargetType*> targetTypesOf(BackendStore& store, const QString& userId);
const TargetType* targetType(BackendStore& store, const QString& userId, const QString& id);
// The type of the day: the one set for it, else the one training picks on a
// day with training, else the default.
ActiveType activeType(BackendStore& store, const QString& userId, const QString& date);
// The targets of a type in force on the day.
Macros targetsFor(BackendStore& store, const QString& userId, const TargetType& type,
                  const QString& date);
Macros targetsOfDay(BackendStore& store, const QString& userId, const QString& date);

QList<Entry> entriesOfDay(BackendStore& store, const QString& userId, const QString& date);
std::optional<Entry> entryById(BackendStore& store, const QString& userId, const QString& id);
std::optional<Food> foodById(BackendStore& store, const QString& id);
// Whether `userId` may use the food: a catalogue food, one of the user's
// own, or another's that its owner made public. A food the user may not see
// reads as no food at all.
bool foodVisibleTo(BackendStore& store, const QString& userId, const QString& foodId);

// What the eaten entries add up to.
Macros eatenTotals(const QList<Entry>& entries);
// A day counts as perfect when every macro is within 5 g of its target.
bool hitsTargets(const Macros& totals, const Macros& targets);
// A day the streak counts: something of it was eaten, and it hit its targets.
bool countsTowardsStreak(const QList<Entry>& entries, const Macros& targets);
// {current, longest, lastPerfectDate?} of the days up to `date`.
QJsonObject streak(BackendStore& store, const QString& userId, const QString& date);

// An amount in grams as a request gives it: none, or a finite number not
// below zero, else the tool error "invalid_amount".
std::optional<double> amountOf(const QJsonValue& value);
// A string that must be there and not empty, else the tool error `error`.
QString requiredString(const QJsonObject& object, const QString& key, const QString& error);

// One entry of a request that logs food: which food (it must exist), in which
// meal, how much.
struct EntryInput {
    QString foodId;
    QString mealType;
    std::optional<double> amountG;
};
EntryInput entryInput(BackendStore& store, const QString& userId, const QJsonObject& object);
void insertEntry(BackendStore& store, const QString& id, const QString& userId, const QString& date,
                 const QString& foodId, const QString& mealType, std::optional<double> amountG,
                 bool verified, const QString& source, const std::optional<QString>& planId);

// The columns a weigh-in is read back with, in weightSampleJson's order.
// Weigh-ins are read newest first; two logged within the same second (the
// times keep whole seconds) are told apart by the order they were stored
// in, the later one newer, so every reading of "latest" names the same one.
inline constexpr const char* kWeightColumns =
    "id, weight_kg, logged_at, source, scale_id, impedance_ohms, created_at";
QJsonObject weightSampleJson(const SqlStatement& row);

// A slot's fields as text, as a seed table holds them and as a stored row
// reads on its way into the day's answer.
struct SlotText {
    const char* id;
    const char* type; // "meal", "checkup", "training" or one the app does not know
    const char* name;
    const char* time;
    const char* mealType;       // meal slots
    const char* checkupSlotKey; // checkup slots
    const char* fixedState;     // a state the slot always has unless skipped
};

// The day's slots: the day structure's, and those that belong to this day
// alone, in time order.
QList<DayStructureService::Row> daySlotRows(BackendStore& store, DayStructureService& structure,
                                            const QString& userId, const QString& date);
// The training category of a stretch: a slot narrowed to it, or to a type
// of it, is a stretch and not training to eat before.
inline constexpr const char* kStretchCategory = "Mobility";
bool isStretch(BackendStore& store, const QString& userId, const DayStructureService::Row& slot);
// Whether training that fits a training slot's focus is logged that day: a
// session of its type, or of a type of its category, or any session for a
// slot narrowed to neither.
bool trainingLoggedFor(BackendStore& store, const QString& userId, const QString& date,
                       const DayStructureService::Row& slot);

// The meals of the day a plan can no longer fill: those with something
// eaten, those whose slot the user skipped that day, and the meal before
// training once the day's training is done or the day has none (no training
// slot still ahead; a stretch is none). Saving a plan leaves them alone, so a plan proposes
// only the other meals.
QSet<QString> closedMealTypes(BackendStore& store, DayStructureService& structure,
                              const QString& userId, const QString& date);

} // namespace dayrules

} // namespace localbackend
