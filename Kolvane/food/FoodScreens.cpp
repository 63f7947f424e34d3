/*
 * Builds the food area's models and wires them to shared services it does not own, apart from a
 * scheduler it makes when none is given. Add rows are created on first request and reused per day
 * and meal; the other models are new on each call. A confirmed estimate comes back through a
 * callback that refreshes the day it was logged to.
 */
#include "food/FoodScreens.h"

#include "day/DayStateStore.h"
#include "day/DelayScheduler.h"

#include <QPointer>

FoodScreens::FoodScreens(Services services, QObject* parent)
    : QObject(parent)
    , m_services(services) {
    if (!m_services.scheduler) {
        m_ownScheduler = std::make_unique<TimerScheduler>();
        m_services.scheduler = m_ownScheduler.get();
    }
}

// As children the rows would otherwise be deleted by the QObject base, after m_ownScheduler is
// already destroyed.
FoodScreens::~FoodScreens() {
    // The rows go first: their tasks must not outlive the scheduler.
    qDeleteAll(m_rows);
    m_rows.clear();
}

ManualAddSheetModel*
FoodScreens::makeManualAddSheet(const QString& date, const QString& mealType,
                                ManualAddSheetModel::SubmitSelection onSubmitSelection,
                                QObject* parent) {
    return new ManualAddSheetModel({m_services.api, m_services.foods, m_services.scheduler}, date,
                                   mealType, std::move(onSubmitSelection), parent);
}

InlineAddFoodRowModel* FoodScreens::addFoodRow(const QString& date, const QString& mealType) {
    const QPair<QString, QString> key(date, mealType);
    // operator[] inserts a null pointer for a new key, and the reference lets the assignment below
    // fill that slot.
    InlineAddFoodRowModel*& row = m_rows[key];
    if (!row)
        row = new InlineAddFoodRowModel(m_services.api, date, mealType, this);
    return row;
}

std::unique_ptr<EstimateFlowModel>
FoodScreens::makeEstimateFlow(const QString& date, DayStateStore* dayState,
                              std::function<void()> reloadViewed,
                              std::function<void()> historyChanged) {
    auto* store = new EstimateFoodStore({m_services.api, m_services.clock, {}}, date);
    // Guards the callback, which can run after the shell's day store is destroyed; a raw pointer
    // would dangle there.
    QPointer<DayStateStore> day(dayState);
    store->setOnConfirmed(
        [viewed = date, day, reloadViewed, historyChanged](const QString& logged) {
            if (!day)
                return;
            if (logged == viewed) {
                if (reloadViewed)
                    reloadViewed();
            } else {
                day->revalidateSilently(logged);
            }
            if (historyChanged)
                historyChanged();
        });
    return std::make_unique<EstimateFlowModel>(store);
}

std::unique_ptr<DepthCaptureModel> FoodScreens::makeDepthCapture() const {
    return std::make_unique<DepthCaptureModel>(std::make_unique<UnsupportedDepthFrameSource>());
}
