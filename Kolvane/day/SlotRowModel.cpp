/*
 * Holds the editing state of one slot row: the name draft, the picked time and whether each editor
 * is open. Committing a name or a time closes its editor and emits changed first, then hands the
 * store a mutation, so the inputs keep their old values until setInputs brings new ones. In
 * selection mode, taps go to the selection, and new renames and removal are blocked.
 */
#include "day/SlotRowModel.h"

#include "day/DayStructureStore.h"
#include "day/SlotTimeText.h"
#include "platform/Clock.h"

SlotRowModel::SlotRowModel(DayStructureStore* store, const Clock* clock, Inputs inputs,
                           QObject* parent)
    : QObject(parent)
    , m_store(store)
    , m_clock(clock)
    , m_inputs(std::move(inputs))
    , m_pickedTime(clock->now().toLocalTime().time()) {}

QString SlotRowModel::appliesText(const std::optional<QString>& weekday) {
    if (!weekday)
        return QStringLiteral("Applies to every day");
    // A code outside this table is shown as it stands, so an unknown weekday still gives a
    // readable line.
    static const QHash<QString, QString> names{{QStringLiteral("MON"), QStringLiteral("Monday")},
                                               {QStringLiteral("TUE"), QStringLiteral("Tuesday")},
                                               {QStringLiteral("WED"), QStringLiteral("Wednesday")},
                                               {QStringLiteral("THU"), QStringLiteral("Thursday")},
                                               {QStringLiteral("FRI"), QStringLiteral("Friday")},
                                               {QStringLiteral("SAT"), QStringLiteral("Saturday")},
                                               {QStringLiteral("SUN"), QStringLiteral("Sunday")}};
    return QStringLiteral("Applies to ") + names.value(*weekday, *weekday) +
           QStringLiteral(" only");
}

QString SlotRowModel::timeText(const std::optional<QString>& effectiveTime) {
    return effectiveTime.value_or(QStringLiteral("set time"));
}

// An open rename with its draft and an open time picker survive new inputs; only the inputs are
// replaced.
void SlotRowModel::setInputs(Inputs inputs) {
    m_inputs = std::move(inputs);
    emit changed();
}

void SlotRowModel::longPressed() {
    if (!m_inputs.selectionMode && m_inputs.onEnterSelection)
        m_inputs.onEnterSelection();
}

void SlotRowModel::tapped() {
    if (m_inputs.selectionMode && m_inputs.onToggleSelection)
        m_inputs.onToggleSelection();
}

// In selection mode a tap on the name counts as a tap on the row.
void SlotRowModel::beginRename() {
    if (m_inputs.selectionMode) {
        if (m_inputs.onToggleSelection)
            m_inputs.onToggleSelection();
        return;
    }
    m_nameDraft = m_inputs.slot.name;
    m_renaming = true;
    emit changed();
}

void SlotRowModel::commitRename() {
    const QString trimmed = m_nameDraft.trimmed();
    m_renaming = false;
    emit changed();
    // The trimmed draft is what counts: " Lunch " for a slot named Lunch sends nothing, and
    // neither does a blank draft.
    if (trimmed.isEmpty() || trimmed == m_inputs.slot.name || !m_store)
        return;
    DayStructureStore* store = m_store;
    const QString id = m_inputs.slot.id;
    // The operation captures the store and copies of the values, never this, so it does not depend
    // on the row staying alive.
    const DayStructureStore::Mutation operation = [store, id, trimmed] {
        return store->renameSlot(id, trimmed);
    };
    store->runMutation(operation);
}

void SlotRowModel::toggleTimePicker() {
    // The start time is set on closing as well as on opening, so a time picked but not saved is
    // dropped.
    m_pickedTime =
        SlotTimeText::slotPickerStart(m_inputs.effectiveTime, m_clock->now().toLocalTime().time());
    m_showTimePicker = !m_showTimePicker;
    emit changed();
}

void SlotRowModel::saveTime() {
    // Closes the panel directly, since toggleTimePicker would overwrite the picked time that is
    // about to be saved.
    m_showTimePicker = false;
    emit changed();
    if (!m_store)
        return;
    DayStructureStore* store = m_store;
    const QString id = m_inputs.slot.id;
    const QString time = SlotTimeText::hourMinuteString(m_pickedTime);
    // The weekday goes along as it is, and none stands for every day, as in appliesText.
    const std::optional<QString> weekday = m_inputs.selectedWeekday;
    const DayStructureStore::Mutation operation = [store, id, time, weekday] {
        return store->changeSlotTime(id, time, weekday);
    };
    store->runMutation(operation);
}

void SlotRowModel::removeRequested() {
    if (!m_inputs.selectionMode && m_inputs.onDelete)
        m_inputs.onDelete();
}
