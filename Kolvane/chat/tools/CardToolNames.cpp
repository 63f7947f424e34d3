/*
 * Keeps one shared set of tool names for membership tests and hands it out by const reference. A
 * lambda fills it from a plain array during the first call, and later calls return the same
 * object.
 */
#include "chat/tools/CardToolNames.h"

const QSet<QString>& cardToolNames() {
    // Ordered as the part dispatch lists its tools, without "searchFoods".
    static const QSet<QString> names = [] {
        const char* const listed[] = {
            "proposeMemory",
            "confirmMemory",
            "addMealEntries",
            "proposeMealPlan",
            "getMealPlan",
            "getTodayTotals",
            "proposeLanguagePreference",
            "setMacroTargets",
            "setDayType",
            "confirmFoodAdd",
            "proposeFoodAdd",
            "updateMealEntries",
            "getMacroTargets",
            "commitRecipe",
            "proposeRecipe",
            "lookupUsdaFood",
            "autoAddUsdaFood",
            "proposeFoodEstimate",
            "commitFoodEstimate",
            "confirmFoodEstimate",
            "commitMealPlan",
            "verifyMealEntries",
            "logCheckup",
            "updateFood",
            "getFoodDetails",
            "deactivateFood",
            "deleteMealEntries",
        };
        QSet<QString> set;
        // The size follows the array, so adding a name needs no other change here. The set itself
        // is unordered, so the listed order does not carry over to callers that iterate it.
        set.reserve(int(std::size(listed)));
        for (const char* name : listed)
            set.insert(QString::fromLatin1(name));
        return set;
    }();
    return names;
}
