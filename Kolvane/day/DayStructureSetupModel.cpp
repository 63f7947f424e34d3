/*
 * Drives the set-up sheet from proposal to saved slots. deriveDraft() fills the draft list once,
 * the row edits change it in place, and persistAll() hands it to the store and keeps the ids that
 * were saved. Every edit checks m_persisting first, so the list stays as it was sent while a save
 * runs. fields() works out the whole visible state from these members, and changed() tells the
 * view to read it again.
 */
#include "day/DayStructureSetupModel.h"

#include "day/DayStateStore.h"
#include "day/DayStructureProposal.h"
#include "day/ListMove.h"
#include "day/SlotTimeText.h"
#include "day/TrainingEndpoints.h"
#include "net/APIClient.h"
#include "platform/Clock.h"
#include "platform/ErrorDescription.h"
#include "platform/Haptics.h"

#include <QLoggingCategory>

namespace {
Q_LOGGING_CATEGORY(lcSetup, "com.kolvane.app.DayStructureSetupSheet")
}

DayStructureSetupModel::DayStructureSetupModel(DayStateStore* dayState, APIClient* api,
                                               std::function<void()> onStructureChanged,
                                               QObject* parent, const Clock* clock)
    : QObject(parent)
    , m_dayState(dayState)
    , m_api(api)
    , m_clock(clock)
    , m_onStructureChanged(std::move(onStructureChanged))
    , m_store(api) {}

QTime DayStructureSetupModel::localTime() const {
    return m_clock ? m_clock->now().toLocalTime().time() : QTime::currentTime();
}

QString DayStructureSetupModel::headerText() {
    return tr("Here is a day built from your plan. Edit anything, then set it up. You can change "
              "it any time.");
}

DayStructureSetupModel::Fields DayStructureSetupModel::fields() const {
    Fields fields;
    fields.primaryAccessibleName = tr("Set up my day");
    fields.primaryLabel = m_persistedIds.isEmpty() ? tr("Set up my day") : tr("Try the rest");
    // While a save runs the button is disabled but not dimmed; dimming is kept for an empty draft
    // list.
    fields.primaryEnabled = !m_draft.isEmpty() && !m_persisting;
    fields.primaryDimmed = m_draft.isEmpty();
    fields.showsSpinner = m_persisting;
    // persistAll() resets both counters to 0, so the text waits until the store's first progress
    // report has set a total.
    if (m_persisting && m_progressTotal >= 1)
        fields.progressText =
            QStringLiteral("Adding %1 of %2\u2026").arg(m_progressDone).arg(m_progressTotal);
    // A hard error wins over the counts, because a run stopped that way also has a failed draft.
    // With three drafts and one refused, the second branch gives "2 added, 1 did not save."
    if (m_hardError) {
        fields.outcomeText = *m_hardError;
        fields.outcomeTone = OutcomeTone::bad;
    } else if (m_failedCount && *m_failedCount > 0) {
        fields.outcomeText = QStringLiteral("%1 added, %2 did not save.")
                                 .arg(m_persistedIds.size())
                                 .arg(*m_failedCount);
        fields.outcomeTone = OutcomeTone::warn;
    }
    fields.cancelEnabled = !m_persisting;
    fields.addEnabled = !m_persisting;
    fields.rowsEditable = !m_persisting;
    return fields;
}

OwnedTask DayStructureSetupModel::deriveDraft() {
    const std::function<void()> onStructureChanged = m_onStructureChanged;
    // Runs on every call, before the early return, so a sheet that appears again still has its
    // callback installed.
    m_store.setOnChanged(onStructureChanged);
    if (m_derived)
        co_return;
    // Set before the request is awaited, so a second call meanwhile cannot derive the drafts
    // again.
    m_derived = true;
    std::optional<QList<TrainingTypeItem>> catalogue;
    try {
        const auto envelope = co_await m_api->request(Endpoints::listTrainingTypes(), this);
        if (!envelope.error && envelope.value)
            catalogue = envelope.value->types;
    } catch (const std::exception& error) {
        // The catalogue is optional: without it the proposal is still built, from the day alone.
        qCInfo(lcSetup).noquote() << "no training catalogue:" << describe(error);
    }
    if (m_dayState && m_dayState->state()) {
        m_draft = DayStructureProposal::propose(*m_dayState->state(), catalogue);
        emit changed();
    }
}

void DayStructureSetupModel::appendDraft(const ProposedSlot& slot) {
    if (m_persisting)
        return;
    m_draft.append(slot);
    emit changed();
}

void DayStructureSetupModel::renameDraft(const QUuid& localId, const QString& name) {
    const QString trimmed = name.trimmed();
    if (m_persisting || trimmed.isEmpty())
        return;
    for (ProposedSlot& slot : m_draft) {
        // An unchanged name emits nothing, so listeners are told only of real edits.
        if (slot.localId == localId && slot.name != trimmed) {
            slot.name = trimmed;
            emit changed();
        }
    }
}

void DayStructureSetupModel::setDraftTime(const QUuid& localId, const QTime& time) {
    if (m_persisting)
        return;
    for (ProposedSlot& slot : m_draft) {
        if (slot.localId == localId) {
            slot.usualTime = SlotTimeText::hourMinuteString(time);
            emit changed();
        }
    }
}

void DayStructureSetupModel::removeDraft(const QUuid& localId) {
    if (m_persisting)
        return;
    const auto removed =
        m_draft.removeIf([&localId](const ProposedSlot& slot) { return slot.localId == localId; });
    if (removed > 0)
        emit changed();
}

void DayStructureSetupModel::moveDrafts(const QList<int>& offsets, int destination) {
    if (m_persisting)
        return;
    QList<ProposedSlot> moved = ListMove::moved(m_draft, offsets, destination);
    // A move that leaves the order as it was ends here without a signal.
    if (moved == m_draft)
        return;
    m_draft = std::move(moved);
    emit changed();
}

OwnedTask DayStructureSetupModel::persistAll() {
    if (m_draft.isEmpty() || m_persisting)
        co_return;
    // Raised before the await: it blocks a second press and freezes the rows until the store has
    // answered.
    m_persisting = true;
    m_hardError.reset();
    m_failedCount.reset();
    m_progressDone = 0;
    m_progressTotal = 0;
    emit changed();
    // The store's coroutine holds the progress callback, so it reaches the model through a guarded
    // pointer and does nothing once the model is destroyed.
    const QPointer<DayStructureSetupModel> self(this);
    const std::function<void(int, int)> progress = [self](int done, int total) {
        if (!self)
            return;
        self->m_progressDone = done;
        self->m_progressTotal = total;
        emit self->changed();
    };
    const DayStructureStore::PersistResult result =
        co_await m_store.persistDrafts(m_draft, m_persistedIds, progress);
    // The result starts from the ids passed in, so replacing the set loses no earlier success, and
    // the next press skips them all.
    m_persistedIds = result.saved;
    m_persisting = false;
    // On any failure the sheet stays open with its drafts, and fields() turns these two values
    // into the outcome line.
    if (!result.failed.isEmpty() || result.hardError) {
        m_hardError = result.hardError;
        m_failedCount = int(result.failed.size());
        emit changed();
        co_return;
    }
    emit changed();
    Haptics::impact(HapticImpactStyle::light);
    emit closeRequested();
}
