/*
 * Lets the chat screen read and change the app-wide store through the host interface. Reads and
 * writes are forwarded to the store and its change signals are re-emitted as the host's own, so no
 * copy of that state is kept here. Once the store is gone, its getters give an empty or false
 * value and its setters do nothing. The host's own state is whether the application was active,
 * used to notice a return to the front.
 */
#include "app/state/AppChatScreenHost.h"

#include "app/state/AppStore.h"
#include "platform/Clock.h"
#include "shell/SheetRequests.h"

#include <QGuiApplication>

AppChatScreenHost::AppChatScreenHost(AppStore* app, const Clock* clock, QObject* parent)
    : ChatScreenHost(parent)
    , m_app(app)
    , m_clock(clock) {
    connect(app, &AppStore::currentDateChanged, this, &ChatScreenHost::currentDateChanged);
    connect(app, &AppStore::chatSheetOpenChanged, this, &ChatScreenHost::chatSheetOpenChanged);
    connect(app, &AppStore::composerDraftChanged, this, &ChatScreenHost::composerDraftChanged);
    // With a plain QCoreApplication the cast gives null and becameActive is not emitted from here.
    if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        // Starting from the current state keeps an application that is already active from
        // reporting a return it did not make.
        m_wasActive = gui->applicationState() == Qt::ApplicationActive;
        connect(gui, &QGuiApplication::applicationStateChanged, this,
                [this](Qt::ApplicationState state) {
                    const bool active = state == Qt::ApplicationActive;
                    const bool cameToFront = active && !m_wasActive;
                    // Stored before the signal goes out, so a state change caused by a slot is
                    // compared with the new state.
                    m_wasActive = active;
                    if (cameToFront)
                        emit becameActive();
                });
    }
}

QString AppChatScreenHost::currentDate() const {
    return m_app ? m_app->currentDate() : QString();
}

void AppChatScreenHost::setCurrentDate(const QString& day) {
    if (m_app)
        m_app->setCurrentDate(day);
}

QString AppChatScreenHost::tomorrowDate() const {
    // Counted from the clock's present time, not from the day being viewed; the clock has to
    // outlive this host.
    return AppStore::tomorrowDateString(m_clock->now());
}

bool AppChatScreenHost::chatSheetOpen() const {
    return m_app && m_app->chatSheetOpen();
}

void AppChatScreenHost::closeChatSheet() {
    if (m_app)
        m_app->setChatSheetOpen(false);
}

std::optional<ChatScreenHost::SummonIntent> AppChatScreenHost::chatSheetIntent() const {
    if (!m_app || !m_app->chatSheetIntent())
        return std::nullopt;
    // Whatever is not camera becomes voice, so a further intent in AppStore needs a case of its
    // own here.
    return *m_app->chatSheetIntent() == AppStore::ChatSummonIntent::camera ? SummonIntent::camera
                                                                           : SummonIntent::voice;
}

void AppChatScreenHost::clearChatSheetIntent() {
    if (m_app)
        m_app->setChatSheetIntent(std::nullopt);
}

std::optional<QString> AppChatScreenHost::composerDraft() const {
    return m_app ? m_app->composerDraft() : std::nullopt;
}

void AppChatScreenHost::clearComposerDraft() {
    if (m_app)
        m_app->setComposerDraft(std::nullopt);
}

void AppChatScreenHost::openEstimateSheet() {
    SheetRequests(m_app).open(ShellSheet::estimate);
}

void AppChatScreenHost::openMyDaySheet() {
    SheetRequests(m_app).open(ShellSheet::myDay);
}

void AppChatScreenHost::openCheckupForm(const std::optional<QString>& slotKey,
                                        const QString& slotName, const QString& date) {
    SheetRequests(m_app).openCheckupForm(slotKey, slotName, date);
}
