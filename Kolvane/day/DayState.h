#pragma once

#include "day/DayActiveTargetType.h"
#include "day/DayAvailableTargetType.h"
#include "day/DayCheckup.h"
#include "day/DayCheckupFieldDefs.h"
#include "day/DayCheckupToday.h"
#include "day/DayFrequentFood.h"
#include "day/DayMacros.h"
#include "day/DayPendingTargetSuggestion.h"
#include "day/DayPlan.h"
#include "day/DayRecordHelpers.h"
#include "day/DaySheetSync.h"
#include "day/DaySlotInstance.h"
#include "day/DayStreak.h"
#include "day/DayTrainingEntry.h"
#include "day/DayTrainingSuggestion.h"
#include "day/DayWeightSample.h"
#include "day/MicrosBundle.h"
#include "net/DayGender.h"
#include "net/JsonReader.h"

#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>

#include <optional>

// How the day type in force was chosen; any other text is `default_`.
enum class DayTypeSource {
    inferred,
    explicit_,
    default_
};
QString toString(DayTypeSource source);
std::optional<DayTypeSource> dayTypeSourceFromString(const QString& text);

template <>
struct JsonCoding<DayTypeSource> {
    static DayTypeSource read(const JsonReader& reader) {
        return dayTypeSourceFromString(reader.toString()).value_or(DayTypeSource::default_);
    }
    static QString typeName() { return QStringLiteral("DayTypeSource"); }
};

// A day's totals against its targets: `good` when every gram value is within
// 5 g, `bad` only for an energy excess of more than 50 kcal, else `warn`.
enum class DayHitState {
    good,
    warn,
    bad,
    noData
};

// The backend's whole picture of one day. A value: every holder keeps its own
// copy. Decoding is lenient: each top-level key that is missing, null or
// damaged takes its default on its own, and never fails the day.
struct DayState {
    using Gender = DayGender;
    using DayTypeSource = ::DayTypeSource;
    using HitState = DayHitState;
    using Macros = DayMacros;
    using Streak = DayStreak;
    using WeightSample = DayWeightSample;
    using TrainingEntry = DayTrainingEntry;
    using Plan = DayPlan;
    using ActiveTargetType = DayActiveTargetType;
    using AvailableTargetType = DayAvailableTargetType;
    using Checkup = DayCheckup;
    using PendingTargetSuggestion = DayPendingTargetSuggestion;
    using DaySlotInstance = ::DaySlotInstance;
    using TrainingSuggestion = DayTrainingSuggestion;
    using CheckupFieldDefs = DayCheckupFieldDefs;
    using CheckupToday = DayCheckupToday;
    using SheetSync = DaySheetSync;
    using FrequentFood = DayFrequentFood;

    std::optional<QString> date; // day key
    std::optional<DayGender> gender;
    std::optional<DayMacros> totals;
    std::optional<DayMacros> targets;
    std::optional<double> remainingKcal; // negative when over
    DayStreak streak;
    std::optional<DayWeightSample> latestWeight;
    std::optional<QList<DayWeightSample>> recentWeights;
    std::optional<QList<DayTrainingEntry>> training;
    std::optional<DayPlan> plan;
    std::optional<MicrosBundle> micros;
    std::optional<DayActiveTargetType> activeTargetType;
    QList<DayAvailableTargetType> availableTargetTypes;
    std::optional<::DayTypeSource> activeTargetSource;
    // Tools whose completion changes the day, taken as a set. Absent: the
    // built-in defaultRefreshToolNames(); present and empty: none.
    std::optional<QList<QString>> refreshOnToolCalls;
    // How the chat lays out each tool's result ("card" or a row), by tool name.
    std::optional<QMap<QString, QString>> toolDisplay;
    std::optional<DayCheckup> checkup;
    std::optional<DayPendingTargetSuggestion> pendingTargetSuggestion;
    // JSON "slots"; the member name steps around the Qt keyword.
    std::optional<QList<::DaySlotInstance>> slots_;
    std::optional<QList<::DaySlotInstance>> catchUpSlots;
    std::optional<bool> daySettled;
    std::optional<DayTrainingSuggestion> trainingSuggestion;
    std::optional<DayCheckupFieldDefs> checkupFieldDefs;
    std::optional<DayCheckupToday> checkupToday;
    std::optional<DaySheetSync> sheetSync;
    std::optional<bool> hasPhotoEstimates;
    std::optional<bool> betaFeaturesEnabled;
    QList<DayFrequentFood> frequentFoods;

    // Fails (DecodingError) only when the value is not a JSON object.
    static DayState fromJson(const JsonReader& json);
    QJsonObject toJson() const;

    static DayHitState evaluateHitState(const std::optional<DayMacros>& totals,
                                        const std::optional<DayMacros>& targets);

    // Whether a finished call of `toolName` changes the day shown as `state`
    // (none: no day loaded yet, so the built-in list decides).
    static bool refreshesAfterTool(const std::optional<DayState>& state, const QString& toolName);

    auto members() const {
        return std::tie(date, gender, totals, targets, remainingKcal, streak, latestWeight,
                        recentWeights, training, plan, micros, activeTargetType,
                        availableTargetTypes, activeTargetSource, refreshOnToolCalls, toolDisplay,
                        checkup, pendingTargetSuggestion, slots_, catchUpSlots, daySettled,
                        trainingSuggestion, checkupFieldDefs, checkupToday, sheetSync,
                        hasPhotoEstimates, betaFeaturesEnabled, frequentFoods);
    }
    friend bool operator==(const DayState& lhs, const DayState& rhs) {
        return DayRecordHelpers::sameValue(lhs, rhs);
    }
};

// The tools whose completion changes the day when the day names none itself.
const QSet<QString>& defaultRefreshToolNames();
