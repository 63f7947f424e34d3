#pragma once

#include "day/DelayScheduler.h"
#include "health/TrainingReconcile.h"
#include "platform/OwnedTask.h"

#include <QObject>

#include <functional>

class APIClient;

// Saves a screen's ticked training types: half a second after the last
// change, or at once on close, it reconciles the ticks with what the day
// holds. Two saves never run at once: a save asked for while one runs (a tap,
// a close) runs once after it, on the ticks current then, so no type is
// logged twice and no tick is lost. GUI thread only.
class TrainingSelectionSaver : public QObject {
    Q_OBJECT

public:
    static constexpr qint64 delayMs = 500;

    // What a save reads when it starts.
    struct Inputs {
        QSet<QString> selectedIds;
        QList<TrainingTypeItem> types;
        QString date;
    };

    TrainingSelectionSaver(APIClient* api, DelayScheduler* scheduler,
                           std::function<Inputs()> inputs, QObject* parent = nullptr);
    ~TrainingSelectionSaver() override;

    const LoggedTrainingMap& loggedIds() const { return m_loggedIds; }
    void setLoggedIds(LoggedTrainingMap loggedIds) { m_loggedIds = std::move(loggedIds); }

    // Cancels the waiting save and waits again.
    void scheduleSave();
    // Cancels the waiting save and saves now, or right after the running one.
    void saveNow();

    bool isSaving() const { return m_running; }
    bool hasWaitingSave() const { return m_ticket != 0; }
    bool isIdle() const { return !m_running && m_ticket == 0; }

signals:
    // A save began to run.
    void started();
    // A save changed the day; the light haptic was played.
    void saved();
    // Nothing waits and nothing runs any more.
    void becameIdle();

private:
    void cancelWaiting();
    void start();
    OwnedTask run();

    APIClient* m_api;
    DelayScheduler* m_scheduler;
    std::function<Inputs()> m_inputs;
    LoggedTrainingMap m_loggedIds;
    DelayScheduler::Ticket m_ticket = 0;
    bool m_running = false;
    bool m_again = false;
};
