/*
 * Works out what the card shows from one slot's plan entries and runs the three requests behind
 * its buttons. Each request is a static coroutine that works on copies and the shared state: it
 * checks the busy flags, raises its own, and lowers it with a last notification. Proposed grams
 * pass through that state: runPropose() stores them, the row helpers and pendingProposals() read
 * them, and runApply() saves and then clears them. The inputs stay fixed for the model's lifetime,
 * so eaten marks and saved amounts show up only in a model built from new inputs.
 */
#include "day/UpNextMealCardModel.h"

#include "day/MealEatenLog.h"
#include "day/MealEntryEndpoints.h"
#include "day/SlotCardChrome.h"
#include "net/APIClient.h"
#include "platform/Haptics.h"

#include <QCoreApplication>

UpNextMealCardModel::UpNextMealCardModel(APIClient* api, Inputs inputs)
    : m_api(api)
    , m_inputs(std::move(inputs))
    , m_state(std::make_shared<State>()) {}

UpNextMealCardModel::~UpNextMealCardModel() {
    // A request still running keeps the state; it must not call into a view
    // that is gone.
    m_state->changed = nullptr;
}

void UpNextMealCardModel::setOnChange(std::function<void()> onChange) {
    // Kept in the shared state, not in the model, so that running requests reach the current
    // callback and the destructor can detach it for all of them.
    m_state->changed = std::move(onChange);
}

// The slot's own type wins, then that of the first entry alone; later entries are not consulted.
// The last resort is the lowercased slot name, "Lunch" giving "lunch".
QString UpNextMealCardModel::mealTypeKey() const {
    if (m_inputs.slot.mealType)
        return *m_inputs.slot.mealType;
    if (!m_inputs.entries.isEmpty() && m_inputs.entries.first().mealType)
        return *m_inputs.entries.first().mealType;
    return m_inputs.slot.name.toLower();
}

QList<DayPlanEntry> UpNextMealCardModel::eatenEntries() const {
    QList<DayPlanEntry> found;
    for (const DayPlanEntry& entry : m_inputs.entries) {
        if (entry.verified)
            found.append(entry);
    }
    return found;
}

QList<DayPlanEntry> UpNextMealCardModel::plannedEntries() const {
    QList<DayPlanEntry> found;
    for (const DayPlanEntry& entry : m_inputs.entries) {
        if (!entry.verified)
            found.append(entry);
    }
    return found;
}

QList<DayPlanEntry> UpNextMealCardModel::unsizedEntries() const {
    QList<DayPlanEntry> found;
    for (const DayPlanEntry& entry : m_inputs.entries) {
        // Only a missing amount counts as unsized; an amount of 0 is a size.
        if (!entry.amountG)
            found.append(entry);
    }
    return found;
}

bool UpNextMealCardModel::hasPendingSizedEntries() const {
    return std::any_of(m_inputs.entries.begin(), m_inputs.entries.end(),
                       [](const DayPlanEntry& e) { return e.amountG && !e.verified; });
}

bool UpNextMealCardModel::hasEatenEntries() const {
    return std::any_of(m_inputs.entries.begin(), m_inputs.entries.end(),
                       [](const DayPlanEntry& e) { return e.verified; });
}

QList<QPair<QString, qint64>> UpNextMealCardModel::pendingProposals() const {
    QList<QPair<QString, qint64>> pending;
    // Walking the entries instead of the hash gives the result plan order and leaves out proposals
    // whose entry is sized or not in this slot.
    for (const DayPlanEntry& entry : unsizedEntries()) {
        const auto it = m_state->proposedGrams.constFind(entry.id);
        if (it != m_state->proposedGrams.constEnd())
            pending.append({entry.id, *it});
    }
    return pending;
}

UpNextMealCardModel::Totals UpNextMealCardModel::macroTotals(const QList<DayPlanEntry>& entries) {
    double p = 0, f = 0, c = 0, kcal = 0;
    for (const DayPlanEntry& entry : entries) {
        // Food values are per 100 g: 150 g of a food with 20 g protein gives 1.5 * 20 = 30. An
        // entry without an amount adds nothing, even if it has a proposal.
        const double factor = entry.amountG.value_or(0) / 100;
        p += factor * entry.food.proteinG;
        f += factor * entry.food.fatG;
        c += factor * entry.food.carbsG;
        kcal += factor * entry.food.kcalPer100g;
    }
    // Rounding happens once, on the sums, so a total can differ from the sum of the rounded
    // rowMacros() values.
    return {SlotCardChrome::roundedWhole(p), SlotCardChrome::roundedWhole(f),
            SlotCardChrome::roundedWhole(c), SlotCardChrome::roundedWhole(kcal)};
}

AmountEditContext UpNextMealCardModel::amountEditContext(const DayPlanEntry& entry) const {
    qint64 grams = 0;
    // The editor starts from whole grams, while rowGrams() keeps the fraction of a stored amount.
    // Without an amount or a proposal it starts at 0.
    if (entry.amountG)
        grams = SlotCardChrome::roundedWhole(*entry.amountG);
    else
        grams = m_state->proposedGrams.value(entry.id, 0);
    return {entry.id, entry.food.name, grams, entry.mealType, entry.verified};
}

UpNextMealCardModel::PrimaryAction UpNextMealCardModel::primaryAction() const {
    if (m_inputs.entries.isEmpty())
        return PrimaryAction::logMeal;
    // A slot whose entries are all unsized or already eaten offers no main button, since there is
    // nothing markEaten could be offered for.
    return hasPendingSizedEntries() ? PrimaryAction::iAteThis : PrimaryAction::none;
}

double UpNextMealCardModel::rowGrams(const DayPlanEntry& entry) const {
    if (entry.amountG)
        return std::max(0.0, *entry.amountG);
    return static_cast<double>(m_state->proposedGrams.value(entry.id, 0));
}

UpNextMealCardModel::Totals UpNextMealCardModel::rowMacros(const DayPlanEntry& entry,
                                                           double grams) {
    const double factor = grams / 100;
    return {SlotCardChrome::roundedWhole(factor * entry.food.proteinG),
            SlotCardChrome::roundedWhole(factor * entry.food.fatG),
            SlotCardChrome::roundedWhole(factor * entry.food.carbsG),
            SlotCardChrome::roundedWhole(factor * entry.food.kcalPer100g)};
}

QString UpNextMealCardModel::entryAccessibleLabel(const DayPlanEntry& entry) {
    // The missing amount is checked first, so an entry without one reads "pending" even when it is
    // verified.
    const QString status = !entry.amountG   ? QStringLiteral("pending")
                           : entry.verified ? QStringLiteral("eaten")
                                            : QStringLiteral("planned");
    return status + QStringLiteral(": ") + entry.food.name + QStringLiteral(", ") +
           SlotCardChrome::amountText(entry);
}

// --- "I ate this" ---------------------------------------------------------------

QCoro::Task<> UpNextMealCardModel::markEaten() {
    return runMarkEaten(m_api, m_inputs, m_state);
}

// Being static, the coroutine cannot reach the model's members. Its by-value parameters live in
// its own frame and stay valid after the model is destroyed.
QCoro::Task<> UpNextMealCardModel::runMarkEaten(APIClient* api, Inputs inputs,
                                                std::shared_ptr<State> state) {
    // The flag stops a second tap from logging the same meal again while the first request runs.
    if (inputs.entries.isEmpty() || state->inFlight || !api)
        co_return;
    state->inFlight = true;
    state->errorText.reset();
    state->notify();
    const MealEatenLog::Ids ids = MealEatenLog::ids(inputs.entries);
    // With nothing to verify, the busy flag is lowered again without a request or an error text.
    if (ids.toVerify.isEmpty()) {
        state->inFlight = false;
        state->notify();
        co_return;
    }
    const bool logged =
        co_await MealEatenLog::markEaten(api, inputs.slot.name, ids, inputs.onAnswered);
    if (!logged)
        state->errorText = QString::fromLatin1(saveFailedText);
    state->inFlight = false;
    state->notify();
}

// --- Portions ---------------------------------------------------------------------

QCoro::Task<> UpNextMealCardModel::proposePortions() {
    // The caller still gets a task it can await. The lambda captures nothing, so its coroutine
    // does not depend on the temporary lambda object.
    if (unsizedEntries().isEmpty())
        return []() -> QCoro::Task<> { co_return; }();
    return runPropose(m_api, m_inputs.date, mealTypeKey(), m_state);
}

QCoro::Task<> UpNextMealCardModel::runPropose(APIClient* api, QString date, QString mealType,
                                              std::shared_ptr<State> state) {
    // Proposing and applying exclude each other: a successful runApply() clears the proposals and
    // would wipe out any that arrived while it was saving.
    if (state->optimizing || state->confirming || !api)
        co_return;
    state->optimizing = true;
    state->errorText.reset();
    state->notify();
    try {
        const auto envelope = co_await api->request(Endpoints::proposeMealPlan(date, mealType));
        // Three kinds of failure are told apart from a thrown one: the refusal "analysis_failed"
        // has its own text, while another refusal or an answer without a value gets the general
        // one.
        if (envelope.error) {
            state->errorText = QString::fromLatin1(
                *envelope.error == QLatin1String("analysis_failed") ? analysisFailedText
                                                                    : calculateFailedText);
        } else if (!envelope.value) {
            state->errorText = QString::fromLatin1(calculateFailedText);
        } else {
            // Collected in a local hash first, so that a failed or empty answer leaves the earlier
            // proposals as they were. Amounts are whole grams and at least 1, so one that rounds
            // to 0 is proposed as 1.
            QHash<QString, qint64> proposed;
            for (const auto& proposal : envelope.value->proposals) {
                // A later proposal for the same entry wins.
                proposed.insert(proposal.entryId, std::max<qint64>(1, SlotCardChrome::roundedWhole(
                                                                          proposal.amountG)));
            }
            if (proposed.isEmpty()) {
                state->errorText = QString::fromLatin1(noAmountsText);
            } else {
                // Replaces the whole set; proposals of an earlier run are not merged in.
                state->proposedGrams = std::move(proposed);
                Haptics::selectionChanged();
                // This text is a remark, not a failure: the proposals are stored and can still be
                // applied.
                if (!envelope.value->feasible)
                    state->errorText = QString::fromLatin1(infeasibleText);
            }
        }
    } catch (const std::exception&) {
        state->errorText = QString::fromLatin1(calculateFailedText);
    }
    // Answers, refusals and caught exceptions all arrive here, so the flag is lowered before
    // listeners are told of the result.
    state->optimizing = false;
    state->notify();
}

QCoro::Task<> UpNextMealCardModel::applyProposedAmounts() {
    // The edits are gathered at the tap, so the request sends exactly the proposals held at that
    // moment.
    return runApply(m_api, pendingProposals(), m_inputs.onFoodAdded, m_state);
}

QCoro::Task<> UpNextMealCardModel::runApply(APIClient* api, QList<QPair<QString, qint64>> edits,
                                            std::function<void()> onFoodAdded,
                                            std::shared_ptr<State> state) {
    if (edits.isEmpty() || state->confirming || state->optimizing || !api)
        co_return;
    state->confirming = true;
    state->errorText.reset();
    state->notify();
    bool saved = false;
    try {
        const auto envelope = co_await api->request(Endpoints::updateMealEntryAmounts(edits));
        // A refusal in the envelope counts as a failed save, just like an exception.
        saved = !envelope.error.has_value();
    } catch (const std::exception&) {
        saved = false;
    }
    if (saved) {
        Haptics::impact(HapticImpactStyle::medium);
        // Cleared only after a successful save; after a failure the proposals stay, and the user
        // can apply them again.
        state->proposedGrams.clear();
    } else {
        state->errorText = QString::fromLatin1(saveFailedText);
    }
    state->confirming = false;
    state->notify();
    // The host is told last, when the busy flag is down and the proposals are gone. The callback
    // is the coroutine's own copy, so it works without the model.
    if (saved && onFoodAdded)
        onFoodAdded();
}

// --- Taps handed to the host --------------------------------------------------------

void UpNextMealCardModel::tapEntry(const DayPlanEntry& entry) const {
    if (m_inputs.onEntryTap)
        m_inputs.onEntryTap(amountEditContext(entry));
}

void UpNextMealCardModel::logMeal() const {
    // The copy keeps the function alive during the call, even if the host reacts by destroying
    // this model and its inputs.
    const auto onLogMeal = m_inputs.onLogMeal;
    if (onLogMeal)
        onLogMeal();
}

void UpNextMealCardModel::openDeviation() {
    m_state->showDeviation = true;
    m_state->notify();
}

void UpNextMealCardModel::deviationClosed() {
    // A repeated close report ends here, without a needless notification.
    if (!m_state->showDeviation)
        return;
    m_state->showDeviation = false;
    m_state->notify();
}

void UpNextMealCardModel::deviationSaved() {
    // The editor is marked closed before the host hears of the save, so a host that reads the
    // state then finds it closed.
    deviationClosed();
    const auto onSaved = m_inputs.onDeviationSaved;
    if (onSaved)
        onSaved();
}

void UpNextMealCardModel::deviationAddSomething(const QString& mealWord) {
    deviationClosed();
    const auto seed = m_inputs.onComposerSeed;
    // Only hands the host the start of a sentence and logs nothing. With "lunch" the untranslated
    // text is "Add to my lunch: ", its trailing space leaving room for the user's words.
    if (seed)
        seed(QCoreApplication::translate("UpNextMealCard", "Add to my %1: ").arg(mealWord));
}

void UpNextMealCardModel::deviationAteSomethingElse(const QString& mealWord) {
    deviationClosed();
    const auto seed = m_inputs.onComposerSeed;
    if (seed)
        seed(
            QCoreApplication::translate("UpNextMealCard", "Instead of my %1 I had ").arg(mealWord));
}
