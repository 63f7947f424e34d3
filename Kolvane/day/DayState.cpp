/*
 * Reads and writes the whole state of a day, and answers two questions about it: how well the
 * totals met the targets, and whether a chat tool's run calls for a refresh. Reading is tolerant
 * key by key, so a field without a value may have been absent or damaged, and code using it has to
 * cope with both. The refresh rule depends on that: the list of tool names read from JSON decides
 * when there is one, and the built-in set steps in when there is none.
 */
#include "day/DayState.h"

#include <cmath>

using DayRecordHelpers::put;

QString toString(DayTypeSource source) {
    switch (source) {
    case DayTypeSource::inferred:
        return QStringLiteral("inferred");
    case DayTypeSource::explicit_:
        return QStringLiteral("explicit");
    // Shares the final return, so a value outside the enum also gives "default". The trailing
    // underscores exist because `explicit` and `default` are C++ keywords; the text has none.
    case DayTypeSource::default_:
        break;
    }
    return QStringLiteral("default");
}

std::optional<DayTypeSource> dayTypeSourceFromString(const QString& text) {
    for (DayTypeSource source :
         {DayTypeSource::inferred, DayTypeSource::explicit_, DayTypeSource::default_}) {
        if (toString(source) == text)
            return source;
    }
    // This enum has no `unknown` member, so unrecognised text can only be reported as nullopt.
    return std::nullopt;
}

DayState DayState::fromJson(const JsonReader& json) {
    // Every key on its own: whatever goes wrong with one (a wrong type, a
    // damaged record, one bad element of a list) costs only that key.
    DayState state;
    state.date = json.tryRead<QString>(QStringLiteral("date"));
    state.gender = json.tryRead<DayGender>(QStringLiteral("gender"));
    state.totals = json.tryRead<DayMacros>(QStringLiteral("totals"));
    state.targets = json.tryRead<DayMacros>(QStringLiteral("targets"));
    state.remainingKcal = json.tryRead<double>(QStringLiteral("remainingKcal"));
    // The streak is not optional in the state: without a usable one it becomes a default-built
    // DayStreak.
    state.streak = json.tryRead<DayStreak>(QStringLiteral("streak")).value_or(DayStreak());
    state.latestWeight = json.tryRead<DayWeightSample>(QStringLiteral("latestWeight"));
    state.recentWeights = json.tryRead<QList<DayWeightSample>>(QStringLiteral("recentWeights"));
    state.training = json.tryRead<QList<DayTrainingEntry>>(QStringLiteral("training"));
    state.plan = json.tryRead<DayPlan>(QStringLiteral("plan"));
    state.micros = json.tryRead<MicrosBundle>(QStringLiteral("micros"));
    state.activeTargetType = json.tryRead<DayActiveTargetType>(QStringLiteral("activeTargetType"));
    // A missing list becomes an empty one here, so absence cannot be told from emptiness, unlike
    // `recentWeights`, which keeps the difference.
    state.availableTargetTypes =
        json.tryRead<QList<DayAvailableTargetType>>(QStringLiteral("availableTargetTypes"))
            .value_or(QList<DayAvailableTargetType>());
    state.activeTargetSource = json.tryRead<::DayTypeSource>(QStringLiteral("activeTargetSource"));
    // Left unset when absent, and that matters: refreshesAfterTool() treats no list and an empty
    // list differently.
    state.refreshOnToolCalls = json.tryRead<QList<QString>>(QStringLiteral("refreshOnToolCalls"));
    state.toolDisplay = json.tryRead<QMap<QString, QString>>(QStringLiteral("toolDisplay"));
    state.checkup = json.tryRead<DayCheckup>(QStringLiteral("checkup"));
    state.pendingTargetSuggestion =
        json.tryRead<DayPendingTargetSuggestion>(QStringLiteral("pendingTargetSuggestion"));
    // The member ends in an underscore because Qt defines `slots` as a macro; the JSON key stays
    // plain. If one slot of five lacks its id, the whole list is dropped, while a slot that lacks
    // only its state still reads as upcoming.
    state.slots_ = json.tryRead<QList<::DaySlotInstance>>(QStringLiteral("slots"));
    state.catchUpSlots = json.tryRead<QList<::DaySlotInstance>>(QStringLiteral("catchUpSlots"));
    state.daySettled = json.tryRead<bool>(QStringLiteral("daySettled"));
    state.trainingSuggestion =
        json.tryRead<DayTrainingSuggestion>(QStringLiteral("trainingSuggestion"));
    state.checkupFieldDefs = json.tryRead<DayCheckupFieldDefs>(QStringLiteral("checkupFieldDefs"));
    state.checkupToday = json.tryRead<DayCheckupToday>(QStringLiteral("checkupToday"));
    state.sheetSync = json.tryRead<DaySheetSync>(QStringLiteral("sheetSync"));
    state.hasPhotoEstimates = json.tryRead<bool>(QStringLiteral("hasPhotoEstimates"));
    state.betaFeaturesEnabled = json.tryRead<bool>(QStringLiteral("betaFeaturesEnabled"));
    state.frequentFoods = json.tryRead<QList<DayFrequentFood>>(QStringLiteral("frequentFoods"))
                              .value_or(QList<DayFrequentFood>());
    return state;
}

// The keys have to stay identical to those in fromJson(). A key renamed on one side alone raises
// no error, because tryRead() just leaves that field empty or at its default.
QJsonObject DayState::toJson() const {
    QJsonObject json;
    put(json, QStringLiteral("date"), date);
    put(json, QStringLiteral("gender"), gender);
    put(json, QStringLiteral("totals"), totals);
    put(json, QStringLiteral("targets"), targets);
    put(json, QStringLiteral("remainingKcal"), remainingKcal);
    put(json, QStringLiteral("streak"), streak);
    put(json, QStringLiteral("latestWeight"), latestWeight);
    put(json, QStringLiteral("recentWeights"), recentWeights);
    put(json, QStringLiteral("training"), training);
    put(json, QStringLiteral("plan"), plan);
    put(json, QStringLiteral("micros"), micros);
    put(json, QStringLiteral("activeTargetType"), activeTargetType);
    put(json, QStringLiteral("availableTargetTypes"), availableTargetTypes);
    put(json, QStringLiteral("activeTargetSource"), activeTargetSource);
    put(json, QStringLiteral("refreshOnToolCalls"), refreshOnToolCalls);
    put(json, QStringLiteral("toolDisplay"), toolDisplay);
    put(json, QStringLiteral("checkup"), checkup);
    put(json, QStringLiteral("pendingTargetSuggestion"), pendingTargetSuggestion);
    put(json, QStringLiteral("slots"), slots_);
    put(json, QStringLiteral("catchUpSlots"), catchUpSlots);
    put(json, QStringLiteral("daySettled"), daySettled);
    put(json, QStringLiteral("trainingSuggestion"), trainingSuggestion);
    put(json, QStringLiteral("checkupFieldDefs"), checkupFieldDefs);
    put(json, QStringLiteral("checkupToday"), checkupToday);
    put(json, QStringLiteral("sheetSync"), sheetSync);
    put(json, QStringLiteral("hasPhotoEstimates"), hasPhotoEstimates);
    put(json, QStringLiteral("betaFeaturesEnabled"), betaFeaturesEnabled);
    put(json, QStringLiteral("frequentFoods"), frequentFoods);
    return json;
}

// The order of the tests decides the result: missing data first, then the three macros, and
// calories only when the macros missed. A day 5 g over on each macro is about 85 kcal over (20 +
// 20 + 45), past the calorie limit below, and still counts as good.
DayHitState DayState::evaluateHitState(const std::optional<DayMacros>& totals,
                                       const std::optional<DayMacros>& targets) {
    if (!totals || !targets)
        return DayHitState::noData;
    // Tests whether the values are present, not their size, so a logged 0 g counts as data.
    const auto complete = [](const DayMacros& macros) {
        return macros.kcal && macros.proteinG && macros.carbsG && macros.fatG;
    };
    // Has to come before the comparisons, which dereference every one of these values without a
    // further check.
    if (!complete(*totals) || !complete(*targets))
        return DayHitState::noData;
    // The 5 g margin includes its ends and does not scale with the target: for 150 g, 145 to 155
    // pass and 156 does not.
    const auto within = [](double actual, double target) { return std::abs(actual - target) <= 5; };
    if (within(*totals->proteinG, *targets->proteinG) &&
        within(*totals->carbsG, *targets->carbsG) && within(*totals->fatG, *targets->fatG))
        return DayHitState::good;
    // Exactly 50 over is still tolerated: with a target of 2000, 2050 gives warn and 2051 gives
    // bad.
    if (static_cast<double>(*totals->kcal) > static_cast<double>(*targets->kcal) + 50)
        return DayHitState::bad;
    // Also the answer for eating too little: 1200 of 2000 kcal with the macros off gives warn,
    // since only an excess can be bad.
    return DayHitState::warn;
}

bool DayState::refreshesAfterTool(const std::optional<DayState>& state, const QString& toolName) {
    // A list that is present replaces the built-in names entirely; an empty one therefore means
    // that no tool causes a refresh.
    if (state && state->refreshOnToolCalls)
        return state->refreshOnToolCalls->contains(toolName);
    // Reached when there is no state yet or the state came without a list. Names match exactly,
    // case included.
    return defaultRefreshToolNames().contains(toolName);
}

const QSet<QString>& defaultRefreshToolNames() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid for callers.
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
