#pragma once

#include "day/TrainingTypeItem.h"
#include "health/TrainingSelectionSaver.h"
#include "platform/OwnedTask.h"

#include <QObject>
#include <QPointer>
#include <QSet>

class APIClient;
class Clock;
class DayStateStore;
class DelayScheduler;
class TrainingTypeListModel;

// The day's training ticks of the chat shell's training sheet: loads the
// catalogue once, ticks the types logged on the day, and saves every change
// half a second after the last one, or at once when the sheet is closed.
// The model may outlive its sheet: a save still waiting or running when the
// sheet goes ends as usual (see release()). GUI thread only.
class TrainingPickerModel : public QObject {
    Q_OBJECT

public:
    // `clock` is required.
    TrainingPickerModel(APIClient* api, const Clock* clock, DelayScheduler* scheduler,
                        DayStateStore* dayState, QString date, QObject* parent = nullptr);

    // The catalogue in the backend's order, plus the types added here.
    const QList<TrainingTypeItem>& types() const { return m_types; }
    const QSet<QString>& selectedIds() const { return m_selectedIds; }
    const LoggedTrainingMap& loggedIds() const { return m_saver->loggedIds(); }
    const QString& date() const { return m_date; }
    bool loaded() const { return m_loaded; }
    TrainingSelectionSaver& saver() { return *m_saver; }
    // The list's inline add; it lives as long as the picker.
    TrainingTypeListModel* listModel() const { return m_listModel; }

    // The sheet came on screen: the first time, loads the catalogue and ticks
    // what the day holds; later times do nothing.
    OwnedTask appear();
    // The list's binding: a changed selection waits half a second, then saves.
    void setSelectedIds(const QSet<QString>& ids);
    // A type created from the list: listed (once) and ticked.
    void addType(const TrainingTypeItem& type);
    // The close button: saves now.
    void close();
    // The sheet is gone: the model deletes itself once nothing waits or runs.
    void release();

signals:
    void typesChanged();
    void selectedIdsChanged();
    // A save changed the day's training.
    void saved();

private:
    APIClient* m_api;
    QPointer<DayStateStore> m_dayState; // the shell's, gone at sign-out
    QString m_date;
    QList<TrainingTypeItem> m_types;
    QSet<QString> m_selectedIds;
    bool m_loaded = false;
    bool m_released = false;
    TrainingSelectionSaver* m_saver;
    TrainingTypeListModel* m_listModel;
};
