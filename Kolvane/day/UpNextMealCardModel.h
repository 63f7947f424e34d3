#pragma once

#include "day/AmountEditContext.h"
#include "day/DayState.h"
#include "day/SlotSkip.h"

#include <QHash>
#include <QList>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class APIClient;

// The up-next card of the active meal slot, without its widgets: the slot's
// plan entries with their totals, "I ate this" (logs the sized entries as
// eaten, with an undo), and the sizing of portions that have no amount yet
// (ask the backend, show the proposals, write them). Each request runs in a
// task that holds a copy of the inputs and the state, so that it completes,
// and its callback still fires, when the card went away meanwhile.
class UpNextMealCardModel {
public:
    struct Inputs {
        DaySlotInstance slot;
        QList<DayPlanEntry> entries; // the slot's entries, in plan order
        QList<DayAvailableTargetType> availableTargetTypes;
        std::optional<DayActiveTargetType> activeTargetType;
        QString date; // day key
        std::function<void(const QString&, SlotUndo)> onAnswered;
        std::function<void(SlotUndo)> onSkipped;
        std::function<void(const AmountEditContext&)> onEntryTap;
        std::function<void()> onLogMeal;
        std::function<void(const QString&)> onComposerSeed;
        std::function<void()> onDeviationSaved;
        std::function<void()> onFoodAdded;
    };

    struct Totals {
        qint64 p = 0;
        qint64 f = 0;
        qint64 c = 0;
        qint64 kcal = 0;
        friend bool operator==(const Totals&, const Totals&) = default;
    };

    enum class PrimaryAction {
        none,
        logMeal, // nothing planned
        iAteThis
    };

    static constexpr const char* saveFailedText =
        "Could not save. Check your connection and try again.";
    static constexpr const char* analysisFailedText =
        "Could not size this meal. Set your targets, then try again.";
    static constexpr const char* calculateFailedText = "Could not calculate portions. Try again.";
    static constexpr const char* noAmountsText = "No amounts to calculate here.";
    static constexpr const char* infeasibleText = "These get you close, but not exactly on target.";

    UpNextMealCardModel(APIClient* api, Inputs inputs);
    ~UpNextMealCardModel();
    UpNextMealCardModel(const UpNextMealCardModel&) = delete;
    UpNextMealCardModel& operator=(const UpNextMealCardModel&) = delete;

    const Inputs& inputs() const { return m_inputs; }
    APIClient* api() const { return m_api; }
    // Called after each change of the state below.
    void setOnChange(std::function<void()> onChange);

    bool inFlight() const { return m_state->inFlight; }
    bool optimizing() const { return m_state->optimizing; }
    bool confirming() const { return m_state->confirming; }
    bool showDeviation() const { return m_state->showDeviation; }
    const std::optional<QString>& errorText() const { return m_state->errorText; }
    const QHash<QString, qint64>& proposedGrams() const { return m_state->proposedGrams; }

    // Derived from the inputs and the state, entry order kept.
    QString mealTypeKey() const;
    QList<DayPlanEntry> eatenEntries() const;
    QList<DayPlanEntry> plannedEntries() const;
    QList<DayPlanEntry> unsizedEntries() const;
    bool hasPendingSizedEntries() const;
    bool hasEatenEntries() const;
    // Proposals of entries that still have no amount, by entry id.
    QList<QPair<QString, qint64>> pendingProposals() const;
    static Totals macroTotals(const QList<DayPlanEntry>& entries);
    AmountEditContext amountEditContext(const DayPlanEntry& entry) const;
    PrimaryAction primaryAction() const;
    bool showsSkip() const { return !hasEatenEntries(); }
    bool showsPortionSection() const { return !unsizedEntries().isEmpty(); }
    // A row's grams: the amount (below 0 counts 0), else the proposal, else 0.
    double rowGrams(const DayPlanEntry& entry) const;
    static Totals rowMacros(const DayPlanEntry& entry, double grams);
    // "pending", "eaten" or "planned", then the name and the spoken amount.
    static QString entryAccessibleLabel(const DayPlanEntry& entry);
    QString toastText() const { return m_inputs.slot.name + QStringLiteral(" logged"); }

    // Taps. Each request runs on in its own task; the returned task ends with
    // it (tests await it; the card drops it).
    QCoro::Task<> markEaten();
    QCoro::Task<> proposePortions();
    QCoro::Task<> applyProposedAmounts();
    void tapEntry(const DayPlanEntry& entry) const;
    void logMeal() const;
    void openDeviation();
    // What the meal editor reports.
    void deviationClosed();
    void deviationSaved();
    void deviationAddSomething(const QString& mealWord);
    void deviationAteSomethingElse(const QString& mealWord);

private:
    struct State {
        bool inFlight = false;
        std::optional<QString> errorText;
        bool showDeviation = false;
        QHash<QString, qint64> proposedGrams;
        bool optimizing = false;
        bool confirming = false;
        std::function<void()> changed;
        void notify() const {
            if (changed)
                changed();
        }
    };
    static QCoro::Task<> runMarkEaten(APIClient* api, Inputs inputs, std::shared_ptr<State> state);
    static QCoro::Task<> runPropose(APIClient* api, QString date, QString mealType,
                                    std::shared_ptr<State> state);
    static QCoro::Task<> runApply(APIClient* api, QList<QPair<QString, qint64>> edits,
                                  std::function<void()> onFoodAdded, std::shared_ptr<State> state);

    APIClient* m_api;
    Inputs m_inputs;
    std::shared_ptr<State> m_state;
};
