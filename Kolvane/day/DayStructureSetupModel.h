#pragma once

#include "day/DayStructureStore.h"
#include "day/ProposedSlot.h"
#include "platform/OwnedTask.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QTime>
#include <QUuid>

#include <functional>
#include <optional>

class APIClient;
class Clock;
class DayStateStore;

// The day-structure set-up sheet: the default proposal for the loaded day as
// draft rows the user renames, retimes, reorders, deletes and extends, then
// creates one backend slot per draft. A save with failures keeps the sheet
// open with the saved rows marked; the next press sends only the rest, so no
// slot is made twice. Rows are read-only while a save runs.
class DayStructureSetupModel : public QObject {
    Q_OBJECT

public:
    enum class OutcomeTone {
        none,
        warn, // some drafts did not save
        bad   // a request failed
    };
    struct Fields {
        QString primaryLabel; // "Set up my day" or "Try the rest"
        QString primaryAccessibleName;
        bool primaryEnabled = false;
        bool primaryDimmed = false; // no drafts: drawn at 40 %
        bool showsSpinner = false;
        std::optional<QString> progressText; // "Adding 1 of 3…"
        std::optional<QString> outcomeText;
        OutcomeTone outcomeTone = OutcomeTone::none;
        bool cancelEnabled = true;
        bool addEnabled = true;
        bool rowsEditable = true;
    };

    // Without a clock the time pickers start from the system's time.
    DayStructureSetupModel(DayStateStore* dayState, APIClient* api,
                           std::function<void()> onStructureChanged, QObject* parent = nullptr,
                           const Clock* clock = nullptr);
    // The local time of day a slot's time picker starts from when the slot
    // has no time.
    QTime localTime() const;

    static QString headerText();

    DayStructureStore& store() { return m_store; }
    const QList<ProposedSlot>& draft() const { return m_draft; }
    bool derived() const { return m_derived; }
    bool persisting() const { return m_persisting; }
    const QSet<QUuid>& persistedIds() const { return m_persistedIds; }
    bool isPersisted(const QUuid& localId) const { return m_persistedIds.contains(localId); }
    int progressDone() const { return m_progressDone; }
    int progressTotal() const { return m_progressTotal; }
    const std::optional<int>& failedCount() const { return m_failedCount; }
    const std::optional<QString>& hardError() const { return m_hardError; }

    Fields fields() const;

    // The sheet has appeared: installs the change callback, and the first
    // time builds the drafts from the proposal (with the training catalogue
    // when it can be had).
    OwnedTask deriveDraft();
    void appendDraft(const ProposedSlot& slot);
    // Row edits; ignored while a save runs. A blank name keeps the old one.
    void renameDraft(const QUuid& localId, const QString& name);
    void setDraftTime(const QUuid& localId, const QTime& time);
    void removeDraft(const QUuid& localId);
    void moveDrafts(const QList<int>& offsets, int destination);
    OwnedTask persistAll();

signals:
    void changed();
    // Everything saved: close the sheet.
    void closeRequested();

private:
    QPointer<DayStateStore> m_dayState;
    APIClient* m_api;
    const Clock* m_clock;
    std::function<void()> m_onStructureChanged;
    DayStructureStore m_store;
    QList<ProposedSlot> m_draft;
    bool m_derived = false;
    bool m_persisting = false;
    QSet<QUuid> m_persistedIds;
    int m_progressDone = 0;
    int m_progressTotal = 0;
    std::optional<int> m_failedCount;
    std::optional<QString> m_hardError;
};
