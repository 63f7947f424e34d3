/*
 * Holds one fixed set of tool names and hands out a shared reference to it.
 */
#include "day/RefreshOnToolCalls.h"

const QSet<QString>& defaultRefreshOnToolCalls() {
    // Built once, on the first call, even if several threads make it together, and kept until the
    // program ends, so callers may hold on to the reference. Lookups in the set are
    // case-sensitive, so a name must be spelled exactly as the tool reports it.
    static const QSet<QString> names{
        QStringLiteral("addMealEntries"),     QStringLiteral("updateMealEntries"),
        QStringLiteral("moveMealEntries"),    QStringLiteral("deleteMealEntries"),
        QStringLiteral("verifyMealEntries"),  QStringLiteral("commitMealPlan"),
        QStringLiteral("commitRecipe"),       QStringLiteral("confirmFoodAdd"),
        QStringLiteral("updateFood"),         QStringLiteral("deactivateFood"),
        QStringLiteral("setMacroTargets"),    QStringLiteral("logWeight"),
        QStringLiteral("logTraining"),        QStringLiteral("deleteTraining"),
        QStringLiteral("logCheckup"),         QStringLiteral("repeatDay"),
        QStringLiteral("skipSlot"),           QStringLiteral("unskipSlot"),
        QStringLiteral("updateDaySlot"),      QStringLiteral("removeDaySlot"),
        QStringLiteral("addTrainingType"),    QStringLiteral("updateTrainingType"),
        QStringLiteral("removeTrainingType"),
    };
    return names;
}
