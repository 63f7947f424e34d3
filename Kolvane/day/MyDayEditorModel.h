#pragma once

#include "day/AddToMyDayModel.h"
#include "day/DayStructureStore.h"
#include "day/DelayScheduler.h"
#include "day/FirstRunStarterModel.h"
#include "day/SlotRowModel.h"
#include "platform/OwnedTask.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

// The "My day" editor: the recurring slots for every day or one weekday,
// adding, renaming, retiming, reordering and removing them. Removals wait 5 s
// behind an undo toast before they are sent; "Undo" brings back the slots
// not sent yet. While the structure is empty (after a good first load) the
// first-run panel shows instead of the list.
class MyDayEditorModel : public QObject {
    Q_OBJECT

public:
    struct Inputs {
        std::function<void()> onStructureChanged;
        bool sheetConnected = false;
        bool hasPlan = false;
        std::function<void()> onSetupFromPlan; // may be empty
    };
    enum class MainArea {
        loading,
        firstRun,
        list
    };

    static constexpr qint64 undoWindowMs = 5000;

    // Without a scheduler the model keeps timers of its own; without a clock
    // its rows read the system's.
    MyDayEditorModel(APIClient* api, DelayScheduler* scheduler, Inputs inputs,
                     QObject* parent = nullptr, const Clock* clock = nullptr);
    ~MyDayEditorModel() override;

    DayStructureStore& store() { return *m_store; }
    // The model of one slot's row, over this editor's structure.
    std::unique_ptr<SlotRowModel> makeRow(SlotRowModel::Inputs inputs) const;
    // The add sheet over this editor's structure.
    std::unique_ptr<AddToMyDayModel> makeAddToMyDay() const;
    // The first-run panel over this editor's structure: "Build manually"
    // comes back here, "Set up from my plan" goes to the presenter.
    std::unique_ptr<FirstRunStarterModel> makeFirstRunStarter();
    // Every slot of the structure, those waiting to be removed included.
    const QList<DayStructureSlot>& allSlots() const { return m_store->slots_(); }
    const std::optional<QString>& errorText() const { return m_store->errorText(); }

    const std::optional<QString>& selectedWeekday() const { return m_selectedWeekday; }
    void setSelectedWeekday(const std::optional<QString>& weekday);
    bool buildManually() const { return m_buildManually; }
    void chooseBuildManually();
    bool selectionMode() const { return m_selectionMode; }
    const QSet<QString>& selectedIds() const { return m_selectedIds; }
    const QList<DayStructureSlot>& pendingSlots() const { return m_pendingSlots; }
    bool editing() const { return m_editing; }
    void setEditing(bool editing);

    // The store's slots without those waiting to be removed.
    QList<DayStructureSlot> visibleSlots() const;
    // A slot's time for the chosen weekday: its first override for that day
    // decides (even without a time), else its usual time.
    static std::optional<QString> effectiveTime(const DayStructureSlot& slot,
                                                const std::optional<QString>& weekday);
    std::optional<QString> effectiveTime(const DayStructureSlot& slot) const {
        return effectiveTime(slot, m_selectedWeekday);
    }

    MainArea mainArea() const;
    QString title() const;
    bool showsEditToggle() const;
    // The undo toast's message, or none when no toast shows.
    std::optional<QString> toastText() const;
    QString deleteLabel() const;

    // The sheet is shown: installs the change callback and loads once.
    OwnedTask appeared();
    void enterSelection(const QString& slotId);
    void toggleSelection(const QString& slotId);
    void exitSelection();
    void deleteSelected();
    void deleteSlot(const QString& slotId);
    void undoPendingRemoval();
    void commitPendingRemoval();
    // A drag on the shown list, in shown positions. Ignored in selection mode.
    void moveShown(const QList<int>& offsets, int destination);
    // The app left the foreground, or the sheet closes: removals go now.
    void sceneLeftActive();
    void closing();

signals:
    void changed();

private:
    void stagePendingRemoval(const QList<DayStructureSlot>& items);
    void restartUndoTimer();
    void cancelUndoTimer();
    struct Sending;
    static QCoro::Task<> sendRemovals(std::shared_ptr<Sending> sending, QStringList ids,
                                      QPointer<MyDayEditorModel> model);

    std::unique_ptr<DelayScheduler> m_ownScheduler;
    DelayScheduler* m_scheduler;
    APIClient* m_api;
    const Clock* m_clock;
    Inputs m_inputs;
    // Outlives the sheet while removals it was given are still being sent.
    DayStructureStore* m_store;
    std::shared_ptr<Sending> m_sending;
    std::optional<QString> m_selectedWeekday;
    bool m_buildManually = false;
    bool m_selectionMode = false;
    QSet<QString> m_selectedIds;
    QList<DayStructureSlot> m_pendingSlots;
    QSet<QString> m_sendingIds;
    std::optional<DelayScheduler::Ticket> m_undoTicket;
    bool m_editing = false;
    bool m_firstLoadFailed = false;
    bool m_loadStarted = false;
};
