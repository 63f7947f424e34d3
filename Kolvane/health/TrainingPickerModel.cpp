/*
 * Ties the ticks of a training sheet to a TrainingSelectionSaver. appear() loads the catalogue and
 * turns the day's logged entries into ticks; from then on each changed selection goes through
 * setSelectedIds(), which schedules a save. The saver fetches ids, types and date through a
 * callback, so it gets the values current at that call. After release() the model lives on until
 * the saver is idle.
 */
#include "health/TrainingPickerModel.h"

#include "day/DayStateStore.h"
#include "day/TrainingEndpoints.h"
#include "health/TrainingTypeListModel.h"
#include "net/APIClient.h"
#include "platform/ErrorDescription.h"

#include <QLoggingCategory>

namespace {
Q_LOGGING_CATEGORY(lcPicker, "com.kolvane.app.TrainingPickerSheet")
}

TrainingPickerModel::TrainingPickerModel(APIClient* api, const Clock* clock,
                                         DelayScheduler* scheduler, DayStateStore* dayState,
                                         QString date, QObject* parent)
    : QObject(parent)
    , m_api(api)
    , m_dayState(dayState)
    , m_date(std::move(date)) {
    m_saver = new TrainingSelectionSaver(
        api, scheduler,
        [this] {
            return TrainingSelectionSaver::Inputs{m_selectedIds, m_types, m_date};
        },
        this);
    m_listModel = new TrainingTypeListModel(api, clock, std::nullopt, this);
    connect(m_saver, &TrainingSelectionSaver::saved, this, &TrainingPickerModel::saved);
    connect(m_saver, &TrainingSelectionSaver::becameIdle, this, [this] {
        if (m_released)
            deleteLater();
    });
}

OwnedTask TrainingPickerModel::appear() {
    if (m_loaded)
        co_return;
    // Set before the first suspension, so a second call during the request returns at once. A
    // failed request is logged and not repeated.
    m_loaded = true;
    try {
        const auto envelope = co_await m_api->request(Endpoints::listTrainingTypes());
        if (envelope.value) {
            m_types = envelope.value->types;
            emit typesChanged();
        }
    } catch (const std::exception& error) {
        qCWarning(lcPicker) << "Listing training types failed:" << describe(error);
    }
    // Read after the wait, during which the day's store may have gone; the QPointer is then null
    // and the day counts as empty.
    QList<DayTrainingEntry> entries;
    if (m_dayState && m_dayState->state() && m_dayState->state()->training)
        entries = *m_dayState->state()->training;
    // The logged map must be in place before the ticks, which are derived from it and whose change
    // schedules a save.
    m_saver->setLoggedIds(TrainingReconcile::loggedIdsByType(entries));
    QSet<QString> ticked;
    // Entries are matched by lower-cased name, so a logged "Run" ticks a type called "run".
    for (const TrainingTypeItem& type : std::as_const(m_types)) {
        if (m_saver->loggedIds().contains(type.name.toLower()))
            ticked.insert(type.id);
    }
    setSelectedIds(ticked);
}

void TrainingPickerModel::setSelectedIds(const QSet<QString>& ids) {
    if (ids == m_selectedIds)
        return;
    m_selectedIds = ids;
    emit selectedIdsChanged();
    m_saver->scheduleSave();
}

void TrainingPickerModel::addType(const TrainingTypeItem& type) {
    const bool known = std::any_of(m_types.cbegin(), m_types.cend(),
                                   [&type](const TrainingTypeItem& t) { return t.id == type.id; });
    // The type is listed before it is ticked, because reconciling considers only ids found in the
    // type list.
    if (!known) {
        m_types.append(type);
        emit typesChanged();
    }
    QSet<QString> ids = m_selectedIds;
    ids.insert(type.id);
    setSelectedIds(ids);
}

void TrainingPickerModel::close() {
    m_saver->saveNow();
}

// When the saver is still busy, its becameIdle signal does the deletion instead.
void TrainingPickerModel::release() {
    m_released = true;
    if (m_saver->isIdle())
        deleteLater();
}
