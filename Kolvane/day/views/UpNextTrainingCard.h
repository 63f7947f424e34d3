#pragma once

#include "day/DayState.h"

#include <QWidget>
#include <qcoro/qcorotask.h>

#include <functional>

class APIClient;

// The up-next card of the active training slot. Stand-in for the up-next
// card, which replaces it: it lists the logged training and skips the slot
// (with an undo), and takes the backend client for that.
class UpNextTrainingCard : public QWidget {
    Q_OBJECT

public:
    using Undo = std::function<QCoro::Task<>()>;

    struct Fields {
        DaySlotInstance slot;
        std::optional<DayTrainingSuggestion> trainingSuggestion;
        QList<DayTrainingEntry> loggedTraining;
        QList<DayAvailableTargetType> availableTargetTypes;
        std::optional<DayActiveTargetType> activeTargetType;
        QString date;
        std::function<void(const QString&, Undo)> onAnswered;
        std::function<void(Undo)> onSkipped;
        std::function<void()> onSlotChanged;
        APIClient* api = nullptr;
    };

    explicit UpNextTrainingCard(Fields fields, QWidget* parent = nullptr);

private:
    Fields m_fields;
};
