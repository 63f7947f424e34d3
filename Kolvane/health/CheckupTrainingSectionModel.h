#pragma once

#include "day/DayTrainingEntry.h"
#include "day/TrainingTypeItem.h"
#include "health/TrainingSelectionSaver.h"
#include "platform/OwnedTask.h"

#include <QObject>
#include <QSet>

#include <functional>

class APIClient;
class Clock;
class DelayScheduler;
class TrainingTypeListModel;

// The training block of the checkup form: opening the list loads the
// catalogue and ticks what the day holds; each change is saved half a second
// after the last one, Done at once, and a save asked for while one runs runs
// once after it. Loading and saving keep flags of their own, so a load during
// a save neither starts nor drops a save. GUI thread only.
class CheckupTrainingSectionModel : public QObject {
    Q_OBJECT

public:
    // `clock` is required.
    CheckupTrainingSectionModel(APIClient* api, const Clock* clock, DelayScheduler* scheduler,
                                QString date, std::function<QList<DayTrainingEntry>()> training,
                                std::function<void()> onLogged, QObject* parent = nullptr);

    QList<DayTrainingEntry> training() const { return m_training(); }
    const QList<TrainingTypeItem>& types() const { return m_types; }
    const QSet<QString>& selectedIds() const { return m_selectedIds; }
    const LoggedTrainingMap& loggedIds() const { return m_saver->loggedIds(); }
    bool isLoading() const { return m_loading; }
    bool isSaving() const { return m_saver->isSaving(); }
    bool busy() const { return isLoading() || isSaving(); }
    TrainingSelectionSaver& saver() { return *m_saver; }
    TrainingTypeListModel* listModel() const { return m_listModel; }

    // "Edit" or "Log training": loads the catalogue, ticks the day's types,
    // then asks for the list.
    OwnedTask openPicker();
    // The list's binding: a changed selection waits half a second, then saves.
    void setSelectedIds(const QSet<QString>& ids);
    void addType(const TrainingTypeItem& type);
    // Done: saves now, or right after the running save.
    void done();

signals:
    void busyChanged();
    void typesChanged();
    void selectedIdsChanged();
    void pickerRequested();

private:
    APIClient* m_api;
    QString m_date;
    std::function<QList<DayTrainingEntry>()> m_training;
    QList<TrainingTypeItem> m_types;
    QSet<QString> m_selectedIds;
    bool m_loading = false;
    TrainingSelectionSaver* m_saver;
    TrainingTypeListModel* m_listModel;
};
