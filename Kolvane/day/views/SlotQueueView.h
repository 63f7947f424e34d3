#pragma once

#include "day/CoachMarkAnchors.h"
#include "day/SlotQueueModel.h"
#include "day/views/DayCompleteCard.h"

#include <QPointer>
#include <QSet>
#include <QWidget>

#include <memory>

class QMimeData;
class QAbstractScrollArea;
class QVBoxLayout;
class SlotUndoToast;

// The day's slots as a queue: the active slot opened with its up-next card,
// answered slots as compact rows, the rest as later rows under "LATER"; then
// the day-complete card on a settled today, the entries no meal claims,
// "Edit my day" and the undo toast. Meal and unknown slot rows take plan
// entries dragged from within the app.
//
// It shows its model's rows and nothing else: a row whose data changed is
// built again on its own, and only a reset of the model builds every row.
class SlotQueueView : public QWidget {
    Q_OBJECT

public:
    // The model comes with its slots set; the cards' models come from it.
    SlotQueueView(std::unique_ptr<SlotQueueModel> model, CoachMarkTipTarget coachMarks,
                  QWidget* parent = nullptr);
    ~SlotQueueView() override;

    SlotQueueModel& model() { return *m_model; }
    void setSlots(const QList<DaySlotInstance>& slotList) { m_model->setSlots(slotList); }
    const SlotQueue& queue() const { return m_model->queue(); }
    // The widget that holds the slot rows, and each row's widget in order.
    QWidget* rows() const { return m_rows; }
    const QList<QWidget*>& rowWidgets() const { return m_rowWidgets; }
    SlotUndoToast* toast() const { return m_toast; }
    // How many slot rows were built since the view was made.
    int rowsBuilt() const { return m_rowsBuilt; }

    // Only a plan entry dragged from inside the app is taken: a drop from
    // another program has no source, and plain text is never an entry.
    static bool acceptsDrop(const QObject* source, const QMimeData* data);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Later, not inside the click or signal that asked for it: the rows that
    // go may be the ones still handling it.
    void scheduleFlush();
    void flush();
    void rebuildRows();
    void rebuildRow(int index);
    void rebuildFooter();
    void applyToast();
    // In a scrolled screen the toast floats over the bottom of the visible
    // area rather than at the end of a list that may run off screen.
    void pinToast();
    QWidget* rowWidget(const SlotQueue::Row& row, QWidget* parent);
    // The active checkup's up-next card, under its header.
    QWidget* checkupCard(const SlotQueue::Row& row, QWidget* parent);

    SlotQueueModel* m_model;
    CoachMarkTipTarget m_coachMarks;
    QVBoxLayout* m_layout;
    QWidget* m_rows = nullptr;
    QList<QWidget*> m_rowWidgets; // one per row of the model's queue
    QWidget* m_footer = nullptr;
    QPointer<DayCompleteCard> m_dayComplete;
    SlotUndoToast* m_toast;
    QWidget* m_toastBox; // the toast with its padding
    QPointer<QAbstractScrollArea> m_toastArea;
    int m_rowsBuilt = 0;
    bool m_flushQueued = false;
    bool m_resetPending = false;
    bool m_footerPending = false;
    QSet<QString> m_changedRows;
};
