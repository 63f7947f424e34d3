#pragma once

#include "day/SlotQueueModel.h"

#include <QPointer>
#include <QWidget>

class ChatImagePicker;
class CoachMarkStore;
class FoodScreens;
#include "day/views/DayCompleteCard.h"
class QMimeData;
class QVBoxLayout;
class SlotUndoToast;
class UserDefaults;

// The day's slots as a queue: the active slot opened with its up-next card,
// answered slots as compact rows, the rest as later rows under "LATER"; then
// the day-complete card on a settled today, the entries no meal claims,
// "Edit my day" and the undo toast. Meal and unknown slot rows take plan
// entries dragged from within the app.
class SlotQueueView : public QWidget {
    Q_OBJECT

public:
    struct Services {
        APIClient* api = nullptr;
        const Clock* clock = nullptr;
        UserDefaults* defaults = nullptr;
        DelayScheduler* scheduler = nullptr;
        // The meal cards' "Add a food" rows; none: no row.
        FoodScreens* food = nullptr;
        ChatImagePicker* imagePicker = nullptr;
    };

    SlotQueueView(QList<DaySlotInstance> slotList, DayStateStore* dayState, QString date,
                  SlotQueueModel::Callbacks callbacks, CoachMarkStore* coachMarks,
                  Services services, QWidget* parent = nullptr);

    SlotQueueModel& model() { return m_model; }
    void setSlots(const QList<DaySlotInstance>& slotList);
    SlotQueue queue() const { return m_model.derive(m_slots); }
    // The widget that holds the rows of the current build.
    QWidget* rows() const { return m_rows; }
    DayCompleteCard* dayCompleteCard() const { return m_dayComplete; }
    SlotUndoToast* toast() const { return m_toast; }

    // Only a plan entry dragged from inside the app is taken: a drop from
    // another program has no source, and plain text is never an entry.
    static bool acceptsDrop(const QObject* source, const QMimeData* data);

private:
    void rebuild();
    void scheduleRebuild();
    QWidget* rowWidget(const SlotQueue::Row& row, QWidget* parent);
    // The active checkup's up-next card, under its header.
    QWidget* checkupCard(const DaySlotInstance& slot, QWidget* parent);

    QList<DaySlotInstance> m_slots;
    QPointer<DayStateStore> m_dayState;
    CoachMarkStore* m_coachMarks;
    Services m_services;
    SlotQueueModel m_model;
    QVBoxLayout* m_layout;
    QWidget* m_rows;
    QPointer<DayCompleteCard> m_dayComplete;
    SlotUndoToast* m_toast;
    bool m_rebuildQueued = false;
};
