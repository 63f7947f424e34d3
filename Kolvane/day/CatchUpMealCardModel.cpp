#include "day/CatchUpMealCardModel.h"

#include "day/MealEatenLog.h"
#include "net/APIClient.h"
#include "platform/CheckedRounding.h"

QList<CatchUpMealCardModel::Row> CatchUpMealCardModel::rows(const QList<DayPlanEntry>& entries) {
    QList<Row> rows;
    for (const DayPlanEntry& entry : entries) {
        Row row{entry.id, entry.food.name, entry.amountG, std::nullopt};
        if (entry.amountG)
            row.kcal = roundedInteger(*entry.amountG / 100.0 * entry.food.kcalPer100g);
        rows.append(row);
    }
    return rows;
}

QStringList CatchUpMealCardModel::idsToConfirm(const QList<DayPlanEntry>& entries) {
    return MealEatenLog::ids(entries).toVerify;
}

CatchUpMealCardModel::CatchUpMealCardModel(APIClient* api, Inputs inputs, QObject* parent)
    : QObject(parent)
    , m_api(api)
    , m_inputs(std::move(inputs)) {}

void CatchUpMealCardModel::setEntries(const QList<DayPlanEntry>& entries) {
    if (entries == m_inputs.entries)
        return;
    m_inputs.entries = entries;
    emit changed();
}

void CatchUpMealCardModel::begin() {
    m_inFlight = true;
    m_errorText.reset();
    emit changed();
}

void CatchUpMealCardModel::finish(std::optional<QString> error) {
    m_errorText = std::move(error);
    m_inFlight = false;
    emit changed();
}

void CatchUpMealCardModel::confirmAsPlanned() {
    if (m_inputs.entries.isEmpty() || m_inFlight)
        return;
    begin();
    const MealEatenLog::Ids ids = MealEatenLog::ids(m_inputs.entries);
    if (ids.toVerify.isEmpty()) {
        finish(std::nullopt);
        return;
    }
    runConfirm(this, m_api, m_inputs, ids);
}

QCoro::Task<> CatchUpMealCardModel::runConfirm(QPointer<CatchUpMealCardModel> card, APIClient* api,
                                               Inputs inputs, MealEatenLog::Ids ids) {
    const bool ok = co_await MealEatenLog::markEaten(api, inputs.slot.name, ids, inputs.onAnswered);
    if (card)
        card->finish(ok ? std::nullopt : std::optional<QString>(CatchUpCards::failureText()));
}

void CatchUpMealCardModel::skipMeal() {
    if (m_inFlight)
        return;
    begin();
    runSkip(this, m_api, m_inputs);
}

QCoro::Task<> CatchUpMealCardModel::runSkip(QPointer<CatchUpMealCardModel> card, APIClient* api,
                                            Inputs inputs) {
    const bool skipped = co_await CatchUpCards::skipAndSettle(api, inputs.slot.slotId, inputs.date,
                                                              inputs.onSettled);
    if (card)
        card->finish(skipped ? std::nullopt : std::optional<QString>(CatchUpCards::failureText()));
}

void CatchUpMealCardModel::addSomething() {
    if (m_inFlight)
        return;
    if (m_inputs.onAddSomething)
        m_inputs.onAddSomething(m_inputs.slot.name);
}

void CatchUpMealCardModel::openDeviation() {
    if (m_inFlight || m_showDeviation)
        return;
    m_showDeviation = true;
    emit changed();
}

void CatchUpMealCardModel::deviationSaved() {
    m_showDeviation = false;
    emit changed();
    if (m_inputs.onSettled)
        m_inputs.onSettled();
}

void CatchUpMealCardModel::deviationSkipWholeMeal() {
    m_showDeviation = false;
    emit changed();
    skipMeal();
}

void CatchUpMealCardModel::deviationClosed() {
    if (!m_showDeviation)
        return;
    m_showDeviation = false;
    emit changed();
}
