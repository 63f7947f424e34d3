/*
 * Derives the sync line's text from the day store's state and signals when it changes. The
 * constructor connects refresh to the store and runs it once, so the display is right from the
 * start; refresh passes the sheet's sync record to derive, which asks syncTime for the clock text.
 */
#include "chat/SheetSyncLineModel.h"

#include "day/DayState.h"
#include "day/DayStateStore.h"
#include "platform/InternetDateTime.h"

#include <QLocale>

std::optional<QString> SheetSyncLineModel::syncTime(const QString& isoTime) {
    // With or without fractional seconds; a bare date or a time without a
    // zone names no instant.
    const std::optional<QDateTime> instant = parseInternetDateTime(isoTime);
    if (!instant)
        return std::nullopt;
    // An instant of 12:30 UTC reads "14:30" in a zone two hours ahead.
    return QLocale::c().toString(instant->toLocalTime(), QStringLiteral("HH:mm"));
}

SheetSyncLineModel::Display SheetSyncLineModel::derive(const std::optional<DaySheetSync>& sync) {
    if (!sync || !sync->connected)
        return {};
    switch (sync->state) {
    case DaySheetSyncState::paused:
        return {Display::Kind::attention,
                tr("Sheet sync is paused. Your coach will not see new entries until it resumes.")};
    case DaySheetSyncState::error:
        return {Display::Kind::attention, tr("Sheet sync needs attention. Reconnect your sheet to "
                                             "keep your coach in the loop.")};
    // An unknown state is worded like ok, so it raises no warning.
    case DaySheetSyncState::ok:
    case DaySheetSyncState::unknown:
        break;
    }
    // A missing or unreadable time falls through to the plain connected text.
    if (sync->lastSyncedAt)
        if (const auto time = syncTime(*sync->lastSyncedAt))
            return {Display::Kind::status, tr("Coach sheet updated %1").arg(*time)};
    return {Display::Kind::status, tr("Coach sheet connected")};
}

SheetSyncLineModel::SheetSyncLineModel(DayStateStore* dayState, QObject* parent)
    : QObject(parent)
    , m_dayState(dayState) {
    if (dayState)
        connect(dayState, &DayStateStore::stateChanged, this, &SheetSyncLineModel::refresh);
    refresh();
}

void SheetSyncLineModel::refresh() {
    std::optional<DaySheetSync> sync;
    if (m_dayState && m_dayState->state())
        sync = m_dayState->state()->sheetSync;
    Display display = derive(sync);
    if (display == m_display)
        return;
    // Stored before the signal, so a slot that calls display() sees the new value.
    m_display = std::move(display);
    emit displayChanged();
}
