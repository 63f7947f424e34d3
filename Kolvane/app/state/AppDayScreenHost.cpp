/*
 * Connects the day screen to two sources: the app store for the viewed date, drawer, composer
 * draft, chat panel and checkup slot, and the chat store for the chat's selected date and the
 * pending off-day completion. Store signals are passed on as the host's own, and the current
 * values are read through the getters. Sheets are opened through SheetRequests. Apart from those
 * requests, calls made without the store they need do nothing or give false, empty or none.
 */
#include "app/state/AppDayScreenHost.h"

#include "app/state/AppStore.h"
#include "chat/ChatStreamingStore.h"
#include "shell/SheetRequests.h"

AppDayScreenHost::AppDayScreenHost(AppStore* app, ChatStreamingStore* chat, QObject* parent)
    : DayScreenHost(parent)
    , m_app(app)
    , m_chat(chat) {
    connect(app, &AppStore::currentDateChanged, this, &DayScreenHost::viewedDateChanged);
    connect(app, &AppStore::chatSheetUnreadChanged, this, &DayScreenHost::chatUnreadChanged);
    connect(app, &AppStore::drawerOpenChanged, this, &DayScreenHost::drawerOpenChanged);
    // A host without a chat store is allowed: it has no pending completion to announce, and the
    // chat store calls below do nothing.
    if (chat)
        connect(&chat->turns(), &ChatTurnRunner::pendingOffDayCompletionChanged, this,
                &DayScreenHost::pendingOffDayCompletionChanged);
}

QString AppDayScreenHost::viewedDate() const {
    return m_app ? m_app->currentDate() : QString();
}

void AppDayScreenHost::setViewedDate(const QString& date) {
    if (m_app)
        m_app->setCurrentDate(date);
}

bool AppDayScreenHost::chatUnread() const {
    return m_app && m_app->chatSheetUnread();
}

void AppDayScreenHost::setChatUnread(bool unread) {
    if (m_app)
        m_app->setChatSheetUnread(unread);
}

void AppDayScreenHost::setComposerDraft(const QString& text) {
    if (m_app)
        m_app->setComposerDraft(text);
}

void AppDayScreenHost::setChatIntent(const std::optional<ChatIntent>& intent) {
    if (!m_app)
        return;
    // Stays empty when no intent is given, so the same call also clears a stored intent.
    std::optional<AppStore::ChatSummonIntent> value;
    if (intent)
        value = *intent == ChatIntent::camera ? AppStore::ChatSummonIntent::camera
                                              : AppStore::ChatSummonIntent::voice;
    m_app->setChatSheetIntent(value);
}

void AppDayScreenHost::setChatOpen(bool open) {
    if (m_app)
        m_app->setChatSheetOpen(open);
}

void AppDayScreenHost::openSheet(Sheet sheet) {
    SheetRequests requests(m_app);
    // There is no default case, so a compiler that warns about unhandled enumerators points out a
    // new Sheet; a value outside the list opens nothing.
    switch (sheet) {
    case Sheet::estimate:
        requests.open(ShellSheet::estimate);
        return;
    case Sheet::myDay:
        requests.open(ShellSheet::myDay);
        return;
    case Sheet::daySetup:
        requests.open(ShellSheet::daySetup);
        return;
    case Sheet::targets:
        requests.open(ShellSheet::targets);
        return;
    case Sheet::weight:
        requests.open(ShellSheet::weight);
        return;
    case Sheet::training:
        requests.open(ShellSheet::training);
        return;
    }
}

void AppDayScreenHost::openCheckupForm(const std::optional<QString>& slotKey,
                                       const QString& slotName, const QString& date) {
    SheetRequests(m_app).openCheckupForm(slotKey, slotName, date);
}

std::optional<QString> AppDayScreenHost::checkupSlotKey() const {
    return m_app ? m_app->checkupSlotKey() : std::nullopt;
}

std::optional<QString> AppDayScreenHost::checkupSlotName() const {
    return m_app ? m_app->checkupSlotName() : std::nullopt;
}

void AppDayScreenHost::closeWeekView() {
    if (m_app)
        m_app->setWeekViewOpen(false);
}

void AppDayScreenHost::selectChatDate(const QString& date) {
    // Changes the day in the chat store; the app store's viewed date is set separately by
    // setViewedDate.
    if (m_chat)
        m_chat->selectDate(date);
}

std::optional<QString> AppDayScreenHost::pendingOffDayCompletion() const {
    return m_chat ? m_chat->pendingOffDayCompletion() : std::nullopt;
}

void AppDayScreenHost::clearPendingOffDayCompletion() {
    if (m_chat)
        m_chat->clearPendingOffDayCompletion();
}

bool AppDayScreenHost::drawerOpen() const {
    return m_app && m_app->drawerOpen();
}

void AppDayScreenHost::setDrawerOpen(bool open) {
    if (m_app)
        m_app->setDrawerOpen(open);
}
