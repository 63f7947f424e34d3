/*
 * Gathers what the chat drawer shows from several stores and carries out its actions. Store
 * signals funnel into `changed`, which also makes the row model recompute its markers through
 * flagsFor, so one signal refreshes both the drawer and its rows. The history is reloaded when the
 * drawer appears, when the mutation tick moves and when a finished chat turn ran a relevant tool.
 * Actions write to the stores and let those signals bring the result back. Any store pointer may
 * be null, and the code that needs it then falls back or does nothing.
 */
#include "app/state/ChatDrawerModel.h"

#include "app/state/AppStore.h"
#include "app/state/DrawerHistoryModel.h"
#include "auth/AuthCoordinator.h"
#include "chat/ChatHistoryStore.h"
#include "chat/ChatStreamingStore.h"
#include "chat/GenderSelectModel.h"
#include "chat/SheetSyncLineModel.h"
#include "day/DayState.h"
#include "day/DayStateStore.h"
#include "day/RelativeDayFormat.h"
#include "net/RestMutationSignal.h"
#include "platform/AlternateAppIcons.h"
#include "platform/Clock.h"
#include "platform/Haptics.h"
#include "platform/UserDefaults.h"
#include "shell/SheetRequests.h"

#include <QCoreApplication>
#include <QPointer>

#ifndef KOLVANE_BUILD_NUMBER
#define KOLVANE_BUILD_NUMBER ""
#endif

ChatDrawerModel::ChatDrawerModel(Stores stores, QObject* parent)
    : QObject(parent)
    , m_stores(stores) {
    if (m_stores.chat) {
        // Seeded from the store so that a turn already running when the drawer model is built is
        // still noticed when it ends.
        m_wasInFlight = m_stores.chat->inFlight();
        connect(&m_stores.chat->session(), &ChatSession::inFlightChanged, this, [this] {
            const bool inFlight = m_stores.chat->inFlight();
            // Only the step from running to idle counts as the end of a turn; the remembered value
            // filters out notifications that bring no such step.
            if (m_wasInFlight && !inFlight)
                turnEnded();
            m_wasInFlight = inFlight;
        });
        connect(&m_stores.chat->turns(), &ChatTurnRunner::streamingDateChanged, this,
                &ChatDrawerModel::changed);
        connect(&m_stores.chat->session(), &ChatSession::currentDateChanged, this,
                &ChatDrawerModel::changed);
    }
    if (m_stores.mutations)
        connect(m_stores.mutations, &RestMutationSignal::tickChanged, this, [this] {
            if (m_stores.history)
                m_stores.history->refresh();
        });
    if (m_stores.app) {
        connect(m_stores.app, &AppStore::currentDateChanged, this, &ChatDrawerModel::changed);
        connect(m_stores.app, &AppStore::streakDayChanged, this, &ChatDrawerModel::changed);
    }
    if (m_stores.dayState)
        connect(m_stores.dayState, &DayStateStore::stateChanged, this, &ChatDrawerModel::changed);
    if (m_stores.auth) {
        connect(m_stores.auth, &AuthCoordinator::userNameChanged, this, &ChatDrawerModel::changed);
        connect(m_stores.auth, &AuthCoordinator::userEmailChanged, this, &ChatDrawerModel::changed);
    }
    // The rows follow the history; their markers may follow anything the
    // drawer hears, and only rows whose markers changed are touched.
    m_history = new DrawerHistoryModel(*this, m_stores.history, this);
    // The row model has already synced once in its constructor, reading m_stores and flagsFor
    // through this object, so m_stores must be set before it is created. These connections cover
    // later changes.
    if (m_stores.history)
        connect(m_stores.history, &ChatHistoryStore::rowsChanged, m_history,
                &DrawerHistoryModel::sync);
    connect(this, &ChatDrawerModel::changed, m_history, &DrawerHistoryModel::sync);
    m_sheetSync = new SheetSyncLineModel(m_stores.dayState, this);
}

void ChatDrawerModel::appeared() {
    if (m_stores.history)
        m_stores.history->refresh();
    refreshIconState();
}

namespace {
const QString femaleIconName = QStringLiteral("AppIconFemale");

// The result is stored in the defaults by declineIconOffer and compared again later, so renaming a
// key would bring back offers the user has already declined.
QString genderKeyOf(std::optional<bool> female) {
    if (!female)
        return QStringLiteral("none");
    return *female ? QStringLiteral("female") : QStringLiteral("male");
}
} // namespace

// No value covers three cases: no store, no loaded state and a state without a gender.
std::optional<bool> ChatDrawerModel::dayIsFemale() const {
    if (!m_stores.dayState || !m_stores.dayState->state() || !m_stores.dayState->state()->gender)
        return std::nullopt;
    return *m_stores.dayState->state()->gender == DayGender::female;
}

bool ChatDrawerModel::iconOfferVisible(bool supported, bool femaleIconActive,
                                       std::optional<bool> dayIsFemale,
                                       const QString& dismissedForGender) {
    if (!supported)
        return false;
    // With a missing gender the primary icon is wanted, so an active female icon is itself the
    // mismatch. A female day with the primary icon gives true != false, so the offer shows unless
    // "female" was declined. If the gender later becomes male while the female icon is active, the
    // key is "male" and the old refusal no longer hides the offer.
    const bool mismatch = dayIsFemale ? *dayIsFemale != femaleIconActive : femaleIconActive;
    return mismatch && genderKeyOf(dayIsFemale) != dismissedForGender;
}

bool ChatDrawerModel::iconOfferVisible() const {
    const QString dismissed =
        m_stores.defaults ? m_stores.defaults->stringValue(iconDismissedKey).value_or(QString())
                          : QString();
    // Support and the active icon come from the values cached by refreshIconState, while the
    // gender and the refusal are read afresh.
    return iconOfferVisible(m_iconSwitchSupported, m_femaleIconActive, dayIsFemale(), dismissed);
}

void ChatDrawerModel::refreshIconState() {
    m_iconSwitchSupported = m_stores.icons && m_stores.icons->supportsAlternateIcons();
    m_femaleIconActive = m_stores.icons && m_stores.icons->alternateIconName() == femaleIconName;
    emit changed();
}

void ChatDrawerModel::acceptIconOffer() {
    // A missing gender is treated like male here, matching the rule that it wants the primary
    // icon.
    const bool female = dayIsFemale().value_or(false);
    if (m_stores.icons && m_stores.icons->supportsAlternateIcons()) {
        const bool current = m_stores.icons->alternateIconName() == femaleIconName;
        if (female && !current)
            m_stores.icons->setAlternateIconName(femaleIconName);
        // This clears whichever alternate icon is set, not just the female one, and makes no
        // platform call when the primary icon is already in use.
        if (!female && m_stores.icons->alternateIconName())
            m_stores.icons->setAlternateIconName(std::nullopt);
    }
    // The cache takes the wanted state rather than asking the platform again. It now agrees with
    // the gender, so the offer disappears once `changed` is handled; the next refreshIconState
    // reads the platform anew.
    m_femaleIconActive = female;
    Haptics::impact(HapticImpactStyle::light);
    emit changed();
}

void ChatDrawerModel::declineIconOffer() {
    if (m_stores.defaults)
        m_stores.defaults->setString(iconDismissedKey, genderKeyOf(dayIsFemale()));
    emit changed();
}

// A turn reloads the history only when it completed a tool that changes it:
// the day's own list when it sends one (an empty list: never), else the
// built-in names.
void ChatDrawerModel::turnEnded() {
    const QSet<QString>& completed = m_stores.chat->lastTurnCompletedTools();
    if (completed.isEmpty() || !m_stores.history)
        return;
    QSet<QString> refreshing = defaultRefreshToolNames();
    // Because nullopt has to be converted, the conditional yields a temporary optional rather than
    // a reference into the store. Binding it to a const reference keeps it alive to the end of the
    // function.
    const auto& state = m_stores.dayState ? m_stores.dayState->state() : std::nullopt;
    if (state && state->refreshOnToolCalls)
        refreshing =
            QSet<QString>(state->refreshOnToolCalls->cbegin(), state->refreshOnToolCalls->cend());
    if (completed.intersects(refreshing))
        m_stores.history->refresh();
}

// Tries the name, then the email, then a dash. "one two three" gives "OT" from the first and last
// words, and a single word gives one letter. A name of only blanks has no words and falls through
// to the email, whose part before the @ supplies up to two letters, so "kim" gives "KI".
QString ChatDrawerModel::accountInitials(const std::optional<QString>& name,
                                         const std::optional<QString>& email) {
    if (name) {
        qsizetype begin = 0;
        qsizetype end = name->size();
        // Tabs are trimmed at the ends only; inside the name just spaces separate words.
        auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
        while (begin < end && blank(name->at(begin)))
            ++begin;
        while (end > begin && blank(name->at(end - 1)))
            --end;
        const QStringList words = name->mid(begin, end - begin).split(u' ', Qt::SkipEmptyParts);
        if (!words.isEmpty()) {
            QString initials = words.first().left(1);
            if (words.size() >= 2)
                initials += words.last().left(1);
            initials = initials.toUpper();
            if (!initials.isEmpty())
                return initials;
        }
    }
    if (email) {
        const QStringList pieces = email->split(u'@', Qt::SkipEmptyParts);
        if (!pieces.isEmpty())
            return pieces.first().left(2).toUpper();
    }
    return QStringLiteral("\u2014");
}

QString ChatDrawerModel::accountInitials() const {
    if (!m_stores.auth)
        return accountInitials(std::nullopt, std::nullopt);
    return accountInitials(m_stores.auth->userName(), m_stores.auth->userEmail());
}

QString ChatDrawerModel::versionFooterText(const QString& shortVersion, const QString& build) {
    // Both values go into one arg call, which fills the places in a single pass, so a percent sign
    // in the version is not taken for a placeholder.
    return QStringLiteral("build %1 (%2)")
        .arg(shortVersion.isEmpty() ? QStringLiteral("0.0") : shortVersion,
             build.isEmpty() ? QStringLiteral("?") : build);
}

QString ChatDrawerModel::versionFooterText() const {
    return versionFooterText(QCoreApplication::applicationVersion(),
                             QStringLiteral(KOLVANE_BUILD_NUMBER));
}

QString ChatDrawerModel::nextTheme(const QString& preference) {
    if (preference == u"light")
        return QStringLiteral("dark");
    if (preference == u"dark")
        return QStringLiteral("device");
    return QStringLiteral("light");
}

QString ChatDrawerModel::themePreference() const {
    if (!m_stores.defaults)
        return QStringLiteral("device");
    return m_stores.defaults->stringValue(themePreferenceKey).value_or(QStringLiteral("device"));
}

void ChatDrawerModel::cycleTheme() {
    Haptics::impact(HapticImpactStyle::light);
    const QString next = nextTheme(themePreference());
    // The choice is stored before the signals go out, so a listener that calls themePreference()
    // gets the new theme. Without defaults nothing is remembered: the preference reads "device"
    // each time and every call announces "light".
    if (m_stores.defaults)
        m_stores.defaults->setString(themePreferenceKey, next);
    emit themeChosen(next);
    emit changed();
}

qint64 ChatDrawerModel::streakCount() const {
    // A loaded day state wins even when its streak is 0; the app store's number serves only until
    // there is one.
    if (m_stores.dayState && m_stores.dayState->state())
        return m_stores.dayState->state()->streak.current;
    return m_stores.app ? m_stores.app->streakDay() : 0;
}

bool ChatDrawerModel::showsBodyGauge() const {
    if (!m_stores.dayState || !m_stores.dayState->state())
        return false;
    const auto& targets = m_stores.dayState->state()->targets;
    // A missing target and one below 1 both hide the gauge.
    return targets && targets->kcal && *targets->kcal >= 1;
}

ChatDrawerModel::GaugeFigures ChatDrawerModel::gaugeFigures() const {
    if (!m_stores.dayState || !m_stores.dayState->state())
        return {};
    const DayState& day = *m_stores.dayState->state();
    GaugeFigures figures;
    figures.target = day.targets ? day.targets->kcal.value_or(0) : 0;
    figures.eaten = day.totals ? day.totals->kcal.value_or(0) : 0;
    figures.femaleFigure = day.gender == DayState::Gender::female;
    return figures;
}

QString ChatDrawerModel::gaugeTitle() const {
    const QString day = m_stores.app ? m_stores.app->currentDate() : QString();
    if (!m_stores.clock)
        return RelativeDayFormat::shortDate(day, true);
    return RelativeDayFormat::titleUppercased(day, m_stores.clock->now());
}

QDate ChatDrawerModel::planAheadFirstDay() const {
    const QDateTime now = m_stores.clock ? m_stores.clock->now() : QDateTime::currentDateTime();
    // The conversion to local time must come before the date is taken. At UTC+2, 23:30 UTC on the
    // 3rd is already 01:30 on the 4th, so the first day offered is the 5th.
    return now.toLocalTime().date().addDays(1);
}

ChatDrawerModel::RowFlags ChatDrawerModel::flagsFor(const QString& day) const {
    RowFlags flags;
    flags.isCurrent = m_stores.app && m_stores.app->currentDate() == day;
    if (m_stores.chat) {
        flags.isStreaming = m_stores.chat->streamingDate() == day;
        flags.isUnread = m_stores.chat->hasUnseenMessages(day);
    }
    return flags;
}

// The day is taken by value because setCurrentDate signals at once and makes the row model sync,
// which may overwrite or remove the row a caller's reference points into. The copy stays valid for
// selectDate.
void ChatDrawerModel::selectHistoryDay(QString day) {
    if (m_stores.app)
        m_stores.app->setCurrentDate(day);
    if (m_stores.chat)
        m_stores.chat->selectDate(day);
    closeDrawer();
}

void ChatDrawerModel::confirmPlanAhead(QString day) {
    // The history hears of the planned day before it becomes current, so the sync set off by
    // setCurrentDate can already mark a row added for it.
    if (m_stores.history)
        m_stores.history->addPlannedDate(day);
    if (m_stores.app)
        m_stores.app->setCurrentDate(day);
    if (m_stores.chat)
        m_stores.chat->selectDate(day);
    closeDrawer();
}

void ChatDrawerModel::openWeekView() {
    if (m_stores.app)
        m_stores.app->setWeekViewOpen(true);
    closeDrawer();
}

void ChatDrawerModel::openAccount() {
    SheetRequests(m_stores.app).open(ShellSheet::account);
}

// The shell animates the drawer's slide when the flag changes.
void ChatDrawerModel::closeDrawer() {
    if (m_stores.app)
        m_stores.app->setDrawerOpen(false);
}

// The caller owns the returned model. Its callback may run after the stores are gone, hence the
// guarded pointers, and it loads the day viewed at that moment, not the one viewed when the model
// was made.
std::unique_ptr<GenderSelectModel> ChatDrawerModel::makeGenderSelectModel() const {
    QPointer<DayStateStore> dayState = m_stores.dayState;
    QPointer<AppStore> app = m_stores.app;
    return std::make_unique<GenderSelectModel>(
        m_stores.dayState, m_stores.dayState ? m_stores.dayState->api() : nullptr, [dayState, app] {
            if (dayState && app)
                dayState->load(app->currentDate());
        });
}
