#pragma once

#include "day/DelayScheduler.h"
#include "platform/OwnedTask.h"
#include "scale/ScaleBLEManager.h"
#include "scale/ScaleTypes.h"

#include <QDateTime>
#include <QObject>
#include <QUuid>

#include <optional>

class APIClient;
class Clock;
class RestMutationSignal;
class ScaleBindingStore;
class ScaleLocalStore;
class ScalesStore;

// Carries a measurement from a bound scale to the weight log: groups the
// readings of bound scales into weigh-in sessions, shows the live weight,
// allows Save once the scale says the weight is stable or it has stopped
// moving for 3 s, queues a saved weigh-in in the outbox and uploads the
// outbox one weigh-in at a time, keeping what fails. GUI thread only.
class ScaleSyncCoordinator : public QObject {
    Q_OBJECT

public:
    struct ActiveWeighIn {
        QUuid id;
        double weightKg = 0;
        bool isStabilized = false;
        bool settled = false;
        bool saved = false;
        std::optional<QString> scaleLabel;
        friend bool operator==(const ActiveWeighIn&, const ActiveWeighIn&) = default;
    };

    struct Services {
        ScaleBLEManager* manager;
        ScaleBindingStore* bindings;
        ScaleLocalStore* local;
        ScalesStore* scales;
        APIClient* api;
        RestMutationSignal* mutations;
        const Clock* clock;
        DelayScheduler* scheduler;
    };

    static constexpr qint64 sessionGapMs = 1500;
    static constexpr qint64 settleDelayMs = 3000;

    explicit ScaleSyncCoordinator(Services services, QObject* parent = nullptr);
    ~ScaleSyncCoordinator() override;

    ScaleBLEManager& manager() const { return *m_services.manager; }
    ScaleBindingStore& bindings() const { return *m_services.bindings; }
    bool isActive() const { return m_isActive; }
    std::optional<double> lastLoggedKg() const { return m_lastLoggedKg; }
    qint64 loggedTick() const { return m_loggedTick; }
    const std::optional<ActiveWeighIn>& activeWeighIn() const { return m_activeWeighIn; }
    int pendingCount() const { return m_pendingCount; }
    bool autoPresentSuppressed() const { return m_autoPresentSuppressed; }
    void setAutoPresentSuppressed(bool suppressed);
    bool isFlushing() const { return m_isFlushing; }

    void start();
    void stop();
    void handleReading(const ScaleBLEManager::ScaleReadingEvent& event);
    void saveActiveWeighIn();
    void dismissSession();
    // One upload pass; a call while a pass runs returns at once.
    OwnedTask flush();
    // Sign-out: the live weigh-in, the last saved weight and the queue count
    // of the account that signed out go; an upload pass still under way for
    // it stops at its next step, sending and writing nothing more.
    void forgetAccount();

signals:
    void loggedTickChanged();
    void activeWeighInChanged();
    void pendingCountChanged();
    void autoPresentSuppressedChanged();

private:
    struct Candidate {
        ScaleReading reading;
        QString scaleID;
    };

    void setActiveWeighIn(std::optional<ActiveWeighIn> weighIn);
    void setPendingCount(int count);
    void bumpLoggedTick();
    void updateActiveWeighIn(const ScaleReading& reading, const QString& scaleID);
    void scheduleSettle(double weightKg);
    void cancelSettle();
    void settleByInactivity();
    void queueWeighIn(const ScaleReading& reading, const QString& scaleID);
    void startFlush();

    Services m_services;
    bool m_isActive = false;
    std::optional<double> m_lastLoggedKg;
    qint64 m_loggedTick = 0;
    std::optional<ActiveWeighIn> m_activeWeighIn;
    int m_pendingCount = 0;
    bool m_autoPresentSuppressed = false;
    std::optional<Candidate> m_candidate;
    std::optional<QDateTime> m_lastReadingAt;
    bool m_sessionDismissed = false;
    bool m_isFlushing = false;
    // The settle timer: present from its start until it is cancelled (a
    // timer that fired stays, so that readings near its reference start no
    // new one).
    std::optional<DelayScheduler::Ticket> m_settleTask;
    std::optional<double> m_lastStableKg;
    quint64 m_account = 0; // counts sign-outs
};
