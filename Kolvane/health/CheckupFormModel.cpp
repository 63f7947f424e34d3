/*
 * Runs a checkup form that saves itself. An edit goes into m_values and restarts a single delay;
 * when it ends, saveAll() starts run(), which sends the weight first and then either the check-ins
 * or the sleep hours. Only one run works at a time, and a save asked for meanwhile makes it go
 * round again. Changes of the day come in through onDayChanged() and seedFromDay(), which fill
 * empty inputs only. After release() the form deletes itself once the delay, the run, the catch-up
 * action and the training savers are all idle.
 */
#include "health/CheckupFormModel.h"

#include "day/DayKey.h"
#include "day/DayStateStore.h"
#include "day/TrainingEndpoints.h"
#include "health/CheckupFieldConfigModel.h"
#include "health/CheckupTrainingLinkedRowModel.h"
#include "health/CheckupTrainingSectionModel.h"
#include "health/TrainingLinkPickerModel.h"
#include "net/APIClient.h"
#include "net/CheckupEndpoints.h"
#include "net/LoggingEndpoints.h"
#include "platform/Clock.h"
#include "platform/ErrorDescription.h"
#include "platform/Haptics.h"

#include <QLoggingCategory>
#include <qcoro/qcorosignal.h>

#include <charconv>
#include <cmath>
#include <stdexcept>

namespace {
Q_LOGGING_CATEGORY(lcCheckup, "com.kolvane.app.CheckupFormSheet")

const QString weightKey = QStringLiteral("weight");
const QString sleepKey = QStringLiteral("sleep");

// A log route answered with an error code in its envelope.
class EnvelopeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// `both` has no name of its own here and comes out as "morning", so callers test for it before
// they compare names.
QString slotName(DayCheckupSlot slot) {
    return slot == DayCheckupSlot::evening ? QStringLiteral("evening") : QStringLiteral("morning");
}

// Exact and case-sensitive, unlike DayCheckupField::resolvedSlot's callers
// may wish: "Evening" is the morning.
DayCheckupSlot slotOf(const DayCheckupField& field) {
    const QString slot = field.slot.value_or(QString());
    if (slot == QLatin1String("evening"))
        return DayCheckupSlot::evening;
    if (slot == QLatin1String("both"))
        return DayCheckupSlot::both;
    return DayCheckupSlot::morning;
}

// The tolerance absorbs what formatting as text loses: 81.20041 is seeded as "81.2004" and still
// matches, while 81.2 and 81.3 do not.
bool sameWeight(double a, double b) {
    return std::abs(a - b) < 0.001;
}

} // namespace

CheckupFormModel::CheckupFormModel(APIClient* api, const Clock* clock, DelayScheduler* scheduler,
                                   DayStateStore* dayState, QString date,
                                   std::optional<QString> slotKey, std::function<void()> onSaved,
                                   QObject* parent)
    : QObject(parent)
    , m_api(api)
    , m_clock(clock)
    , m_scheduler(scheduler)
    , m_dayState(dayState)
    , m_date(std::move(date))
    , m_slotKey(std::move(slotKey))
    , m_onSaved(std::move(onSaved)) {
    Q_ASSERT(m_clock);
    // A scheduler passed in must outlive the form, since the destructor may still cancel a ticket
    // through it.
    if (!m_scheduler) {
        m_ownScheduler = std::make_unique<TimerScheduler>();
        m_scheduler = m_ownScheduler.get();
    }
    if (m_dayState) {
        connect(m_dayState, &DayStateStore::stateChanged, this, &CheckupFormModel::onDayChanged);
        // `onSaved` reloads the store's day through the store's owner, which
        // goes with it (sign-out): a save that ends later reports to nobody.
        connect(m_dayState, &QObject::destroyed, this, [this] { m_onSaved = nullptr; });
    }
}

CheckupFormModel::~CheckupFormModel() {
    // The scheduled callback captures `this` and must not fire after the form is gone.
    cancelWaiting();
}

// Describes the weight input in code, because rows() leaves the weight out and showsWeight() can
// be true for a day that defines no such field.
DayCheckupField CheckupFormModel::weightField() {
    DayCheckupField field;
    field.key = weightKey;
    field.label = tr("Weight");
    field.inputKind = DayCheckupInputKind::number;
    field.unit = QStringLiteral("kg");
    return field;
}

// Without a slot key the list passes unchanged. For "evening", fields marked evening or both
// remain, and a field with no slot drops out because it counts as morning.
QList<DayCheckupField> CheckupFormModel::visibleFields(const QList<DayCheckupField>& fields,
                                                       const std::optional<QString>& slotKey) {
    if (!slotKey)
        return fields;
    QList<DayCheckupField> shown;
    for (const DayCheckupField& field : fields) {
        const DayCheckupSlot slot = slotOf(field);
        if (slot == DayCheckupSlot::both || slotName(slot) == *slotKey)
            shown.append(field);
    }
    return shown;
}

// Accepts a comma or a point as the decimal sign, whatever the locale, and must consume the whole
// text: " 7,5 " gives 7.5, while "7.5h" and "1,234.5" give no value.
std::optional<double> CheckupFormModel::parseNumber(const QString& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    const auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    while (begin < end && blank(text.at(begin)))
        ++begin;
    while (end > begin && blank(text.at(end - 1)))
        --end;
    QString trimmed = text.mid(begin, end - begin);
    trimmed.replace(u',', u'.');
    if (trimmed.isEmpty())
        return std::nullopt;
    const QByteArray bytes = trimmed.toUtf8();
    double number = 0;
    const auto [rest, error] = std::from_chars(bytes.constData(), bytes.constData() + bytes.size(),
                                               number, std::chars_format::general);
    // Rejects three things: text that is no number or is out of range, leftover characters, and
    // "inf" or "nan", which from_chars accepts.
    if (error != std::errc() || rest != bytes.constData() + bytes.size() || !std::isfinite(number))
        return std::nullopt;
    return number;
}

// A timestamp with Z or an offset names an instant, so DayKey decides its day, which can differ
// from the date written in the text. One without either, or one Qt cannot parse, is matched by its
// leading date text.
bool CheckupFormModel::loggedOnDay(const QString& loggedAt, const QString& dayKey) {
    const QDateTime moment = QDateTime::fromString(loggedAt, Qt::ISODateWithMs);
    if (moment.isValid() && moment.timeSpec() != Qt::LocalTime)
        return DayKey::fromInstant(moment) == dayKey;
    return loggedAt.startsWith(dayKey);
}

// The static empty value lets this return a reference even with no state loaded. Callers must not
// keep the reference across a change of the store's state.
const std::optional<DayCheckupFieldDefs>& CheckupFormModel::defs() const {
    static const std::optional<DayCheckupFieldDefs> none;
    if (!m_dayState || !m_dayState->state())
        return none;
    return m_dayState->state()->checkupFieldDefs;
}

bool CheckupFormModel::available() const {
    return defs().has_value();
}

bool CheckupFormModel::fromSheet() const {
    return defs() && defs()->source == DayCheckupFieldSource::sheet;
}

QList<DayCheckupField> CheckupFormModel::rows() const {
    if (!defs())
        return {};
    QList<DayCheckupField> fields;
    for (const DayCheckupField& field : visibleFields(defs()->fields, m_slotKey)) {
        if (field.key != weightKey)
            fields.append(field);
    }
    return fields;
}

// A weight the day does not define counts as a morning field: shown for "morning", hidden for
// "evening".
bool CheckupFormModel::showsWeight() const {
    if (!m_slotKey)
        return true;
    DayCheckupSlot slot = DayCheckupSlot::morning;
    if (defs()) {
        for (const DayCheckupField& field : defs()->fields) {
            if (field.key == weightKey) {
                slot = slotOf(field);
                break;
            }
        }
    }
    return slot == DayCheckupSlot::both || slotName(slot) == *m_slotKey;
}

QSet<QString> CheckupFormModel::linkedFieldKeys() const {
    QSet<QString> keys;
    if (defs()) {
        for (const DayCheckupField& field : defs()->fields) {
            if (field.trainingLink)
                keys.insert(field.key);
        }
    }
    return keys;
}

bool CheckupFormModel::showsTrainingSection() const {
    return !m_slotKey || *m_slotKey == QLatin1String("evening");
}

// When the fields do not come from the spreadsheet, saveOnce() sends only weight and sleep, so an
// energy value would have no route to the backend.
bool CheckupFormModel::isDisabled(const DayCheckupField& field) const {
    return !fromSheet() && field.key == QLatin1String("energy");
}

QList<DayTrainingEntry> CheckupFormModel::training() const {
    if (!m_dayState || !m_dayState->state() || !m_dayState->state()->training)
        return {};
    return *m_dayState->state()->training;
}

// A logged value wins and gets its unit, so "7" with "h" reads "7 h"; an empty one counts as not
// logged. Otherwise a linked field lists the types of the day's matching training.
std::optional<QString> CheckupFormModel::loggedSummary(const DayCheckupField& field) const {
    if (m_dayState && m_dayState->state() && m_dayState->state()->checkupToday) {
        for (const DayCheckupValue& logged : m_dayState->state()->checkupToday->values) {
            if (logged.key == field.key && !logged.value.isEmpty()) {
                const QString unit = field.unit.value_or(QString());
                return unit.isEmpty() ? logged.value : logged.value + u' ' + unit;
            }
        }
    }
    if (!field.trainingLink)
        return std::nullopt;
    QStringList names;
    for (const DayTrainingEntry& entry :
         linkedTrainingEntries(field.trainingLink->typeNames, field.trainingLink->category))
        names.append(entry.type);
    if (names.isEmpty())
        return std::nullopt;
    return names.join(QStringLiteral(", "));
}

// A type name or the category is enough, both compared without regard to case, and an entry that
// matches both ways is added once. A link with no names and no category finds nothing.
QList<DayTrainingEntry>
CheckupFormModel::linkedTrainingEntries(const QStringList& typeNames,
                                        const std::optional<QString>& category) const {
    QList<DayTrainingEntry> found;
    for (const DayTrainingEntry& entry : training()) {
        const bool byName =
            std::any_of(typeNames.cbegin(), typeNames.cend(), [&](const QString& n) {
                return n.compare(entry.type, Qt::CaseInsensitive) == 0;
            });
        const bool byCategory = category && entry.category &&
                                category->compare(*entry.category, Qt::CaseInsensitive) == 0;
        if (byName || byCategory)
            found.append(entry);
    }
    return found;
}

// Empty text for a key that has no value yet is no change, so setting up a blank input does not
// start the autosave.
void CheckupFormModel::setValue(const QString& key, const QString& text) {
    if (m_values.value(key) == text && (m_values.contains(key) || text.isEmpty()))
        return;
    m_values.insert(key, text);
    emit valuesChanged();
    scheduleAutosave();
}

// Values seeded from the day count as filled in; the weight placeholder does not, as it is kept
// outside m_values.
bool CheckupFormModel::hasAnyValue() const {
    return std::any_of(m_values.cbegin(), m_values.cend(),
                       [](const QString& text) { return !text.trimmed().isEmpty(); });
}

// Copies what the day already holds into the form. It writes to m_values directly instead of
// through setValue(), so seeding does not start an autosave. A state dated for another day is
// ignored; one without a date is accepted.
void CheckupFormModel::seedFromDay() {
    if (!m_dayState || !m_dayState->state())
        return;
    const DayState& day = *m_dayState->state();
    if (day.date && *day.date != m_date)
        return;
    bool changed = false;
    if (day.checkupToday) {
        const QSet<QString> linked = linkedFieldKeys();
        for (const DayCheckupValue& logged : day.checkupToday->values) {
            // The weight has its own rules below, and saveCheckins() does not send linked fields,
            // so neither is copied here.
            if (logged.key == weightKey || m_seededKeys.contains(logged.key) ||
                linked.contains(logged.key))
                continue;
            if (m_values.value(logged.key).isEmpty() && !logged.value.isEmpty()) {
                m_values.insert(logged.key, logged.value);
                changed = true;
            }
            // Marked even if the user's own text was kept, so an input cleared later is not filled
            // again by the next change of the day.
            m_seededKeys.insert(logged.key);
        }
    }
    if (!m_seededWeight && day.latestWeight) {
        const double kg = day.latestWeight->weightKg;
        // %g keeps six significant digits and drops trailing zeros: 80.0 becomes "80" and 81.25
        // stays "81.25".
        const QString text = QString::asprintf("%g", kg);
        if (loggedOnDay(day.latestWeight->loggedAt, m_date)) {
            if (m_values.value(weightKey).isEmpty()) {
                m_values.insert(weightKey, text);
                changed = true;
            }
            // The backend holds this weigh-in already: sending it back would
            // log it twice.
            m_acceptedWeight = kg;
        } else {
            // A weigh-in from another day is only a hint in the empty input. It stays out of
            // m_values, so saveWeight() does not send it.
            m_weightPlaceholder = text;
            changed = true;
        }
        m_seededWeight = true;
    }
    if (changed)
        emit valuesChanged();
}

// Takes the weight as already logged and replaces whatever the input holds. Marking the weight as
// seeded keeps a later seedFromDay() away from it, and onSaved is called here because this path
// starts no run() that would report it.
void CheckupFormModel::applyScaleWeight(double kg) {
    m_values.insert(weightKey, QString::asprintf("%.2f", kg));
    m_weightPlaceholder.reset();
    m_scaleFilledKg = kg;
    m_acceptedWeight = kg;
    m_seededWeight = true;
    emit valuesChanged();
    if (m_onSaved)
        m_onSaved();
}

void CheckupFormModel::onDayChanged() {
    const DayState* day = m_dayState->state() ? &*m_dayState->state() : nullptr;
    std::optional<DayCheckupToday> today = day ? day->checkupToday : std::nullopt;
    std::optional<DayWeightSample> weight = day ? day->latestWeight : std::nullopt;
    // Seeds again only when the logged values or the latest weight differ from those last seen;
    // dayChanged() goes out regardless, since other parts of the day, such as the training, may
    // have changed.
    if (m_appeared && (today != m_seenToday || weight != m_seenWeight)) {
        m_seenToday = std::move(today);
        m_seenWeight = std::move(weight);
        seedFromDay();
    }
    emit dayChanged();
}

void CheckupFormModel::appear() {
    if (m_appeared)
        return;
    m_appeared = true;
    if (m_dayState && m_dayState->state()) {
        m_seenToday = m_dayState->state()->checkupToday;
        m_seenWeight = m_dayState->state()->latestWeight;
    }
    seedFromDay();
    loadTrainingTypesIfNeeded();
}

void CheckupFormModel::setState(AutosaveState state) {
    if (m_state == state)
        return;
    m_state = state;
    emit autosaveStateChanged();
}

void CheckupFormModel::cancelWaiting() {
    if (m_ticket != 0)
        m_scheduler->cancel(m_ticket);
    m_ticket = 0;
}

// Every edit replaces the pending delay, so a burst of typing ends in one save after the last key.
// The state already reads as saving before anything is sent.
void CheckupFormModel::scheduleAutosave() {
    cancelWaiting();
    setState(AutosaveState::saving);
    m_ticket = m_scheduler->schedule(autosaveDelayMs, [this] {
        // The ticket has fired; left non-zero, it would make isIdle() false and keep a released
        // form alive.
        m_ticket = 0;
        saveAll();
    });
}

// During a run this only sets m_again, so several calls add one more round, not one each. With no
// field definitions there is nothing to send, and clearing m_lastFailed keeps runCatchUpAction()
// from acting on an older failure.
void CheckupFormModel::saveAll() {
    if (!available()) {
        m_lastFailed = false;
        return;
    }
    if (m_running) {
        m_again = true;
        return;
    }
    run();
}

OwnedTask CheckupFormModel::run() {
    m_running = true;
    do {
        // Cleared before the round reads m_values, so a save asked for while the requests are out
        // is noticed by the loop condition.
        m_again = false;
        const Outcome outcome = co_await saveOnce();
        m_lastFailed = outcome == Outcome::failed;
        if (outcome == Outcome::nothing) {
            setState(AutosaveState::idle);
        } else if (outcome == Outcome::sent) {
            if (m_onSaved)
                m_onSaved();
            setState(AutosaveState::saved);
        } else {
            setState(AutosaveState::failed);
        }
    } while (m_again && available());
    // Must precede the signal and the idle check: a waiting runCatchUpAction() continues on
    // saveFinished(), and releaseIfIdle() would still see a run in progress.
    m_running = false;
    emit saveFinished();
    releaseIfIdle();
}

// A failed weight ends the round before the rest is sent. If the weight succeeds and the rest
// fails, the round counts as failed, but m_acceptedWeight keeps the retry from logging the same
// weight twice.
OwnedTaskOf<CheckupFormModel::Outcome> CheckupFormModel::saveOnce() {
    if (!defs())
        co_return Outcome::nothing;
    // A copy, because defs() refers into the store's state, which may be replaced while the
    // requests are awaited.
    const QList<DayCheckupField> fields = defs()->fields;
    bool weightSent = false;
    try {
        weightSent = co_await saveWeight();
    } catch (const std::exception& error) {
        qCInfo(lcCheckup) << "Saving the weight failed:" << describe(error);
        co_return Outcome::failed;
    }
    bool restSent = false;
    try {
        // Two statements: GCC 12 mishandles co_await inside a conditional.
        if (fromSheet())
            restSent = co_await saveCheckins(fields);
        else
            restSent = co_await saveSleep(fields);
    } catch (const std::exception& error) {
        qCInfo(lcCheckup) << "Saving the checkup failed:" << describe(error);
        co_return Outcome::failed;
    }
    co_return weightSent || restSent ? Outcome::sent : Outcome::nothing;
}

std::optional<QString> CheckupFormModel::weightLoggedAt() const {
    return LogWeightBody::loggedAtForDay(m_date, m_clock->now());
}

OwnedTaskOf<bool> CheckupFormModel::saveWeight() {
    const auto kg = parseNumber(m_values.value(weightKey));
    if (!kg)
        co_return false;
    if (m_scaleFilledKg && sameWeight(*m_scaleFilledKg, *kg))
        co_return false;
    // Once 81.2 is accepted, a save caused by another field sends no new weigh-in, while a change
    // to 81.4 does.
    if (m_acceptedWeight && sameWeight(*m_acceptedWeight, *kg))
        co_return false;
    LogWeightBody body;
    body.weightKg = *kg;
    body.loggedAt = weightLoggedAt();
    const auto envelope = co_await m_api->request(Endpoints::logWeight(body));
    if (envelope.error)
        throw EnvelopeError("weight");
    // Set only after a good reply, so a weight that failed is tried again. It records the number
    // sent, even if the input has changed since.
    m_acceptedWeight = *kg;
    co_return true;
}

// Goes through the day's whole field list, not just the slot on screen. seedFromDay() does not
// filter by slot either, so a hidden field goes out with the value it was seeded with.
OwnedTaskOf<bool> CheckupFormModel::saveCheckins(QList<DayCheckupField> fields) {
    // Points into the store's state and is used only before the co_await below, during which that
    // state may be replaced.
    const DayCheckupToday* today = nullptr;
    if (m_dayState && m_dayState->state() && m_dayState->state()->date == m_date &&
        m_dayState->state()->checkupToday)
        today = &*m_dayState->state()->checkupToday;
    LogCheckupBody body;
    body.localDate = m_date;
    for (const DayCheckupField& field : fields) {
        if (field.key == weightKey || field.trainingLink)
            continue;
        const QString text = m_values.value(field.key).trimmed();
        if (!text.isEmpty()) {
            body.checkins.append({field.key, text});
            continue;
        }
        const bool logged =
            today && std::any_of(today->values.cbegin(), today->values.cend(),
                                 [&](const DayCheckupValue& v) {
                                     return v.key == field.key && !v.value.isEmpty();
                                 });
        // An empty input over a logged value means it was cleared: a logged "4" is answered with
        // an empty check-in. A field that was never filled in is left out.
        if (logged)
            body.checkins.append({field.key, QString()});
    }
    if (body.checkins.isEmpty())
        co_return false;
    const auto envelope = co_await m_api->request(Endpoints::logCheckup(body));
    if (envelope.error)
        throw EnvelopeError("checkup");
    co_return true;
}

// Of fields that do not come from the spreadsheet, only sleep is sent here, and only if it parses:
// "7,5" goes out as 7.5. There is no comparison with the last value sent, so each round sends it
// again.
OwnedTaskOf<bool> CheckupFormModel::saveSleep(QList<DayCheckupField> fields) {
    const bool hasSleep = std::any_of(fields.cbegin(), fields.cend(),
                                      [](const DayCheckupField& f) { return f.key == sleepKey; });
    if (!hasSleep)
        co_return false;
    const auto hours = parseNumber(m_values.value(sleepKey));
    if (!hours)
        co_return false;
    // Named, not a temporary inside the co_await: GCC 12 destroys such
    // temporaries twice.
    const LogDailyMetricsBody body{*hours, m_date};
    const auto envelope = co_await m_api->request(Endpoints::logDailyMetrics(body));
    if (envelope.error)
        throw EnvelopeError("sleep");
    co_return true;
}

// An empty form is skipped through onSkip, whose failure is only logged. Otherwise the pending
// delay is cut short, the form is saved at once, and onComplete runs unless that save failed. A
// second call while one is busy does nothing.
OwnedTask CheckupFormModel::runCatchUpAction(std::function<QCoro::Task<>()> onSkip,
                                             std::function<void()> onComplete) {
    if (m_catchUpBusy)
        co_return;
    m_catchUpBusy = true;
    emit catchUpBusyChanged();
    if (!hasAnyValue()) {
        if (onSkip) {
            try {
                co_await onSkip();
            } catch (const std::exception& error) {
                qCWarning(lcCheckup) << "Skipping the checkup failed:" << describe(error);
            }
        }
    } else {
        cancelWaiting();
        saveAll();
        // saveAll() may have started no run, or the run may be over already; waiting for
        // saveFinished() would then never end.
        if (m_running)
            co_await qCoro(this, &CheckupFormModel::saveFinished);
        // A failed save leaves "Not saved" and Retry on the form instead of
        // moving on as if the day were settled.
        if (!m_lastFailed && onComplete)
            onComplete();
    }
    m_catchUpBusy = false;
    emit catchUpBusyChanged();
    // If release() came in the meantime, the busy flag kept the form alive for this coroutine, so
    // the check has to be repeated now that it is cleared.
    releaseIfIdle();
}

OwnedTask CheckupFormModel::loadTrainingTypesIfNeeded() {
    if (!fromSheet() || !m_trainingTypes.isEmpty())
        co_return;
    try {
        const auto envelope = co_await m_api->request(Endpoints::listTrainingTypes());
        if (envelope.error)
            co_return;
        m_trainingTypes = envelope.value ? envelope.value->types : QList<TrainingTypeItem>();
    } catch (const std::exception& error) {
        qCInfo(lcCheckup) << "Listing training types failed:" << describe(error);
    }
}

OwnedTask CheckupFormModel::saveTrainingLink(QString fieldKey, QStringList typeIds,
                                             std::optional<QString> category) {
    try {
        const CheckupFieldTrainingLinkBody body{std::move(fieldKey), std::move(typeIds),
                                                std::move(category)};
        co_await m_api->request(Endpoints::checkupFieldTrainingLink(body));
    } catch (const std::exception& error) {
        qCInfo(lcCheckup) << "Linking the field failed:" << describe(error);
        co_return;
    }
    Haptics::impact(HapticImpactStyle::light);
    // The rows take their links from the store's definitions, so the new link shows only once the
    // day is loaded again.
    reloadDay();
}

// Searches rows() only, so the weight's key or a field of another slot gives null. The picker gets
// the catalogue as loaded so far, which may be empty.
std::unique_ptr<TrainingLinkPickerModel>
CheckupFormModel::makeLinkPicker(const QString& fieldKey) const {
    std::optional<DayCheckupField> field;
    for (const DayCheckupField& candidate : rows()) {
        if (candidate.key == fieldKey)
            field = candidate;
    }
    if (!field)
        return nullptr;
    TrainingLinkPickerModel::Inputs inputs;
    inputs.types = m_trainingTypes;
    if (field->trainingLinkSuggestion)
        inputs.suggestion = TrainingLinkPickerModel::Suggestion{
            field->trainingLinkSuggestion->typeIds, field->trainingLinkSuggestion->category};
    return std::make_unique<TrainingLinkPickerModel>(inputs);
}

CheckupFieldConfigModel* CheckupFormModel::makeFieldConfig(std::function<void()> dismiss,
                                                           QObject* parent) {
    // onSaved stays empty because the editor reloads the shared store's day itself.
    return new CheckupFieldConfigModel(m_api, m_clock, m_dayState, {}, std::move(dismiss), parent);
}

// Lists the work that must end before a released form may go. Any new kind of pending save has to
// be added here, or the form could be deleted before it finishes.
bool CheckupFormModel::isIdle() const {
    const bool rowsIdle =
        std::all_of(m_linkedRows.cbegin(), m_linkedRows.cend(),
                    [](CheckupTrainingLinkedRowModel* row) { return row->saver().isIdle(); });
    return !m_running && m_ticket == 0 && !m_catchUpBusy && rowsIdle &&
           (!m_trainingSection || m_trainingSection->saver().isIdle());
}

CheckupTrainingSectionModel* CheckupFormModel::trainingSection() {
    if (!m_trainingSection) {
        m_trainingSection = new CheckupTrainingSectionModel(
            m_api, m_clock, m_scheduler, m_date, [this] { return training(); },
            [this] { reloadDay(); }, this);
        // The section's save can be the last thing holding a released form, so its end has to
        // trigger the check again.
        connect(&m_trainingSection->saver(), &TrainingSelectionSaver::becameIdle, this,
                &CheckupFormModel::releaseIfIdle);
    }
    return m_trainingSection;
}

CheckupTrainingLinkedRowModel* CheckupFormModel::linkedRow(const QString& key) {
    if (CheckupTrainingLinkedRowModel* row = m_linkedRows.value(key))
        return row;
    // A callback instead of a snapshot: label, link and logged value are looked up on each call
    // and follow changes of the day. If the field is gone or no longer linked, it returns default
    // inputs.
    auto inputs = [this, key] {
        CheckupTrainingLinkedRowModel::Inputs inputs;
        for (const DayCheckupField& field : rows()) {
            if (field.key == key && field.trainingLink) {
                inputs.label = field.label;
                inputs.link = *field.trainingLink;
                inputs.loggedValue = loggedSummary(field);
                break;
            }
        }
        return inputs;
    };
    auto* row = new CheckupTrainingLinkedRowModel(
        m_api, m_clock, m_scheduler, m_date, std::move(inputs), [this] { return training(); },
        [this] { reloadDay(); }, this);
    connect(&row->saver(), &TrainingSelectionSaver::becameIdle, this,
            &CheckupFormModel::releaseIfIdle);
    m_linkedRows.insert(key, row);
    return row;
}

void CheckupFormModel::reloadDay() {
    if (m_dayState)
        m_dayState->load(m_date);
}

// Sends the last edits now instead of after the delay. The run it starts keeps the form alive past
// release() until the requests end.
void CheckupFormModel::close() {
    cancelWaiting();
    saveAll();
}

void CheckupFormModel::release() {
    m_released = true;
    // The sheet is gone: the day's changes no longer matter, but the store's
    // end still does (see the constructor).
    if (m_dayState)
        disconnect(m_dayState, &DayStateStore::stateChanged, this, nullptr);
    releaseIfIdle();
}

// Reached from inside run(), runCatchUpAction() and the savers' signals, whose code is still
// executing on this object, hence deleteLater() and not delete.
void CheckupFormModel::releaseIfIdle() {
    if (m_released && isIdle())
        deleteLater();
}
