#pragma once

#include "day/AmountEditContext.h"
#include "day/CoachMarkStore.h"
#include "day/DayState.h"

#include <QWidget>
#include <qcoro/qcorotask.h>

#include <functional>

class APIClient;

// The up-next card of the active meal slot: its eyebrow, the slot's plan
// entries (draggable onto another meal), and the actions the queue listens
// to. Stand-in for the up-next card, which replaces it: it only logs
// through the chat and skips the slot (with an undo), and takes the backend
// client for that.
class UpNextMealCard : public QWidget {
    Q_OBJECT

public:
    using Undo = std::function<QCoro::Task<>()>;

    struct Fields {
        DaySlotInstance slot;
        QList<DayPlanEntry> entries;
        QList<DayAvailableTargetType> availableTargetTypes;
        std::optional<DayActiveTargetType> activeTargetType;
        QString date;
        std::function<void(const QString&, Undo)> onAnswered;
        std::function<void(Undo)> onSkipped;
        std::function<void(const AmountEditContext&)> onEntryTap;
        std::function<void()> onLogMeal;
        std::function<void(const QString&)> onComposerSeed;
        std::function<void()> onDeviationSaved;
        std::function<void()> onFoodAdded;
        CoachMarkStore* coachMarks = nullptr;
        APIClient* api = nullptr;
    };

    explicit UpNextMealCard(Fields fields, QWidget* parent = nullptr);

    // Skips the slot and hands the queue an undo that brings it back.
    static QCoro::Task<bool> skip(APIClient* api, QString slotId, QString date,
                                  std::function<void(Undo)> onSkipped);

private:
    Fields m_fields;
};
