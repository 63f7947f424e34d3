/*
 * Holds the shell's presentation state and announces changes one property at a time. Plain fields
 * go through the `assign` helper, while the ShellSheet flags go through setSheetOpen, which keeps
 * the open sheets in one list and finds a sheet's own signal in a table. Both paths store the new
 * value before they emit, so a slot that reads the getter sees it. The date helpers hand the day
 * arithmetic to DayKey and touch no state.
 */
#include "app/state/AppStore.h"

#include "day/DayKey.h"

#include <utility>

namespace {

// Stores `value` and notifies only when it differs from what is stored.
// QSet compares members, so the order of a set plays no part.
template <typename T, typename Signal>
void assign(AppStore* store, T& field, const T& value, Signal signal) {
    // The early return also ends feedback loops: a slot that writes the same value back stops
    // here. For the optional strings, no value and an empty string count as different, so going
    // from one to the other does emit.
    if (field == value)
        return;
    field = value;
    emit(store->*signal)();
}

// The sheets whose flags have a name of their own, with their change signals.
const QList<std::pair<ShellSheet, void (AppStore::*)()>>& namedSheetSignals() {
    // Built once, on first use, and shared by all stores, since it holds only member pointers. A
    // sheet missing from this table still opens and closes, but announces itself through
    // sheetOpenChanged alone.
    static const QList<std::pair<ShellSheet, void (AppStore::*)()>> all = {
        {ShellSheet::account, &AppStore::accountSheetOpenChanged},
        {ShellSheet::estimate, &AppStore::estimateSheetOpenChanged},
        {ShellSheet::weight, &AppStore::weightSheetOpenChanged},
        {ShellSheet::training, &AppStore::trainingSheetOpenChanged},
        {ShellSheet::targets, &AppStore::targetsSheetOpenChanged},
        {ShellSheet::checkup, &AppStore::checkupSheetOpenChanged},
        {ShellSheet::myDay, &AppStore::myDaySheetOpenChanged},
        {ShellSheet::daySetup, &AppStore::daySetupSheetOpenChanged},
    };
    return all;
}

} // namespace

AppStore::AppStore(QString today, QObject* parent)
    : QObject(parent)
    , m_currentDate(std::move(today)) {}

QString AppStore::localDateString(const QDateTime& instant) {
    return DayKey::fromInstant(instant);
}

QString AppStore::localDateString(int offsetDays, const QDateTime& now) {
    return DayKey::offsetDays(offsetDays, now);
}

QString AppStore::yesterdayDateString(const QDateTime& now) {
    return DayKey::offsetDays(-1, now);
}

QString AppStore::tomorrowDateString(const QDateTime& now) {
    return DayKey::offsetDays(1, now);
}

void AppStore::setSheetOpen(ShellSheet sheet, bool open) {
    // Besides silencing repeated calls, this keeps a sheet from entering the list twice, so the
    // single removeOne below is enough to close it.
    if (m_openSheets.contains(sheet) == open)
        return;
    if (open)
        m_openSheets.append(sheet);
    else
        m_openSheets.removeOne(sheet);
    for (const auto& [named, signal] : namedSheetSignals()) {
        if (named == sheet)
            emit(this->*signal)();
    }
    emit sheetOpenChanged(sheet);
}

void AppStore::setCheckupContext(const std::optional<QString>& slotKey,
                                 const std::optional<QString>& slotName, const QString& date) {
    // Each of the three setters signals for itself: a slot on checkupSlotKeyChanged still sees the
    // old name and date when those change too.
    setCheckupSlotKey(slotKey);
    setCheckupSlotName(slotName);
    setCheckupFormDate(date);
}

void AppStore::setCurrentDate(const QString& value) {
    assign(this, m_currentDate, value, &AppStore::currentDateChanged);
}
void AppStore::setDrawerOpen(bool value) {
    assign(this, m_drawerOpen, value, &AppStore::drawerOpenChanged);
}
void AppStore::setAccountSheetOpen(bool value) {
    setSheetOpen(ShellSheet::account, value);
}
void AppStore::setEstimateSheetOpen(bool value) {
    setSheetOpen(ShellSheet::estimate, value);
}
void AppStore::setWeightSheetOpen(bool value) {
    setSheetOpen(ShellSheet::weight, value);
}
void AppStore::setTrainingSheetOpen(bool value) {
    setSheetOpen(ShellSheet::training, value);
}
void AppStore::setTargetsSheetOpen(bool value) {
    setSheetOpen(ShellSheet::targets, value);
}
void AppStore::setCheckupSheetOpen(bool value) {
    setSheetOpen(ShellSheet::checkup, value);
}
void AppStore::setCheckupSlotKey(const std::optional<QString>& value) {
    assign(this, m_checkupSlotKey, value, &AppStore::checkupSlotKeyChanged);
}
void AppStore::setCheckupSlotName(const std::optional<QString>& value) {
    assign(this, m_checkupSlotName, value, &AppStore::checkupSlotNameChanged);
}
void AppStore::setCheckupFormDate(const QString& value) {
    assign(this, m_checkupFormDate, value, &AppStore::checkupFormDateChanged);
}
void AppStore::setWeekViewOpen(bool value) {
    assign(this, m_weekViewOpen, value, &AppStore::weekViewOpenChanged);
}
void AppStore::setMyDaySheetOpen(bool value) {
    setSheetOpen(ShellSheet::myDay, value);
}
// The chat sheet has a flag of its own outside the open-sheet list, so this change does not reach
// sheetOpenChanged.
void AppStore::setChatSheetOpen(bool value) {
    assign(this, m_chatSheetOpen, value, &AppStore::chatSheetOpenChanged);
}
void AppStore::setChatSheetUnread(bool value) {
    assign(this, m_chatSheetUnread, value, &AppStore::chatSheetUnreadChanged);
}
void AppStore::setChatSheetIntent(const std::optional<ChatSummonIntent>& value) {
    assign(this, m_chatSheetIntent, value, &AppStore::chatSheetIntentChanged);
}
void AppStore::setDraftedShas(const QSet<QString>& value) {
    assign(this, m_draftedShas, value, &AppStore::draftedShasChanged);
}
void AppStore::setStreakDay(qint64 value) {
    assign(this, m_streakDay, value, &AppStore::streakDayChanged);
}
void AppStore::setComposerDraft(const std::optional<QString>& value) {
    assign(this, m_composerDraft, value, &AppStore::composerDraftChanged);
}
