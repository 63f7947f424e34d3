/*
 * Keeps a catalogue of training types and a set of ticked ids for the training block. Opening the
 * picker reloads the catalogue from the server and derives the ticks from the day; later edits
 * change the set and leave the writing to TrainingSelectionSaver, which reads the current state
 * back through a callback. The saver's start and idle signals are passed on as busyChanged.
 */
#include "health/CheckupTrainingSectionModel.h"

#include "day/TrainingEndpoints.h"
#include "health/TrainingReconcile.h"
#include "health/TrainingTypeListModel.h"
#include "net/APIClient.h"
#include "platform/ErrorDescription.h"

#include <QLoggingCategory>

namespace {
Q_LOGGING_CATEGORY(lcSection, "com.kolvane.app.CheckupTrainingSection")
}

CheckupTrainingSectionModel::CheckupTrainingSectionModel(
    APIClient* api, const Clock* clock, DelayScheduler* scheduler, QString date,
    std::function<QList<DayTrainingEntry>()> training, std::function<void()> onLogged,
    QObject* parent)
    : QObject(parent)
    , m_api(api)
    , m_date(std::move(date))
    , m_training(std::move(training)) {
    m_saver = new TrainingSelectionSaver(
        api, scheduler,
        [this] {
            // Evaluated whenever the saver asks, so it gets the selection, catalogue and date as
            // they are then.
            return TrainingSelectionSaver::Inputs{m_selectedIds, m_types, m_date};
        },
        this);
    m_listModel = new TrainingTypeListModel(api, clock, std::nullopt, this);
    if (onLogged)
        connect(m_saver, &TrainingSelectionSaver::saved, this, std::move(onLogged));
    connect(m_saver, &TrainingSelectionSaver::started, this,
            &CheckupTrainingSectionModel::busyChanged);
    connect(m_saver, &TrainingSelectionSaver::becameIdle, this,
            &CheckupTrainingSectionModel::busyChanged);
}

OwnedTask CheckupTrainingSectionModel::openPicker() {
    m_loading = true;
    emit busyChanged();
    try {
        const auto envelope = co_await m_api->request(Endpoints::listTrainingTypes());
        if (!envelope.error) {
            // A successful reply without a value empties the catalogue, while an error reply or a
            // caught exception keeps the earlier one; the picker still opens afterwards.
            m_types = envelope.value ? envelope.value->types : QList<TrainingTypeItem>();
            emit typesChanged();
        }
    } catch (const std::exception& error) {
        qCInfo(lcSection) << "Listing training types failed:" << describe(error);
    }
    // A save under way keeps the logged ids it is about to replace.
    if (m_saver->isIdle())
        m_saver->setLoggedIds(TrainingReconcile::loggedIdsByType(m_training()));
    QSet<QString> ticked;
    for (const TrainingTypeItem& type : std::as_const(m_types)) {
        // Types match by lowercased name: a logged key "run" ticks a type named "Run".
        if (m_saver->loggedIds().contains(type.name.toLower()))
            ticked.insert(type.id);
    }
    // Set directly, not through setSelectedIds(), because ticking what is already logged must not
    // schedule a save.
    m_selectedIds = ticked;
    emit selectedIdsChanged();
    m_loading = false;
    emit busyChanged();
    emit pickerRequested();
}

void CheckupTrainingSectionModel::setSelectedIds(const QSet<QString>& ids) {
    if (ids == m_selectedIds)
        return;
    m_selectedIds = ids;
    emit selectedIdsChanged();
    m_saver->scheduleSave();
    emit busyChanged();
}

void CheckupTrainingSectionModel::addType(const TrainingTypeItem& type) {
    const bool known = std::any_of(m_types.cbegin(), m_types.cend(),
                                   [&type](const TrainingTypeItem& t) { return t.id == type.id; });
    if (!known) {
        m_types.append(type);
        emit typesChanged();
    }
    QSet<QString> ids = m_selectedIds;
    ids.insert(type.id);
    // Goes through setSelectedIds(), so a newly ticked type is saved and one already ticked
    // changes nothing.
    setSelectedIds(ids);
}

void CheckupTrainingSectionModel::done() {
    m_saver->saveNow();
    emit busyChanged();
}
