#include "app/state/AppStore.h"

#include "day/DayKey.h"

namespace {

// Stores `value` and notifies only when it differs from what is stored.
// QSet compares members, so the order of a set plays no part.
template <typename T, typename Signal>
void assign(AppStore* store, T& field, const T& value, Signal signal) {
    if (field == value)
        return;
    field = value;
    emit(store->*signal)();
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

void AppStore::setCurrentDate(const QString& value) {
    assign(this, m_currentDate, value, &AppStore::currentDateChanged);
}
void AppStore::setDrawerOpen(bool value) {
    assign(this, m_drawerOpen, value, &AppStore::drawerOpenChanged);
}
void AppStore::setAccountSheetOpen(bool value) {
    assign(this, m_accountSheetOpen, value, &AppStore::accountSheetOpenChanged);
}
void AppStore::setEstimateSheetOpen(bool value) {
    assign(this, m_estimateSheetOpen, value, &AppStore::estimateSheetOpenChanged);
}
void AppStore::setWeightSheetOpen(bool value) {
    assign(this, m_weightSheetOpen, value, &AppStore::weightSheetOpenChanged);
}
void AppStore::setTrainingSheetOpen(bool value) {
    assign(this, m_trainingSheetOpen, value, &AppStore::trainingSheetOpenChanged);
}
void AppStore::setTargetsSheetOpen(bool value) {
    assign(this, m_targetsSheetOpen, value, &AppStore::targetsSheetOpenChanged);
}
void AppStore::setCheckupSheetOpen(bool value) {
    assign(this, m_checkupSheetOpen, value, &AppStore::checkupSheetOpenChanged);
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
    assign(this, m_myDaySheetOpen, value, &AppStore::myDaySheetOpenChanged);
}
void AppStore::setDaySetupSheetOpen(bool value) {
    assign(this, m_daySetupSheetOpen, value, &AppStore::daySetupSheetOpenChanged);
}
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
