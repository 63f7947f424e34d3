/*
 * Converts the plan records between JSON and their structs, one fromJson and toJson pair per
 * record. Reading nests: the plan asks the reader for lists of entries and meal rows, and an entry
 * asks it for its food. Writing goes back the same way, since put turns a nested record into JSON
 * through that record's own toJson. A key is spelled once in the reader and once in the writer, so
 * a key changed in one must be changed in the other, or a written record no longer reads back.
 */
#include "day/DayPlan.h"

using DayRecordHelpers::put;

DayPlanFood DayPlanFood::fromJson(const JsonReader& json) {
    DayPlanFood food;
    // readIfPresent fills the optional members and read the plain ones. The call must match the
    // member's type in the header: an optional filled from read would hold a value even where
    // there was none to tell.
    food.id = json.readIfPresent<QString>(QStringLiteral("id"));
    food.name = json.read<QString>(QStringLiteral("name"));
    food.brand = json.readIfPresent<QString>(QStringLiteral("brand"));
    food.kcalPer100g = json.read<double>(QStringLiteral("kcalPer100g"));
    food.proteinG = json.read<double>(QStringLiteral("proteinG"));
    food.carbsG = json.read<double>(QStringLiteral("carbsG"));
    food.fatG = json.read<double>(QStringLiteral("fatG"));
    food.micros = json.readIfPresent<QMap<QString, double>>(QStringLiteral("micros"));
    return food;
}

QJsonObject DayPlanFood::toJson() const {
    // The order of the puts does not show in the result, because a QJsonObject keeps its keys
    // sorted.
    QJsonObject json;
    // An absent optional leaves no key behind: a food without id, brand and micros is written with
    // five keys, the name and the four nutrition values.
    put(json, QStringLiteral("id"), id);
    put(json, QStringLiteral("name"), name);
    put(json, QStringLiteral("brand"), brand);
    put(json, QStringLiteral("kcalPer100g"), kcalPer100g);
    put(json, QStringLiteral("proteinG"), proteinG);
    put(json, QStringLiteral("carbsG"), carbsG);
    put(json, QStringLiteral("fatG"), fatG);
    put(json, QStringLiteral("micros"), micros);
    return json;
}

DayPlanEntry DayPlanEntry::fromJson(const JsonReader& json) {
    DayPlanEntry entry;
    entry.id = json.read<QString>(QStringLiteral("id"));
    entry.mealType = json.readIfPresent<QString>(QStringLiteral("mealType"));
    // Stays an optional instead of falling back to 0, so an entry without an amount and one of 0 g
    // remain different in equality and in the written JSON.
    entry.amountG = json.readIfPresent<double>(QStringLiteral("amountG"));
    entry.verified = json.read<bool>(QStringLiteral("verified"));
    entry.food = json.read<DayPlanFood>(QStringLiteral("food"));
    entry.source = json.readIfPresent<QString>(QStringLiteral("source"));
    return entry;
}

QJsonObject DayPlanEntry::toJson() const {
    QJsonObject json;
    put(json, QStringLiteral("id"), id);
    put(json, QStringLiteral("mealType"), mealType);
    put(json, QStringLiteral("amountG"), amountG);
    put(json, QStringLiteral("verified"), verified);
    // The food has a toJson of its own, so it becomes a nested object under this key.
    put(json, QStringLiteral("food"), food);
    put(json, QStringLiteral("source"), source);
    return json;
}

DayPlanMealRow DayPlanMealRow::fromJson(const JsonReader& json) {
    DayPlanMealRow row;
    row.mealType = json.read<QString>(QStringLiteral("mealType"));
    row.verifiedKcal = json.read<double>(QStringLiteral("verifiedKcal"));
    row.plannedKcal = json.read<double>(QStringLiteral("plannedKcal"));
    row.verifiedP = json.read<double>(QStringLiteral("verifiedP"));
    row.plannedP = json.read<double>(QStringLiteral("plannedP"));
    row.verifiedC = json.read<double>(QStringLiteral("verifiedC"));
    row.plannedC = json.read<double>(QStringLiteral("plannedC"));
    row.verifiedF = json.read<double>(QStringLiteral("verifiedF"));
    row.plannedF = json.read<double>(QStringLiteral("plannedF"));
    return row;
}

QJsonObject DayPlanMealRow::toJson() const {
    QJsonObject json;
    // None of the nine members is optional, so a row is written with all its keys, even where the
    // figures are 0.
    put(json, QStringLiteral("mealType"), mealType);
    put(json, QStringLiteral("verifiedKcal"), verifiedKcal);
    put(json, QStringLiteral("plannedKcal"), plannedKcal);
    put(json, QStringLiteral("verifiedP"), verifiedP);
    put(json, QStringLiteral("plannedP"), plannedP);
    put(json, QStringLiteral("verifiedC"), verifiedC);
    put(json, QStringLiteral("plannedC"), plannedC);
    put(json, QStringLiteral("verifiedF"), verifiedF);
    put(json, QStringLiteral("plannedF"), plannedF);
    return json;
}

DayPlan DayPlan::fromJson(const JsonReader& json) {
    DayPlan plan;
    plan.date = json.readIfPresent<QString>(QStringLiteral("date"));
    plan.entries = json.read<QList<DayPlanEntry>>(QStringLiteral("entries"));
    plan.mealBreakdown = json.read<QList<DayPlanMealRow>>(QStringLiteral("mealBreakdown"));
    plan.totals = json.read<DayMacros>(QStringLiteral("totals"));
    plan.unverifiedTotals = json.readIfPresent<DayMacros>(QStringLiteral("unverifiedTotals"));
    return plan;
}

QJsonObject DayPlan::toJson() const {
    QJsonObject json;
    put(json, QStringLiteral("date"), date);
    // Lists are not optional here: a day without entries is written with an empty array, not
    // without the key.
    put(json, QStringLiteral("entries"), entries);
    put(json, QStringLiteral("mealBreakdown"), mealBreakdown);
    put(json, QStringLiteral("totals"), totals);
    // Left out when absent, so that missing totals do not come back as zeros on the next read.
    put(json, QStringLiteral("unverifiedTotals"), unverifiedTotals);
    return json;
}
