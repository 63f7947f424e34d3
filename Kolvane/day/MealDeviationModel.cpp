/*
 * Keeps the user's corrections to a planned meal beside the untouched entries: amounts in a hash,
 * removals in a set, and the removals the backend has taken in a second set. Grams, energy and
 * pending edits are derived from these on each call, so no cached total can fall out of step. The
 * save coroutine sends amounts, then deletions, then confirmations, each awaited before the next,
 * and runs its callbacks only when all of them succeeded.
 */
#include "day/MealDeviationModel.h"

#include "day/MealEntryEndpoints.h"
#include "net/APIClient.h"
#include "net/SlotEndpoints.h"
#include "platform/CheckedRounding.h"
#include "platform/ErrorDescription.h"
#include "platform/Haptics.h"

#include <QLoggingCategory>

#include <algorithm>
#include <stdexcept>

namespace {
Q_LOGGING_CATEGORY(lcDeviation, "com.kolvane.app.MealDeviation")

// A tool answer that reported an error inside the save sequence.
struct DeviationStepError : std::runtime_error {
    // Deriving from std::runtime_error lets the one catch in save() treat a reported error like a
    // request that threw.
    explicit DeviationStepError(const QString& error)
        : std::runtime_error(error.toStdString()) {}
};
} // namespace

MealDeviationModel::MealDeviationModel(Inputs inputs, APIClient* api, QObject* parent)
    : QObject(parent)
    , m_inputs(std::move(inputs))
    , m_api(api) {}

QString MealDeviationModel::saveFailureText() {
    return QStringLiteral("Could not save. Check your connection and try again.");
}

qint64 MealDeviationModel::plannedGrams(const DayPlanEntry& entry) {
    if (!entry.amountG)
        return 0;
    return roundedInteger(*entry.amountG).value_or(0);
}

qint64 MealDeviationModel::stepSize(qint64 grams) {
    // The step depends on the amount before the move, so down and up are not exact inverses: 100
    // goes down by 10 to 90, and 90 goes up by 5 to 95.
    if (grams < 100)
        return 5;
    if (grams <= 500)
        return 10;
    return 25;
}

qint64 MealDeviationModel::kcalOf(qint64 grams, double kcalPer100g) {
    // 150 g at 80 kcal per 100 g gives 120; a product that has no rounded integer counts as 0.
    return roundedInteger(double(grams) / 100.0 * kcalPer100g).value_or(0);
}

const DayPlanEntry* MealDeviationModel::entry(const QString& id) const {
    // The result points into m_inputs.entries, so it holds only while that list is left unchanged.
    for (const DayPlanEntry& entry : m_inputs.entries) {
        if (entry.id == id)
            return &entry;
    }
    return nullptr;
}

qint64 MealDeviationModel::currentGrams(const DayPlanEntry& entry) const {
    // An entry without a stored amount, as before seedAmounts(), falls back to its planned grams.
    const auto found = m_amounts.constFind(entry.id);
    return found != m_amounts.constEnd() ? *found : plannedGrams(entry);
}

qint64 MealDeviationModel::entryKcal(const DayPlanEntry& entry) const {
    return kcalOf(currentGrams(entry), entry.food.kcalPer100g);
}

qint64 MealDeviationModel::totalKcal() const {
    // Adds energies that are already rounded, so the total matches the sum of the rows: two
    // entries of 10.4 kcal give 20, not 21.
    qint64 total = 0;
    for (const DayPlanEntry& entry : m_inputs.entries) {
        if (!m_deleted.contains(entry.id))
            total += entryKcal(entry);
    }
    return total;
}

QList<QPair<QString, qint64>> MealDeviationModel::changedAmounts() const {
    QList<QPair<QString, qint64>> edits;
    for (const DayPlanEntry& entry : m_inputs.entries) {
        // An entry the backend has already deleted stays out even if its removal mark was taken
        // off since.
        if (m_deleted.contains(entry.id) || m_deletedOnServer.contains(entry.id))
            continue;
        const qint64 grams = currentGrams(entry);
        // Compares with the rounded plan, so a planned 82.4 g held as 82 is no edit, and stepping
        // away and back leaves none.
        if (grams != plannedGrams(entry))
            edits.append({entry.id, grams});
    }
    return edits;
}

void MealDeviationModel::seedAmounts() {
    // One stored amount is enough to stop here, so a repeated call keeps what the user has stepped
    // to.
    if (!m_amounts.isEmpty())
        return;
    for (const DayPlanEntry& entry : m_inputs.entries)
        m_amounts.insert(entry.id, plannedGrams(entry));
    emit changed();
}

void MealDeviationModel::toggleRemoved(const QString& id) {
    Haptics::impact(HapticImpactStyle::light);
    // remove() returns whether the id was in the set, so one call both tests and clears the mark.
    if (!m_deleted.remove(id))
        m_deleted.insert(id);
    emit changed();
}

void MealDeviationModel::step(const QString& id, int direction) {
    const DayPlanEntry* found = entry(id);
    if (!found)
        return;
    const qint64 grams = currentGrams(*found);
    // Going down ends at 1 g, never 0: 3 - 5 gives 1. Going up from 1990 g would give 2015 and is
    // held at maximumGrams.
    const qint64 next = direction < 0 ? std::max<qint64>(grams - stepSize(grams), 1)
                                      : std::min(grams + stepSize(grams), maximumGrams);
    m_amounts.insert(id, next);
    emit changed();
    Haptics::selectionChanged();
}

void MealDeviationModel::stepDown(const QString& id) {
    step(id, -1);
}

void MealDeviationModel::stepUp(const QString& id) {
    step(id, +1);
}

void MealDeviationModel::addSomething() {
    if (!m_busy && m_inputs.onAddSomething)
        m_inputs.onAddSomething(m_inputs.slot.name);
}

void MealDeviationModel::ateSomethingElse() {
    if (!m_busy && m_inputs.onAteSomethingElse)
        m_inputs.onAteSomethingElse(m_inputs.slot.name);
}

void MealDeviationModel::skipWholeMeal() {
    if (!m_busy && m_inputs.onSkipWholeMeal)
        m_inputs.onSkipWholeMeal();
}

OwnedTask MealDeviationModel::save() {
    if (m_busy)
        co_return;
    m_busy = true;
    m_errorText.reset();
    emit changed();

    const QList<QPair<QString, qint64>> edits = changedAmounts();
    bool ok = false;
    try {
        if (!edits.isEmpty()) {
            const auto answer = co_await m_api->request(Endpoints::updateMealEntryAmounts(edits));
            if (answer.error)
                throw DeviationStepError(*answer.error);
        }
        // Removals marked while the amounts went out count from here on.
        QStringList toDelete;
        for (const QString& id : std::as_const(m_deleted)) {
            if (!m_deletedOnServer.contains(id))
                toDelete.append(id);
        }
        if (!toDelete.isEmpty()) {
            const auto answer = co_await m_api->request(Endpoints::deleteMealEntries(toDelete));
            if (answer.error)
                throw DeviationStepError(*answer.error);
            // Records the list that was sent, since m_deleted may have changed during the await.
            for (const QString& id : toDelete)
                m_deletedOnServer.insert(id);
        }
        QStringList kept;
        for (const DayPlanEntry& entry : m_inputs.entries) {
            if (!m_deleted.contains(entry.id) && !m_deletedOnServer.contains(entry.id))
                kept.append(entry.id);
        }
        if (!kept.isEmpty()) {
            const auto answer = co_await m_api->request(Endpoints::verifyMealEntries(kept));
            if (answer.error)
                throw DeviationStepError(*answer.error);
        }
        ok = true;
    } catch (const std::exception& error) {
        qCInfo(lcDeviation) << "Saving the meal failed:" << describe(error);
    }
    if (!ok) {
        // The amounts and marks stay as they are, so the next save() sends the amounts again and
        // skips only the recorded deletions.
        m_errorText = saveFailureText();
        m_busy = false;
        emit changed();
        co_return;
    }
    Haptics::impact(HapticImpactStyle::medium);
    // The state is settled before the callbacks, so code run from onSaved or dismiss already sees
    // busy() as false.
    m_busy = false;
    emit changed();
    if (m_inputs.onSaved)
        m_inputs.onSaved();
    if (m_inputs.dismiss)
        m_inputs.dismiss();
}
