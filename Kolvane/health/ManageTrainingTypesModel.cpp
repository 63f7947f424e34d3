/*
 * Puts the catalogue screen's actions over one TrainingTypesStore, which is a QObject child and so
 * goes with the model. The add and edit forms receive that same store, and removal mutates it too,
 * so one list serves them all. The store's change signal is passed on as the model's own, and
 * views then read the list, loading and error state back through the getters. appear() has to run
 * before a change for the host's callback to be installed.
 */
#include "health/ManageTrainingTypesModel.h"

#include "day/DayKey.h"
#include "day/RelativeDayFormat.h"
#include "health/TrainingTypeFormModel.h"
#include "platform/Clock.h"

ManageTrainingTypesModel::ManageTrainingTypesModel(APIClient* api, const Clock* clock,
                                                   bool sheetConnected,
                                                   std::function<void()> onChanged, QObject* parent)
    : QObject(parent)
    , m_clock(clock)
    , m_sheetConnected(sheetConnected)
    , m_onChanged(onChanged ? std::move(onChanged) : [] {})
    , m_store(new TrainingTypesStore(api, this)) {
    Q_ASSERT(m_clock);
    connect(m_store, &TrainingTypesStore::changed, this, &ManageTrainingTypesModel::changed);
}

// The callback is installed on each call, ahead of the early return. A second appearance while the
// first load is still running starts no second request.
OwnedTask ManageTrainingTypesModel::appear() {
    m_store->setOnChanged(m_onChanged);
    if (m_store->didLoad() || m_store->isLoading())
        co_return;
    co_await QCoro::Task<>(m_store->load());
}

TrainingTypeFormModel* ManageTrainingTypesModel::makeAddForm(QObject* parent) {
    return new TrainingTypeFormModel(TrainingTypeFormModel::Mode{}, m_sheetConnected, m_store,
                                     parent);
}

TrainingTypeFormModel* ManageTrainingTypesModel::makeEditForm(const TrainingTypeItem& type,
                                                              QObject* parent) {
    return new TrainingTypeFormModel(TrainingTypeFormModel::Mode{type}, m_sheetConnected, m_store,
                                     parent);
}

void ManageTrainingTypesModel::remove(const TrainingTypeItem& type) {
    runRemoval(type.id);
}

// The id is taken by value because the coroutine can suspend and outlive the caller's item; the
// lambda keeps its own copy for the same reason.
OwnedTask ManageTrainingTypesModel::runRemoval(QString typeId) {
    // Named, not a temporary of the co_await expression: the compiler's
    // handling of such temporaries across a suspension is not to be trusted.
    TrainingTypesStore::Change change = [typeId](APIClient& api) {
        return TrainingTypesStore::postRemoveType(api, typeId);
    };
    co_await m_store->mutate(std::move(change));
}

QString ManageTrainingTypesModel::removeTitle(const std::optional<TrainingTypeItem>& type) {
    if (!type)
        return tr("Remove type?");
    return tr("Remove %1?").arg(type->name);
}

std::optional<QString> ManageTrainingTypesModel::sheetLine(const TrainingTypeItem& type) const {
    if (!m_sheetConnected)
        return std::nullopt;
    return type.sheetMappingSummary();
}

// Gives no line when the type was never logged or its date cannot be parsed. The logged day is
// placed at local midnight and `now` is turned to local time, so both sides are in the same zone.
std::optional<QString> ManageTrainingTypesModel::lastLoggedLine(const TrainingTypeItem& type,
                                                                const QDateTime& now) {
    if (!type.lastLoggedAt)
        return std::nullopt;
    const std::optional<QDate> day = DayKey::toDate(*type.lastLoggedAt);
    if (!day)
        return std::nullopt;
    return RelativeDayFormat::agoLabel(QDateTime(*day, QTime(0, 0)), true, now.toLocalTime());
}

std::optional<QString>
ManageTrainingTypesModel::lastLoggedLine(const TrainingTypeItem& type) const {
    return lastLoggedLine(type, m_clock->now());
}
