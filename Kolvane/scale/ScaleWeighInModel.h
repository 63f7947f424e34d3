#pragma once

#include "day/DelayScheduler.h"

#include <QObject>
#include <QString>
#include <QUuid>

#include <optional>

class ScaleSyncCoordinator;

// The weigh-in sheet's state, from the coordinator: what it shows, Save,
// and closing (by the user, or by itself 2.5 s after a save).
class ScaleWeighInModel : public QObject {
    Q_OBJECT

public:
    enum class State {
        noWeighIn,
        waiting,
        ready,
        saved
    };

    struct Fields {
        State state = State::noWeighIn;
        std::optional<QString> scaleLabel; // none: the title is "Scale"
        QString weightText;                // "%.2f"
        QString statusText;
        bool saveEnabled = false;
        friend bool operator==(const Fields&, const Fields&) = default;
    };

    static constexpr qint64 autoCloseMs = 2500;

    ScaleWeighInModel(ScaleSyncCoordinator& coordinator, DelayScheduler& scheduler,
                      QObject* parent = nullptr);
    ~ScaleWeighInModel() override;

    Fields fields() const;
    void save();
    // "Cancel" and "Done": ends the session and asks to be closed.
    void close();

signals:
    void changed();
    void closeRequested();

private:
    void weighInChanged();

    ScaleSyncCoordinator& m_coordinator;
    DelayScheduler& m_scheduler;
    bool m_lastSaved = false;
};
