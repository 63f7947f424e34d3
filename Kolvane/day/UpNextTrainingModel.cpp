/*
 * Keeps the state of one training slot's card and runs the requests the card makes. Setters and
 * tasks change the members and emit changed(), on which a view can read display() and the getters
 * again; the same signal copies the chips into the owner's Choice. carryOn() belongs before
 * seedSelection(), because whichever fills the chips first sets m_didInit and keeps the other from
 * seeding over them. Logging, saving the time and saving the focus each have their own busy flag,
 * and each settles its state and emits before it calls the owner back, since the owner may then
 * replace the card.
 */
#include "day/UpNextTrainingModel.h"

#include "day/DayEndpoints.h"
#include "day/TrainingEndpoints.h"
#include "day/TrainingLog.h"
#include "net/APIClient.h"
#include "platform/Clock.h"
#include "platform/ErrorDescription.h"
#include "platform/Haptics.h"

#include <QCoreApplication>
#include <QLoggingCategory>

namespace {

Q_LOGGING_CATEGORY(lcTrainingCard, "com.kolvane.app.UpNextTraining")

bool hasFocus(const DaySlotInstance& slot, DayTrainingBindingKind kind) {
    // False without a binding, so a caller that got true may dereference trainingBinding. The
    // binding's value and typeId are optional as well and still need their own check.
    return slot.trainingBinding && slot.trainingBinding->kind == kind;
}

// Both conditions count: a slot marked done with an empty log is handled like an open one, so it
// still gets a suggestion and a suggested chip.
bool isDoneWithLog(const UpNextTrainingModel::Inputs& inputs) {
    return inputs.slot.state == DaySlotState::done && !inputs.loggedTraining.isEmpty();
}

} // namespace

UpNextTrainingModel::UpNextTrainingModel(Inputs inputs, APIClient* api, const Clock* clock,
                                         QObject* parent)
    : QObject(parent)
    , m_inputs(std::move(inputs))
    , m_api(api)
    , m_clock(clock) {
    // Checked before now() is called, because now() dereferences the clock.
    Q_ASSERT(m_clock);
    m_editTime = now();
    // Connected in the constructor, ahead of any outside listener. Qt calls slots in the order
    // they were connected, so the owner's copy is already current when a direct listener reacts to
    // the signal.
    connect(this, &UpNextTrainingModel::changed, this, &UpNextTrainingModel::remember);
}

// The pointer is kept even when the choice is not seeded yet, so that remember() can fill it
// later. A seeded choice replaces the types, the selection and the minutes together, since the ids
// in the last two refer to the first.
void UpNextTrainingModel::carryOn(std::shared_ptr<Choice> choice) {
    m_choice = std::move(choice);
    if (m_choice && m_choice->seeded) {
        m_didInit = true;
        m_allTypes = m_choice->allTypes;
        m_selectedIds = m_choice->selectedIds;
        m_durationTexts = m_choice->durationTexts;
        emit changed();
    }
}

void UpNextTrainingModel::remember() {
    // Before seeding there is nothing worth keeping. Without the m_didInit check, a signal from
    // opening an editor early would store an empty choice marked as seeded, and the next card
    // would start with no chips.
    if (!m_choice || !m_didInit)
        return;
    *m_choice = {true, m_allTypes, m_selectedIds, m_durationTexts};
}

QDateTime UpNextTrainingModel::now() const {
    return m_clock->now().toLocalTime();
}

QString UpNextTrainingModel::saveFailureText() {
    return QStringLiteral("Could not save. Check your connection and try again.");
}

// Resolves the suggestion under the slot's focus. Without a focus it is the day's own suggestion,
// under a category it is the first ranked entry of that category, and under a type it is that type
// even when the day did not rank it.
std::optional<UpNextTrainingModel::EffectiveSuggestion>
UpNextTrainingModel::effectiveSuggestion(const DaySlotInstance& slot,
                                         const std::optional<DayTrainingSuggestion>& suggestion,
                                         const QList<TrainingTypeItem>& allTypes) {
    const auto& binding = slot.trainingBinding;
    if (!binding || binding->kind == DayTrainingBindingKind::unknown) {
        if (!suggestion)
            return std::nullopt;
        return EffectiveSuggestion{suggestion->typeId, suggestion->type, suggestion->score,
                                   suggestion->reason};
    }
    if (binding->kind == DayTrainingBindingKind::category) {
        if (!binding->value || !suggestion || !suggestion->ranked)
            return std::nullopt;
        // The first match wins, so the order of the ranked list decides between several types of
        // one category. An entry without a category is compared as an empty string.
        for (const DayTrainingSuggestionRanked& entry : *suggestion->ranked) {
            if (entry.category.value_or(QString()).compare(*binding->value, Qt::CaseInsensitive) ==
                0)
                return EffectiveSuggestion{entry.typeId, entry.type, entry.score, entry.reason};
        }
        return std::nullopt;
    }
    // A type focus.
    if (!binding->typeId)
        return std::nullopt;
    const QString& typeId = *binding->typeId;
    // Stays null when the type is not ranked; the focus still yields a suggestion then, with score
    // 0 and an empty reason.
    const DayTrainingSuggestionRanked* match = nullptr;
    if (suggestion && suggestion->ranked) {
        for (const DayTrainingSuggestionRanked& entry : *suggestion->ranked) {
            if (entry.typeId == typeId) {
                match = &entry;
                break;
            }
        }
    }
    // The name comes from the binding first, then from the ranked entry, then from the known
    // types. For a binding with typeId "t7" and no value, not ranked but known as "Rowing", the
    // result is {"t7", "Rowing", 0, ""}.
    QString name;
    if (binding->value) {
        name = *binding->value;
    } else if (match) {
        name = match->type;
    } else {
        for (const TrainingTypeItem& type : allTypes) {
            if (type.id == typeId) {
                name = type.name;
                break;
            }
        }
    }
    // A type that cannot be named is not suggested. For such a focus the answer can change once
    // the catalogue has filled allTypes.
    if (name.isEmpty())
        return std::nullopt;
    return EffectiveSuggestion{typeId, name, match ? match->score : 0,
                               match ? match->reason : QString()};
}

// A category focus without a value reads like no focus at all. A type focus takes the binding's
// own name, then the resolved suggestion's name, and falls back to a general label when neither
// exists.
QString UpNextTrainingModel::focusLabel(const DaySlotInstance& slot,
                                        const std::optional<EffectiveSuggestion>& effective) {
    const auto& binding = slot.trainingBinding;
    if (!binding || binding->kind == DayTrainingBindingKind::unknown)
        return tr("All training");
    if (binding->kind == DayTrainingBindingKind::category)
        return binding->value ? *binding->value : tr("All training");
    if (binding->value)
        return *binding->value;
    if (effective)
        return effective->name;
    return tr("One type");
}

QString UpNextTrainingModel::suggestionText(const EffectiveSuggestion& suggestion) {
    // The reason is a fixed key compared exactly. Any other key, including the empty one of an
    // unranked type focus, gets the plain sentence without an explanation.
    if (suggestion.reason == QLatin1String("most_due"))
        return suggestion.name + QStringLiteral(" was suggested, it is the most due.");
    if (suggestion.reason == QLatin1String("weekday_affinity"))
        return suggestion.name + QStringLiteral(" was suggested, you often train it today.");
    return suggestion.name + QStringLiteral(" was suggested.");
}

std::optional<QDateTime> UpNextTrainingModel::slotTimeDate(const QString& text,
                                                           const QDate& today) {
    QList<int> numbers;
    for (const QString& piece : text.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int value = piece.toInt(&ok, 10);
        if (ok)
            numbers.append(value);
    }
    // Exactly an hour and a minute are needed: "7:05" gives 7 and 5, while "18:30:00" gives three
    // numbers and is refused.
    if (numbers.size() != 2)
        return std::nullopt;
    const QTime time(numbers[0], numbers[1], 0);
    // QTime accepts hours 0 to 23 and minutes 0 to 59, so "25:00" ends here instead of becoming a
    // date.
    if (!time.isValid() || !today.isValid())
        return std::nullopt;
    return QDateTime(today, time);
}

std::optional<qint64> UpNextTrainingModel::minutesOf(const QString& text) {
    return TrainingLog::minutesOf(text);
}

TrainingSessionInput
UpNextTrainingModel::sessionInput(const TrainingTypeItem& type,
                                  const QHash<QString, QString>& durationTexts) {
    return TrainingLog::sessionInput(type, durationTexts);
}

bool UpNextTrainingModel::isAllTrainingCurrent(const DaySlotInstance& slot) {
    return !slot.trainingBinding.has_value();
}

// The category is compared without case, as effectiveSuggestion() does it, so the marked row and
// the suggestion agree. Type ids in isTypeCurrent() are compared exactly.
bool UpNextTrainingModel::isCategoryCurrent(const DaySlotInstance& slot, const QString& category) {
    return hasFocus(slot, DayTrainingBindingKind::category) && slot.trainingBinding->value &&
           slot.trainingBinding->value->compare(category, Qt::CaseInsensitive) == 0;
}

bool UpNextTrainingModel::isTypeCurrent(const DaySlotInstance& slot, const QString& typeId) {
    return hasFocus(slot, DayTrainingBindingKind::type) && slot.trainingBinding->typeId &&
           *slot.trainingBinding->typeId == typeId;
}

UpNextTrainingModel::Undo UpNextTrainingModel::undoLoggedTraining(APIClient* api, QStringList ids) {
    return TrainingLog::undo(api, std::move(ids));
}

std::optional<UpNextTrainingModel::EffectiveSuggestion>
UpNextTrainingModel::effectiveSuggestion() const {
    // m_allTypes is passed in because it can supply the name of a type focus; the result is worked
    // out anew on each call and so follows the loaded catalogue.
    return effectiveSuggestion(m_inputs.slot, m_inputs.trainingSuggestion, m_allTypes);
}

QString UpNextTrainingModel::focusLabel() const {
    return focusLabel(m_inputs.slot, effectiveSuggestion());
}

std::optional<QString> UpNextTrainingModel::restrictToCategory() const {
    if (hasFocus(m_inputs.slot, DayTrainingBindingKind::category))
        return m_inputs.slot.trainingBinding->value;
    return std::nullopt;
}

// Builds a fresh snapshot from the inputs and the chips. The suggestion line is left empty for a
// done slot with a log, where a suggestion would be out of date, and the hint to add types needs
// both no suggestion and no known types.
UpNextTrainingModel::Display UpNextTrainingModel::display() const {
    Display display;
    const auto effective = effectiveSuggestion();
    if (effective && !isDoneWithLog(m_inputs))
        display.suggestionLine = suggestionText(*effective);
    else if (!effective && m_allTypes.isEmpty())
        display.suggestionLine = tr("Add your training types to track them.");
    display.focusText = tr("Focus: %1").arg(focusLabel());
    if (m_inputs.slot.usualTime)
        display.timeText = QStringLiteral("Usually at ") + *m_inputs.slot.usualTime;
    display.showsSkip = m_inputs.loggedTraining.isEmpty();
    // Counts what would really be sent, not what is selected. With "Run" logged on a done slot and
    // only the "Run" chip chosen, nothing is left to send and the button stays off; adding "Row"
    // turns it on.
    display.doneEnabled = !typesToLog().isEmpty() && !m_inFlight;
    return display;
}

QList<TrainingTypeItem> UpNextTrainingModel::selectedTypes() const {
    return TrainingLog::chosenTypes(m_allTypes, m_selectedIds);
}

// For a slot that is not done with a log, this is the plain selection. Otherwise the types already
// in the log are taken out, by name, because log entries are matched here through their type name
// and not an id.
QList<TrainingTypeItem> UpNextTrainingModel::typesToLog() const {
    QList<TrainingTypeItem> types = selectedTypes();
    if (!isDoneWithLog(m_inputs))
        return types;
    // Matched by name, ignoring case, as the chips were matched to the log.
    QSet<QString> logged;
    for (const DayTrainingEntry& entry : m_inputs.loggedTraining)
        logged.insert(entry.type.toLower());
    types.removeIf(
        [&](const TrainingTypeItem& type) { return logged.contains(type.name.toLower()); });
    return types;
}

void UpNextTrainingModel::setSelectedIds(const QSet<QString>& ids) {
    // An equal set emits nothing, so a view that writes its selection back after a repaint does
    // not start a loop.
    if (m_selectedIds == ids)
        return;
    m_selectedIds = ids;
    emit changed();
}

void UpNextTrainingModel::setDurationText(const QString& typeId, const QString& text) {
    // Kept as typed; no repaint needed, the field shows it already.
    m_durationTexts.insert(typeId, text);
    // remember() otherwise runs through changed(). As no signal is emitted here, the owner's copy
    // has to be updated directly, or typed minutes would be lost when the card is rebuilt.
    remember();
}

void UpNextTrainingModel::removeSelectedType(const QString& typeId) {
    // Only the id goes. The type and its typed minutes stay, so choosing it again brings the
    // minutes back. An id that was not selected causes no signal.
    if (m_selectedIds.remove(typeId))
        emit changed();
}

void UpNextTrainingModel::addListedType(const TrainingTypeItem& item) {
    TrainingLog::addChosen(m_allTypes, m_selectedIds, item);
    emit changed();
}

void UpNextTrainingModel::openTypeList() {
    Haptics::impact(HapticImpactStyle::light);
    m_showTypeList = true;
    emit changed();
}

void UpNextTrainingModel::closeTypeList() {
    if (!m_showTypeList)
        return;
    m_showTypeList = false;
    emit changed();
}

void UpNextTrainingModel::openTimeEditor() {
    // The usual time is placed on today's date so the editor has a full QDateTime; a missing or
    // unreadable time falls back to the present moment. Each opening therefore discards an earlier
    // unsaved pick and its error.
    const std::optional<QDateTime> usual =
        m_inputs.slot.usualTime ? slotTimeDate(*m_inputs.slot.usualTime, now().date())
                                : std::nullopt;
    m_editTime = usual ? *usual : now();
    m_timeErrorText.reset();
    m_showTimeEditor = true;
    emit changed();
}

void UpNextTrainingModel::closeTimeEditor() {
    if (!m_showTimeEditor)
        return;
    m_showTimeEditor = false;
    emit changed();
}

void UpNextTrainingModel::setEditTime(const QDateTime& time) {
    // Emits nothing; saveTime() reads the value when it starts.
    m_editTime = time;
}

void UpNextTrainingModel::openBindingEditor() {
    m_bindingErrorText.reset();
    m_showBindingEditor = true;
    emit changed();
}

void UpNextTrainingModel::closeBindingEditor() {
    if (m_bindingBusy || !m_showBindingEditor)
        return;
    m_showBindingEditor = false;
    emit changed();
}

void UpNextTrainingModel::bindingEditorDismissed() {
    if (!m_showBindingEditor)
        return;
    m_showBindingEditor = false;
    emit changed();
}

OwnedTask UpNextTrainingModel::seedSelection() {
    if (!m_didInit) {
        // Set before anything is awaited, so a second call during the load skips the seeding and
        // keeps what the user has changed since.
        m_didInit = true;
        if (isDoneWithLog(m_inputs)) {
            m_allTypes.clear();
            m_selectedIds.clear();
            qint64 order = 0;
            for (const DayTrainingEntry& entry : m_inputs.loggedTraining) {
                TrainingTypeItem placeholder;
                // The log entry offers a name, so the name stands in as the id until the catalogue
                // arrives. Entries "Run" and "Row" become ids "Run" and "Row" with sort orders 0
                // and 1, both selected.
                placeholder.id = entry.type;
                placeholder.name = entry.type;
                placeholder.sortOrder = order++;
                m_allTypes.append(placeholder);
                m_selectedIds.insert(entry.type);
            }
        } else if (const auto effective = effectiveSuggestion()) {
            // The suggested type is shown as a chosen chip straight away. It carries the real type
            // id, so the selection can survive the switch to the catalogue.
            TrainingTypeItem placeholder;
            placeholder.id = effective->typeId;
            placeholder.name = effective->name;
            placeholder.sortOrder = 0;
            m_allTypes = {placeholder};
            m_selectedIds = {effective->typeId};
        }
        emit changed();
    }
    // Runs on every call, also when the choice was carried on, so the catalogue is refreshed each
    // time.
    co_await static_cast<QCoro::Task<>>(loadTrainingTypes());
}

OwnedTask UpNextTrainingModel::loadTrainingTypes() {
    std::optional<ListTrainingTypesResponse> catalogue;
    try {
        const auto envelope = co_await m_api->request(Endpoints::listTrainingTypes());
        if (!envelope.error)
            catalogue = envelope.value;
    } catch (const std::exception& error) {
        qCInfo(lcTrainingCard) << "Loading training types failed:" << describe(error);
    }
    // A thrown error and an error in the envelope end alike: the chips from seeding or from the
    // owner stay usable, and no signal is sent.
    if (!catalogue)
        co_return;
    // The types are replaced first, because the selection below is checked against the new list.
    m_allTypes = catalogue->types;
    m_categories = catalogue->categories.value_or(QStringList());
    if (isDoneWithLog(m_inputs)) {
        QSet<QString> logged;
        for (const DayTrainingEntry& entry : m_inputs.loggedTraining)
            logged.insert(entry.type.toLower());
        // The logged types, plus the catalogue's types the user added to
        // them (the seeded placeholders are not the catalogue's).
        m_selectedIds = TrainingLog::knownIds(m_allTypes, m_selectedIds);
        for (const TrainingTypeItem& type : m_allTypes) {
            // Turns logged names into catalogue ids: a logged "Run" selects the type with id "t1"
            // named "run". This must follow the knownIds() step, which concerns the ids that were
            // selected before.
            if (logged.contains(type.name.toLower()))
                m_selectedIds.insert(type.id);
        }
    } else {
        m_selectedIds = TrainingLog::knownIds(m_allTypes, m_selectedIds);
    }
    emit changed();
}

OwnedTask UpNextTrainingModel::logTraining() {
    if (m_selectedIds.isEmpty() || m_inFlight)
        co_return;
    // Raised before the first await, so a second tap returns at the check above instead of logging
    // the same sessions twice.
    m_inFlight = true;
    m_errorText.reset();
    emit changed();

    QList<TrainingSessionInput> sessions;
    for (const TrainingTypeItem& type : typesToLog())
        sessions.append(sessionInput(type, m_durationTexts));
    // Chips can be selected and still leave nothing to send when all of them are in the log
    // already. The flag has to be lowered here too, or the button would stay off.
    if (sessions.isEmpty()) {
        m_inFlight = false;
        emit changed();
        co_return;
    }
    const std::optional<QStringList> ids =
        co_await TrainingLog::logSessions(m_api, sessions, m_inputs.date);
    const bool ok = ids.has_value();
    // The state settles before the owner hears of it: its answer may rebuild
    // the card.
    m_inFlight = false;
    if (!ok)
        m_errorText = saveFailureText();
    emit changed();
    // The choice is cleared after the signal, because changed() runs remember(), which would write
    // the chips back. It is cleared before onAnswered, since the owner may build the next card
    // from it during that call.
    if (ok) {
        // Logged: the next card starts from the log, not from these chips.
        if (m_choice)
            *m_choice = {};
        Haptics::impact(HapticImpactStyle::medium);
        if (m_inputs.onAnswered)
            m_inputs.onAnswered(QStringLiteral("Training logged"), undoLoggedTraining(m_api, *ids));
    }
}

// The body is taken by value so that it lives in the coroutine while the request is awaited. The
// text behind `what` is not copied; both callers pass string literals, which outlast the task.
QCoro::Task<bool> UpNextTrainingModel::sendSlotChange(UpdateDaySlotBody body, const char* what) {
    try {
        const auto envelope = co_await m_api->request(Endpoints::updateDaySlot(body));
        // An answer that carries an error counts as a failure just like an exception, so callers
        // have a single result to check.
        co_return !envelope.error;
    } catch (const std::exception& error) {
        qCInfo(lcTrainingCard) << what << "failed:" << describe(error);
    }
    co_return false;
}

void UpNextTrainingModel::slotChanged() {
    Haptics::impact(HapticImpactStyle::light);
    if (m_inputs.onSlotChanged)
        m_inputs.onSlotChanged();
}

OwnedTask UpNextTrainingModel::saveTime() {
    if (m_timeBusy)
        co_return;
    m_timeBusy = true;
    m_timeErrorText.reset();
    emit changed();
    // Only the hour and minute are sent, so the date in m_editTime does not matter. Five past
    // seven becomes "07:05", a form slotTimeDate() can read back.
    const QString usualTime = m_editTime.time().toString(QStringLiteral("HH:mm"));
    const UpdateDaySlotBody body = UpdateDaySlotBody::changeTime(m_inputs.slot.slotId, usualTime);
    const bool ok = co_await sendSlotChange(body, "Changing the slot's time");
    m_timeBusy = false;
    if (ok)
        m_showTimeEditor = false;
    else // the sheet stays open with the picked time; say why nothing happened
        m_timeErrorText = saveFailureText();
    emit changed();
    // Comes last, after the busy flag and the editor have settled, as the owner's reload may
    // replace this card. The new time is not written into m_inputs here.
    if (ok)
        slotChanged();
}

OwnedTask UpNextTrainingModel::saveTrainingBinding(std::optional<QString> category,
                                                   std::optional<QString> typeId) {
    if (m_bindingBusy)
        co_return;
    // While this is set, closeBindingEditor() does nothing, so cancelling cannot hide a change
    // still being sent. bindingEditorDismissed() ignores it, as the sheet is already gone by then.
    m_bindingBusy = true;
    m_bindingErrorText.reset();
    emit changed();
    const UpdateDaySlotBody body =
        UpdateDaySlotBody::changeTrainingBinding(m_inputs.slot.slotId, category, typeId);
    const bool ok = co_await sendSlotChange(body, "Changing the slot's focus");
    m_bindingBusy = false;
    if (ok)
        m_showBindingEditor = false;
    else
        m_bindingErrorText = saveFailureText();
    emit changed();
    if (ok)
        slotChanged();
}
