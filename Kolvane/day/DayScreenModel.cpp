/*
 * Turns the host's viewed day and the store's state into what the day screen shows, and runs the
 * actions of the screen and its cards. Changes come in through the signals connected in the
 * constructor and go out as changed(); fields() then works out a fresh snapshot on each call. Many
 * actions end in openChat, which prepares the chat before opening it. An amount edit runs from
 * entryTapped through makeAmountEdit to saveAmount or removeEntry, which reload the day. The reply
 * banner lives as long as its scheduler ticket, so code that ends it early must cancel the ticket
 * too.
 */
#include "day/DayScreenModel.h"

#include "day/AmountEditModel.h"
#include "day/DayKey.h"
#include "day/DayStateStore.h"
#include "day/DayStructureProposal.h"
#include "day/DayStructureSetupDismissals.h"
#include "day/DismissedDays.h"
#include "day/MealEntryEndpoints.h"
#include "day/MorningForkModel.h"
#include "net/APIClient.h"
#include "net/APIError.h"
#include "platform/Clock.h"
#include "platform/DateText.h"
#include "platform/Haptics.h"
#include "platform/UserDefaults.h"

DayScreenModel::DayScreenModel(DayScreenHost* host, DayStateStore* dayState, APIClient* api,
                               UserDefaults* defaults, const Clock* clock,
                               DelayScheduler* scheduler, QObject* parent)
    : QObject(parent)
    , m_host(host)
    , m_dayState(dayState)
    , m_api(api)
    , m_defaults(defaults)
    , m_clock(clock)
    , m_scheduler(scheduler) {
    // The viewed day gets a slot of its own because the dismissal flags belong to one day and must
    // be reloaded before changed() goes out. The sources wired straight to changed() need no such
    // step.
    connect(host, &DayScreenHost::viewedDateChanged, this, &DayScreenModel::viewedDateChanged);
    connect(host, &DayScreenHost::chatUnreadChanged, this, &DayScreenModel::changed);
    connect(host, &DayScreenHost::pendingOffDayCompletionChanged, this,
            &DayScreenModel::pendingChanged);
    connect(dayState, &DayStateStore::stateChanged, this, &DayScreenModel::changed);
    connect(dayState, &DayStateStore::loadedDateChanged, this, &DayScreenModel::changed);
    // The connections report only later changes, so the flags for the day already in view are
    // loaded here.
    reloadDismissals();
}

const std::optional<DayState>& DayScreenModel::state() const {
    // Static, so that the returned reference stays valid when there is no store to refer to.
    static const std::optional<DayState> none;
    return m_dayState ? m_dayState->state() : none;
}

DayScreenModel::~DayScreenModel() {
    // The scheduled callback captures this, so it must not fire after the model is gone.
    if (m_bannerTicket)
        m_scheduler->cancel(*m_bannerTicket);
}

QDateTime DayScreenModel::now() const {
    // Local time, because the hour taken from it picks the meal period and it decides which day
    // counts as today.
    return m_clock->now().toLocalTime();
}

// The checks stand in order of precedence and the first match wins. Take today without slots, the
// set-up dismissed and the plan gap open: the result is morningFork. Once the fork is dismissed
// too, the same input runs on to the last line and gives checklist, because the gap is still open.
DayScreenModel::MainCard DayScreenModel::mainCard(const MainCardInput& input) {
    if (!input.ready)
        return MainCard::none;
    if (input.hasSlots)
        return MainCard::slotQueue;
    switch (input.relation) {
    case RelativeDay::yesterday:
    case RelativeDay::past:
        // A past day without entries leaves the switch and gets the checklist, or no card if it
        // has no gaps.
        if (input.hasPlanEntries)
            return MainCard::pastHistory;
        break;
    case RelativeDay::today:
        // Comes before the fork, so the fork has to wait until the set-up is dismissed or has
        // nothing to propose.
        if (!input.setupDismissed && !input.proposalEmpty)
            return MainCard::daySetup;
        if (input.gaps.contains(DayGap::plan) && !input.forkDismissed)
            return MainCard::morningFork;
        break;
    case RelativeDay::tomorrow:
    case RelativeDay::future:
        break;
    }
    return input.gaps.isEmpty() ? MainCard::none : MainCard::checklist;
}

// Works on whole hours with both bounds included: 10:59 still gives 0 and 11:00 gives 1. The hours
// 23 and 0 to 4 match no range and give 4.
int DayScreenModel::mealPeriod(int hour) {
    if (hour >= 5 && hour <= 10)
        return 0;
    if (hour >= 11 && hour <= 14)
        return 1;
    if (hour >= 15 && hour <= 20)
        return 2;
    if (hour >= 21 && hour <= 22)
        return 3;
    return 4;
}

// The hour counts only for today. Dinner is planned from 15 to 20 h and logged from 21 h, so
// periods 2 and 3 differ here although planPrompt treats them alike.
QString DayScreenModel::promptHint(RelativeDay relation, int hour) {
    switch (relation) {
    case RelativeDay::today:
        switch (mealPeriod(hour)) {
        case 0:
            return tr("Log my breakfast");
        case 1:
            return tr("Log my lunch");
        case 2:
            return tr("Plan my dinner");
        case 3:
            return tr("Log my dinner");
        default:
            return tr("Log today's meals");
        }
    case RelativeDay::tomorrow:
    case RelativeDay::future:
        return tr("Plan your meals");
    case RelativeDay::yesterday:
    case RelativeDay::past:
        break;
    }
    return tr("Log your meals");
}

// Past days have no prompt, and that empty result is what makes planFromBar and planMyDay do
// nothing there.
std::optional<QString> DayScreenModel::planPrompt(RelativeDay relation, int hour) {
    switch (relation) {
    case RelativeDay::today:
        switch (mealPeriod(hour)) {
        case 1:
            return tr("Plan my lunch to hit my remaining macros");
        case 2:
        case 3:
            return tr("Plan my dinner to hit my remaining macros");
        // Breakfast time and night both land here and plan the whole day.
        default:
            return tr("Plan my whole day to hit my macros");
        }
    case RelativeDay::tomorrow:
    case RelativeDay::future:
        return tr("Plan my whole day to hit my macros");
    case RelativeDay::yesterday:
    case RelativeDay::past:
        break;
    }
    return std::nullopt;
}

QString DayScreenModel::bannerText(const QString& date, const QDateTime& now) {
    QString phrase;
    switch (RelativeDayFormat::classify(date, now)) {
    case RelativeDay::today:
        phrase = tr("today");
        break;
    case RelativeDay::yesterday:
        phrase = tr("yesterday");
        break;
    case RelativeDay::tomorrow:
        phrase = tr("tomorrow");
        break;
    case RelativeDay::past:
    case RelativeDay::future:
        // A key that cannot be parsed as a date is shown as it stands, so the banner still names a
        // day.
        if (const auto day = DayKey::toDate(date))
            phrase = DateText::format(*day, DateText::Style::weekdayDayMonth);
        else
            phrase = date;
        break;
    }
    return tr("Reply ready on %1").arg(phrase);
}

QSet<QString> DayScreenModel::recentDays(const UserDefaults& defaults, const QString& key,
                                         const QDateTime& now) {
    return DismissedDays::recent(defaults, key, now);
}

DayScreenModel::Fields DayScreenModel::fields() const {
    Fields fields;
    // One clock reading serves the whole snapshot, so the relation, the hour and the banner text
    // cannot fall on different sides of midnight.
    const QDateTime now = this->now();
    const QString viewed = m_host->viewedDate();
    const std::optional<DayState>& state = m_dayState->state();
    const std::optional<QString>& loaded = m_dayState->loadedDate();
    // After a change of day the store may still hold the previous one. Until the dates match, the
    // slots, gaps and main card keep their empty defaults.
    fields.ready = state && loaded && *loaded == viewed;
    fields.relation = RelativeDayFormat::classify(viewed, now);
    const bool today = fields.relation == RelativeDay::today;
    if (state) {
        fields.targetSuggestion = state->pendingTargetSuggestion.has_value();
        // Stands outside the ready block and so checks the loaded day itself. A missing daySettled
        // counts as not settled: today with two catch-up slots and no such flag shows the banner
        // with a count of 2.
        fields.catchUpBanner = state->catchUpSlots && !state->catchUpSlots->isEmpty() &&
                               !state->daySettled.value_or(false) && loaded && *loaded == viewed &&
                               today;
        if (fields.catchUpBanner)
            fields.catchUpCount = int(state->catchUpSlots->size());
    }
    if (fields.ready) {
        fields.slotList = state->slots_.value_or(QList<DaySlotInstance>());
        fields.gaps = DayGaps::openGaps(*state, fields.relation);
        MainCardInput input;
        input.ready = true;
        input.relation = fields.relation;
        input.hasSlots = !fields.slotList.isEmpty();
        input.hasPlanEntries = state->plan && !state->plan->entries.isEmpty();
        input.setupDismissed = m_setupDismissed;
        input.proposalEmpty = DayStructureProposal::propose(*state).isEmpty();
        input.forkDismissed = m_forkDismissed;
        input.gaps = fields.gaps;
        fields.mainCard = mainCard(input);
        fields.isFutureDay =
            fields.relation == RelativeDay::tomorrow || fields.relation == RelativeDay::future;
        // Needs a settled day while the catch-up banner needs an unsettled one, so the two are not
        // shown together.
        fields.repeatCard = state->daySettled.value_or(false) && fields.slotList.isEmpty() && today;
    }
    // The texts below depend on the date and the clock, not on the store, so the input bar has
    // them while the day is still loading.
    const int hour = now.time().hour();
    fields.promptHint = promptHint(fields.relation, hour);
    fields.planPrompt = planPrompt(fields.relation, hour);
    fields.unread = m_host->chatUnread();
    fields.bannerDate = m_bannerDate;
    if (m_bannerDate)
        fields.bannerText = bannerText(*m_bannerDate, now);
    return fields;
}

void DayScreenModel::viewedDateChanged() {
    reloadDismissals();
    emit changed();
}

void DayScreenModel::reloadDismissals() {
    const QString viewed = m_host->viewedDate();
    m_forkDismissed = MorningForkModel::loadDismissedDays(*m_defaults, now()).contains(viewed);
    m_setupDismissed = DayStructureSetupDismissals::load(*m_defaults, now()).contains(viewed);
}

void DayScreenModel::pendingChanged() {
    const std::optional<QString> value = m_host->pendingOffDayCompletion();
    m_bannerDate = value;
    // The old ticket goes first, so that a newer reply gets its full time: with replies at 0 and
    // 3000 ms the banner ends at 7000 ms, not at 4000.
    if (m_bannerTicket) {
        m_scheduler->cancel(*m_bannerTicket);
        m_bannerTicket.reset();
    }
    if (value) {
        m_bannerTicket = m_scheduler->schedule(bannerLifeMs, [this, value] {
            // This ticket has fired. It is dropped before the host is called, because a signal
            // from there can run pendingChanged, which would cancel it again.
            m_bannerTicket.reset();
            // A newer reply, or one cleared elsewhere, is not ours to clear.
            if (m_host->pendingOffDayCompletion() != value)
                return;
            m_host->clearPendingOffDayCompletion();
            m_bannerDate.reset();
            emit changed();
        });
    }
    emit changed();
}

void DayScreenModel::tapBanner() {
    if (!m_bannerDate)
        return;
    // Copied, because the host calls below can signal back into pendingChanged, which overwrites
    // m_bannerDate.
    const QString date = *m_bannerDate;
    if (m_bannerTicket) {
        m_scheduler->cancel(*m_bannerTicket);
        m_bannerTicket.reset();
    }
    m_host->setViewedDate(date);
    m_host->selectChatDate(date);
    m_host->clearPendingOffDayCompletion();
    m_bannerDate.reset();
    emit changed();
}

void DayScreenModel::openChat(const std::optional<QString>& seed,
                              const std::optional<DayScreenHost::ChatIntent>& intent) {
    // An absent or empty seed leaves the composer's draft as it is.
    if (seed && !seed->isEmpty())
        m_host->setComposerDraft(*seed);
    // Set on every call, so that an absent intent replaces one left by an earlier call.
    m_host->setChatIntent(intent);
    m_host->setChatUnread(false);
    Haptics::impact(HapticImpactStyle::light);
    // Comes last, so the chat opens with its draft and intent in place.
    m_host->setChatOpen(true);
}

void DayScreenModel::openChatFromBar() {
    openChat(std::nullopt);
}

void DayScreenModel::planFromBar() {
    if (const auto prompt = fields().planPrompt)
        openChat(prompt);
}

void DayScreenModel::attachImage() {
    openChat(std::nullopt);
}

void DayScreenModel::addEstimate() {
    Haptics::impact(HapticImpactStyle::light);
    m_host->openSheet(DayScreenHost::Sheet::estimate);
}

void DayScreenModel::startVoice() {
    openChat(std::nullopt, DayScreenHost::ChatIntent::voice);
}

void DayScreenModel::refresh() {
    // Loads the day viewed at the moment of the call. After an awaited request that may be another
    // day than the one the edit began on.
    m_dayState->load(m_host->viewedDate());
}

void DayScreenModel::startCheckup(const DaySlotInstance& slot) {
    const std::optional<DayState>& state = m_dayState->state();
    // Without a state or its field definitions the form is not opened, and the chat takes the
    // checkup instead.
    if (!state || !state->checkupFieldDefs) {
        openChat(tr("Fill in my checkup for today."));
        return;
    }
    Haptics::impact(HapticImpactStyle::light);
    m_host->openCheckupForm(slot.checkupSlotKey, slot.name, m_host->viewedDate());
}

void DayScreenModel::editDay() {
    m_host->openSheet(DayScreenHost::Sheet::myDay);
}

void DayScreenModel::planTomorrow() {
    const QString tomorrow = DayKey::offsetDays(1, now());
    m_host->setViewedDate(tomorrow);
    m_host->selectChatDate(tomorrow);
    // Worked out from the new date itself instead of through fields(), so it does not rest on what
    // the host reports as viewed.
    if (const auto prompt =
            planPrompt(RelativeDayFormat::classify(tomorrow, now()), now().time().hour()))
        openChat(prompt);
}

void DayScreenModel::planMyDay() {
    if (const auto prompt = fields().planPrompt)
        openChat(prompt);
}

void DayScreenModel::entryTapped(const AmountEditContext& context) {
    // The edit stays open until closeAmountEdit; makeAmountEdit and wrongFood work on this context
    // and do nothing without it.
    m_amountEdit = context;
    emit amountEditChanged();
}

void DayScreenModel::logMeal(const DaySlotInstance& slot) {
    openChat(tr("Log my %1").arg(slot.name));
}

void DayScreenModel::composerSeed(const QString& text) {
    openChat(text);
}

void DayScreenModel::gapTapped(DayGap gap, RelativeDay relation) {
    // The relation comes from the caller, the meal period from the clock: a tap at 12 h passes
    // period 1.
    openChat(DayGaps::chatPrompt(gap, relation, mealPeriod(now().time().hour())));
}

void DayScreenModel::openCatchUp() {
    // Keeps the signal for real changes; a second call is silent.
    if (m_catchUpOpen)
        return;
    m_catchUpOpen = true;
    emit catchUpOpenChanged();
}

void DayScreenModel::closeCatchUp() {
    if (!m_catchUpOpen)
        return;
    m_catchUpOpen = false;
    emit catchUpOpenChanged();
}

void DayScreenModel::addSomething(const QString& text) {
    // The trailing comma leaves the draft open for the user to go on: "Lunch" becomes "Lunch, ".
    openChat(text + QStringLiteral(", "));
}

void DayScreenModel::dismissFork() {
    // Sets only the flag in memory. The next reloadDismissals overwrites it with what the defaults
    // hold for the viewed day.
    m_forkDismissed = true;
    emit changed();
}

void DayScreenModel::dismissSetup(const QString& date) {
    // Stored as well as flagged, so that reloadDismissals finds the day again after the user has
    // viewed another one.
    if (m_defaults)
        DayStructureSetupDismissals::mark(*m_defaults, date, now());
    m_setupDismissed = true;
    emit changed();
}

void DayScreenModel::closeAmountEdit() {
    if (!m_amountEdit)
        return;
    m_amountEdit.reset();
    emit amountEditChanged();
}

void DayScreenModel::wrongFood() {
    if (!m_amountEdit)
        return;
    // Copied before closeAmountEdit clears the context that holds the name.
    const QString food = m_amountEdit->foodName;
    closeAmountEdit();
    openChat(QStringLiteral("The ") + food + QStringLiteral(" entry is wrong, I actually ate "));
}

std::unique_ptr<AmountEditModel> DayScreenModel::makeAmountEdit() {
    if (!m_amountEdit)
        return nullptr;
    // The callbacks get their own copy, so a save or removal stays with this entry even if the
    // edit is closed or another entry is tapped meanwhile.
    const AmountEditContext edited = *m_amountEdit;
    AmountEditModel::Request request;
    request.context = edited;
    // Not a coroutine itself: it only hands on the task, and saveAmount takes the context by
    // value, so nothing suspended reads the lambda's captures.
    request.onSave = [this, edited](qint64 grams) -> QCoro::Task<qint64> {
        return saveAmount(edited, grams);
    };
    request.onRemove = [this, edited]() -> QCoro::Task<> { return removeEntry(edited); };
    request.scheduler = m_scheduler;
    return AmountEditModel::forSheet(std::move(request));
}

OwnedTaskOf<qint64> DayScreenModel::saveAmount(AmountEditContext context, qint64 grams) {
    const auto envelope =
        co_await m_api->request(Endpoints::updateMealEntryAmount(context.entryId, grams));
    if (envelope.error)
        throw APIError::server(200, *envelope.error);
    // Runs before the count is looked at, so the day is also reloaded when the answer is 0 and the
    // entry has to disappear from the screen.
    refresh();
    const auto& result = envelope.value;
    if (!result)
        co_return 0;
    // The most exact answer wins: the count, then the length of the list, then the flag. A list of
    // two entries without a count gives 2, a bare ok gives 1, and an answer with none of them
    // gives 0.
    if (result->updatedCount)
        co_return *result->updatedCount;
    // An answer that leaves out the optional count still tells a saved entry
    // from a gone one by its list or its ok flag.
    if (result->updatedEntries)
        co_return qint64(result->updatedEntries->size());
    co_return result->ok.value_or(false) ? 1 : 0;
}

OwnedTask DayScreenModel::removeEntry(AmountEditContext context) {
    // The endpoint takes a list, so a single removal is a list of one id.
    QStringList ids;
    ids.append(context.entryId);
    auto endpoint = Endpoints::deleteMealEntries(ids);
    const auto envelope = co_await m_api->request(std::move(endpoint));
    // Throws before the reload, so a refused removal leaves the shown day alone.
    if (envelope.error)
        throw APIError::server(200, *envelope.error);
    refresh();
}

std::unique_ptr<TargetSuggestionCardModel>
DayScreenModel::targetSuggestionModel(const DayPendingTargetSuggestion& suggestion) {
    auto model = std::make_unique<TargetSuggestionCardModel>(m_api, suggestion);
    // The caller owns the card model and may keep it longer than this one; the guarded pointer
    // then turns the callback into a no-op.
    QPointer<DayScreenModel> self(this);
    model->setOnResolved([self] {
        if (self)
            self->refresh();
    });
    return model;
}
