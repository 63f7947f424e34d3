/*
 * Turns the store's mapping under review into display data and passes the user's corrections back
 * to the store. Store signals come out as one changed() signal, after which the view reads
 * fields(), and that rebuilds everything through the static derive(). Edits therefore make a round
 * trip: a setter calls the store, the store signals, and the new fields show the outcome. A
 * refused activation comes back the same way, as an error that also asks the view to scroll.
 * Training types are the exception: they are requested from the API once shown() is called and
 * kept here, and derive() learns only whether there are some.
 */
#include "sheets/MentorSheetSetupModel.h"

#include "day/TrainingEndpoints.h"
#include "net/APIClient.h"
#include "platform/ErrorDescription.h"
#include "sheets/SheetMappingText.h"

#include <QCoreApplication>
#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcMentorSheet)

MentorSheetSetupModel::MentorSheetSetupModel(MentorSheetStore* store, APIClient* api,
                                             QObject* parent)
    : QObject(parent)
    , m_store(store)
    , m_api(api) {
    // Without a store there is nothing to listen to. fields() then returns its defaults and the
    // forwarding methods do nothing.
    if (!store)
        return;
    // The loop deduces one pointer type for the whole list, so only store signals with the same
    // signature can be added here. A signal with other parameters needs its own connect.
    for (auto signal :
         {&MentorSheetStore::mappingStateChanged, &MentorSheetStore::mappingHintChanged,
          &MentorSheetStore::reanalyzingChanged, &MentorSheetStore::confirmingMappingChanged,
          &MentorSheetStore::stagedChanged, &MentorSheetStore::statusChanged})
        connect(store, signal, this, &MentorSheetSetupModel::changed);
    // Kept apart from the signals above because an error also moves the view. changed() goes out
    // first, so a directly connected view already has the banner or the questions in place when
    // the scroll request follows. A cleared error only refreshes.
    connect(store, &MentorSheetStore::confirmErrorChanged, this, [this] {
        emit changed();
        const auto error = m_store->confirmError();
        if (!error)
            return;
        // A refusal for low confidence shows the first critical question to
        // confirm; any other refusal, its banner, which sits well above the
        // activation button.
        if (*error == MentorSheetStore::ConfirmMappingError::lowConfidence) {
            // With low confidence but no section left to review, control falls through to the
            // banner, so a refusal still scrolls somewhere.
            if (const auto section = m_store->firstSectionNeedingReview()) {
                emit scrollRequested(anchor(*section));
                return;
            }
        }
        emit scrollRequested(QString::fromLatin1(confirmErrorAnchor));
    });
}

// These strings must equal the anchors that derive() puts on its questions. If one side changes
// alone, the scroll request names a card the view doesn't have.
QString MentorSheetSetupModel::anchor(MentorSheetStore::ReviewSection section) {
    switch (section) {
    case MentorSheetStore::ReviewSection::dateColumn:
        return QStringLiteral("section-dateColumn");
    case MentorSheetStore::ReviewSection::locationStrategy:
        return QStringLiteral("section-locationStrategy");
    case MentorSheetStore::ReviewSection::targetCategories:
        return QStringLiteral("section-targetCategories");
    }
    // Reached only for a value that matches none of the cases; the anchor is then empty.
    return {};
}

// derive() compares these keys with the store's target location type and shows the matching label,
// so a key must be spelled exactly as the store spells it.
QList<MentorSheetSetupModel::Choice> MentorSheetSetupModel::targetLocationOptions() {
    return {{QStringLiteral("perDayRow"), tr("On each day's row, next to my logged numbers")},
            {QStringLiteral("fixedCells"), tr("In fixed cells that stay in one place")},
            {QStringLiteral("fixedTable"), tr("In a small table (like training day vs rest day)")}};
}

// The key identifies a rule in the option list. For a row date it includes the offset, so an
// offset of -1 gives "rowDate.-1" and differs from "rowDate.1". The last return works by
// elimination: a rule kind not tested above would be taken for "immediate".
QString MentorSheetSetupModel::effectiveRuleKey(const EffectiveRule& rule) {
    if (const auto* row = std::get_if<EffectiveRule::RowDate>(&rule.value))
        return QStringLiteral("rowDate.") + QString::number(row->offsetDays);
    if (std::holds_alternative<EffectiveRule::FixedCell>(rule.value))
        return QStringLiteral("fixedCell");
    if (std::holds_alternative<EffectiveRule::UntilChanged>(rule.value))
        return QStringLiteral("untilChanged");
    return QStringLiteral("immediate");
}

QList<MentorSheetSetupModel::EffectiveRuleOption>
MentorSheetSetupModel::effectiveRuleOptions(const EffectiveRule& rule) {
    // The keys are written by hand and must match what effectiveRuleKey() makes of the rule beside
    // them, or derive() can't find the current choice.
    QList<EffectiveRuleOption> options{
        {QStringLiteral("rowDate.0"), tr("The same day they are written"),
         EffectiveRule{EffectiveRule::RowDate{0}}},
        {QStringLiteral("rowDate.1"), tr("The next day"), EffectiveRule{EffectiveRule::RowDate{1}}},
        {QStringLiteral("rowDate.-1"), tr("The day before"),
         EffectiveRule{EffectiveRule::RowDate{-1}}},
        {QStringLiteral("untilChanged"), tr("They stay until my coach changes them"),
         EffectiveRule{EffectiveRule::UntilChanged{}}},
        {QStringLiteral("immediate"), tr("Right away when written"),
         EffectiveRule{EffectiveRule::Immediate{}}},
    };
    // A fixed cell is offered only when it is the current rule, because the option needs a cell to
    // name. With the cell B2 the label ends in "at B2" and the option carries the rule unchanged.
    if (const auto* cell = std::get_if<EffectiveRule::FixedCell>(&rule.value)) {
        options << EffectiveRuleOption{QStringLiteral("fixedCell"),
                                       tr("From a single cell at %1").arg(cell->cell), rule};
    } else if (const auto* row = std::get_if<EffectiveRule::RowDate>(&rule.value)) {
        // Offsets -1, 0 and 1 are in the list already, so only larger distances add an entry: 3
        // gives "rowDate.3" and "3 days after they are written". Below, the smallest qint64 is
        // spelled out because its positive counterpart doesn't fit the type and negating it would
        // overflow.
        if (row->offsetDays >= 2)
            options << EffectiveRuleOption{
                effectiveRuleKey(rule),
                tr("%1 days after they are written").arg(QString::number(row->offsetDays)), rule};
        else if (row->offsetDays <= -2)
            options << EffectiveRuleOption{
                effectiveRuleKey(rule),
                tr("%1 days before they are written")
                    .arg(row->offsetDays == std::numeric_limits<qint64>::min()
                             ? QStringLiteral("9223372036854775808")
                             : QString::number(-row->offsetDays)),
                rule};
    }
    return options;
}

const QStringList& MentorSheetSetupModel::dateFormatOptions() {
    // Built on the first call and shared afterwards, so the returned reference stays valid.
    // Callers that want to add a format must work on a copy, as derive() does.
    static const QStringList formats{QStringLiteral("d/M/yy"), QStringLiteral("dd/MM/yyyy"),
                                     QStringLiteral("M/d/yy"), QStringLiteral("MM/DD/YYYY"),
                                     QStringLiteral("yyyy-MM-dd")};
    return formats;
}

MentorSheetSetupModel::Fields MentorSheetSetupModel::derive(const MentorSheetStore& store,
                                                            bool hasTrainingTypes) {
    using Kind = MentorSheetStore::MappingState::Kind;
    Fields fields;
    // The file name and the busy flags are filled before the early returns below, so the analysing
    // and failed phases carry them too.
    if (const auto& status = store.status())
        fields.fileName = status->fileName;
    const auto& state = store.mappingState();
    fields.reanalyzing = store.isReanalyzing();
    fields.confirming = store.isConfirmingMapping();
    fields.activationBusy = fields.confirming || fields.reanalyzing;
    // A running reanalysis wins over the mapping state: even if a mapping is loaded, the phase is
    // analysing and the loaded-only fields keep their defaults.
    if (store.isReanalyzing() || state.kind == Kind::idle || state.kind == Kind::loading) {
        fields.phase = Phase::analysing;
        return fields;
    }
    if (state.kind == Kind::failed) {
        fields.phase = Phase::failed;
        // Only this exact reason asks the user to sign in again; other reasons get the connection
        // text.
        fields.failureText = state.reason == QLatin1String("unauthorized")
                                 ? tr("Sign in expired. Sign out and back in to retry.")
                                 : tr("Couldn't analyze your sheet. Check connection and try "
                                      "again.");
        return fields;
    }
    fields.phase = Phase::loaded;
    // Dereferenced without a check, so a state that is not idle, loading or failed must come with
    // a mapping.
    const SheetMapping& mapping = *state.mapping;
    const auto& c = mapping.confidence;
    // The three questions with an anchor are the ones anchor() can name. The others leave it empty
    // because no scroll request points at them.
    fields.questions = {
        {ConfidenceField::dateColumn, tr("Which column has your dates?"),
         QStringLiteral("section-dateColumn"), c.dateColumn},
        {ConfidenceField::loggedDataColumns,
         tr("Where do your daily numbers go?"),
         {},
         c.loggedDataColumns},
        {ConfidenceField::locationStrategy, tr("Where does your coach write your targets?"),
         QStringLiteral("section-locationStrategy"), c.locationStrategy},
        {ConfidenceField::effectiveRule, tr("When do new targets start?"), {}, c.effectiveRule},
        {ConfidenceField::targetCategories, tr("Do different days have different targets?"),
         QStringLiteral("section-targetCategories"), c.targetCategories},
        {ConfidenceField::locale, tr("How are numbers and dates written?"), {}, c.locale},
    };
    fields.dateColumn = mapping.dateColumn;
    fields.columnChoices = SheetMappingText::columnChoices(mapping);

    // Where the daily numbers go.
    fields.noLoggedColumns = mapping.loggedDataColumns.isEmpty();
    // The array fixes the order of the rows, whatever order the mapping holds them in.
    // QT_TRANSLATE_NOOP only marks the text for extraction; the translation happens in the loop,
    // and its context must be the same string or the lookup finds nothing.
    const std::pair<const char*, const char*> loggedKeys[] = {
        {"kcal", QT_TRANSLATE_NOOP("MentorSheetSetupSheet", "Calories")},
        {"proteinG", QT_TRANSLATE_NOOP("MentorSheetSetupSheet", "Protein")},
        {"fatG", QT_TRANSLATE_NOOP("MentorSheetSetupSheet", "Fat")},
        {"carbsG", QT_TRANSLATE_NOOP("MentorSheetSetupSheet", "Carbs")},
        {"weightKg", QT_TRANSLATE_NOOP("MentorSheetSetupSheet", "Weight")},
        {"training", QT_TRANSLATE_NOOP("MentorSheetSetupSheet", "Training")},
    };
    for (const auto& [key, label] : loggedKeys) {
        const auto found = mapping.loggedDataColumns.constFind(QLatin1String(key));
        if (found == mapping.loggedDataColumns.constEnd())
            continue;
        LoggedRow row{QLatin1String(key),
                      QCoreApplication::translate("MentorSheetSetupSheet", label),
                      found->column(),
                      {}};
        // Training can be spread over several columns. The row then lists them in its split,
        // beside whatever column() returned.
        if (const auto split = found->trainingSplit()) {
            using M = MentorSheetStore::TrainingSplitMember;
            // The tuples hold references to the split's optionals, not copies, so they must not
            // outlive this block.
            const std::tuple<M, const char*, const std::optional<QString>&> members[] = {
                {M::session, QT_TRANSLATE_NOOP("MentorSheetSetupSheet", "Session"), split->session},
                {M::steps, QT_TRANSLATE_NOOP("MentorSheetSetupSheet", "Steps"), split->steps},
                {M::cardioMins, QT_TRANSLATE_NOOP("MentorSheetSetupSheet", "Cardio minutes"),
                 split->cardioMins},
                {M::cardioType, QT_TRANSLATE_NOOP("MentorSheetSetupSheet", "Cardio type"),
                 split->cardioType},
                {M::abs, QT_TRANSLATE_NOOP("MentorSheetSetupSheet", "Abs"), split->abs},
                {M::sleepH, QT_TRANSLATE_NOOP("MentorSheetSetupSheet", "Sleep hours"),
                 split->sleepH},
            };
            for (const auto& [member, memberLabel, column] : members) {
                // Members without a column are left out: if only session and steps have one, the
                // split has two rows.
                if (column)
                    row.split << LoggedRow::SplitRow{
                        member, QCoreApplication::translate("MentorSheetSetupSheet", memberLabel),
                        *column};
            }
        }
        fields.loggedRows << row;
    }

    // Where the targets are written.
    const QString analysed = MentorSheetStore::targetLocationType(mapping.targetLocation);
    // A staged choice takes precedence over the analysed one. If the analysis found "perDayRow"
    // and "fixedCells" is staged, the current key is "fixedCells" and the notice below is on.
    fields.locationCurrent = store.stagedTargetLocationType().value_or(analysed);
    // This label stays only if the current key matches none of the options.
    fields.locationChip = tr("On each day's row, next to my logged numbers");
    for (const Choice& option : targetLocationOptions()) {
        if (option.key == fields.locationCurrent)
            fields.locationChip = option.label;
    }
    // Taken from the mapping alone, so a staged type doesn't alter the summary.
    fields.locationSummary = SheetMappingText::targetLocationSummary(mapping);
    fields.locationNotice = store.stagedTargetLocationType().has_value();

    // When new targets start.
    fields.ruleOptions = effectiveRuleOptions(mapping.effectiveRule);
    // effectiveRuleOptions() adds the current rule when the standard five lack it, so the loop
    // finds this key and replaces the default label.
    fields.ruleCurrent = effectiveRuleKey(mapping.effectiveRule);
    fields.ruleChip = tr("The same day they are written");
    // std::as_const keeps the loop from calling the non-const begin(), which could detach the
    // shared list and copy it.
    for (const auto& option : std::as_const(fields.ruleOptions)) {
        if (option.key == fields.ruleCurrent)
            fields.ruleChip = option.label;
    }

    // Day types.
    fields.daysDiffer = mapping.targetCategories.size() > 1 || store.stagedDayTypesDifferent();
    if (mapping.targetCategories.size() >= 2) {
        QStringList entries;
        for (const auto& category : mapping.targetCategories)
            entries << category.sheetLabel + QStringLiteral(" (") + category.targetTypeName +
                           QStringLiteral(")");
        fields.detectedDayTypes =
            tr("Detected day types: %1.").arg(entries.join(QStringLiteral(", ")));
    }
    fields.dayTypesNotice = store.stagedDayTypesDifferent();

    // Numbers and dates.
    const QString& separator = mapping.locale.decimalSeparator;
    // Anything but a comma shows the dot label. decimalCurrent is stricter: for a separator that
    // is neither comma nor dot it stays unset, so no choice is marked as current.
    fields.decimalChip =
        separator == QLatin1String(",") ? tr("Comma (European)") : tr("Dot (US or English)");
    if (separator == QLatin1String(",") || separator == QLatin1String("."))
        fields.decimalCurrent = separator;
    fields.dateFormat = mapping.locale.dateFormat;
    fields.dateFormats = dateFormatOptions();
    // A format outside the standard list goes first so that the current value can be found among
    // the choices. With "dd.MM.yyyy" the list has six entries. The change detaches this copy and
    // leaves the shared static list as it was.
    if (!fields.dateFormats.contains(fields.dateFormat))
        fields.dateFormats.prepend(fields.dateFormat);

    // Custom checkup fields.
    for (const auto& field : mapping.checkupFields) {
        // Rows follow the order of checkupFields one for one, so a row's position can serve as the
        // index the checkup setters take. A missing list of training types and an empty one look
        // the same here.
        fields.customRows << CustomRow{field.label,
                                       field.column,
                                       field.type,
                                       SheetMappingText::displayName(field.type),
                                       field.required,
                                       field.confidence,
                                       field.trainingTypeIds.value_or(QStringList{}),
                                       field.trainingCategory};
    }
    fields.showsTrainingLink = hasTrainingTypes;

    if (const auto error = store.confirmError()) {
        // Set before the text because the text is chosen by it. Errors other than low confidence
        // share the one connection message.
        fields.confirmErrorIsWarning =
            *error == MentorSheetStore::ConfirmMappingError::lowConfidence;
        fields.confirmErrorText =
            fields.confirmErrorIsWarning
                ? tr("Low confidence on a critical field. Click the amber tag "
                     "to confirm it, or add a hint and click Reanalyze.")
                : tr("Couldn't reach Kolvane. Try again.");
    }
    fields.hint = store.mappingHint();
    // A hint of nothing but spaces doesn't count, though fields.hint keeps it as typed.
    fields.reanalyzeEnabled = !store.isReanalyzing() && !store.mappingHint().trimmed().isEmpty();
    return fields;
}

MentorSheetSetupModel::Fields MentorSheetSetupModel::fields() const {
    // Once the store is gone the result is a default Fields, whose phase is analysing.
    if (!m_store)
        return {};
    return derive(*m_store, !m_trainingTypes.isEmpty());
}

void MentorSheetSetupModel::shown() {
    // Guards against a second request while one is running or after types have arrived. A failed
    // or empty answer leaves the list empty, so the next shown() tries again.
    if (!m_trainingTypes.isEmpty() || m_loadingTypes)
        return;
    loadTrainingTypes();
}

OwnedTask MentorSheetSetupModel::loadTrainingTypes() {
    // Returns before the loading flag is set, so a model without an API never looks busy.
    if (!m_api)
        co_return;
    // Must be set before the request suspends, since shown() can be called again while the answer
    // is pending.
    m_loadingTypes = true;
    try {
        const auto envelope = co_await m_api->request(Endpoints::listTrainingTypes());
        // An empty answer changes nothing that is displayed, so no signal is sent.
        if (envelope.value && !envelope.value->types.isEmpty()) {
            m_trainingTypes = envelope.value->types;
            emit changed();
        }
    } catch (const std::exception& error) {
        // The custom fields then offer no training link; nothing to show.
        qCDebug(lcMentorSheet, "training types not loaded: %s", qUtf8Printable(describe(error)));
    }
    // Placed after the try block so that it runs on success and after a caught error alike. Left
    // set, it would block later attempts.
    m_loadingTypes = false;
}

// Here and in the methods below, m_store is a QPointer that turns null when the store is
// destroyed, so a late click from the view is dropped.
void MentorSheetSetupModel::retry() {
    if (m_store)
        m_store->retryAnalysis();
}
// Takes no hint of its own: the text must have reached the store through setMappingHint()
// beforehand.
void MentorSheetSetupModel::reanalyze() {
    if (m_store)
        m_store->reanalyzeWithHint();
}
// Returns no result. A refusal arrives through confirmErrorChanged, which the constructor turns
// into a refresh and a scroll request.
void MentorSheetSetupModel::activate() {
    if (m_store)
        m_store->confirmMapping();
}
void MentorSheetSetupModel::dismiss() {
    if (m_store)
        m_store->cancelMapping();
}

void MentorSheetSetupModel::confirmConfidence(ConfidenceField field) {
    if (m_store)
        m_store->confirmConfidence(field);
}

void MentorSheetSetupModel::setLoggedColumn(const QString& key, const QString& column) {
    if (m_store)
        m_store->setLoggedColumn(key, column);
}

// An absent column is forwarded as such, not turned into an empty string.
void MentorSheetSetupModel::setTrainingSplitColumn(MentorSheetStore::TrainingSplitMember member,
                                                   std::optional<QString> column) {
    if (m_store)
        m_store->setTrainingSplitColumn(member, std::move(column));
}

// The type is expected to be one of the keys from targetLocationOptions(); it is not checked here.
void MentorSheetSetupModel::chooseTargetLocation(const QString& type) {
    if (m_store)
        m_store->chooseTargetLocation(type);
}

// Takes the whole rule rather than its key, because a key such as "fixedCell" doesn't say which
// cell.
void MentorSheetSetupModel::setEffectiveRule(const EffectiveRule& rule) {
    if (m_store)
        m_store->setEffectiveRule(rule);
}

void MentorSheetSetupModel::markDayTypesSame() {
    if (m_store)
        m_store->markDayTypesSame();
}

// derive() reads the staged answer back, which turns on both daysDiffer and the notice.
void MentorSheetSetupModel::markDayTypesDifferent() {
    if (m_store)
        m_store->markDayTypesDifferent();
}

void MentorSheetSetupModel::setDecimalSeparator(const QString& separator) {
    if (m_store)
        m_store->setDecimalSeparator(separator);
}

void MentorSheetSetupModel::setDateFormat(const QString& format) {
    if (m_store)
        m_store->setDateFormat(format);
}

void MentorSheetSetupModel::addCustomCheckupField() {
    if (m_store)
        m_store->addCustomCheckupField();
}

// In this and the other checkup methods the index goes to the store without a range check here. It
// must come from the current fields, as adding or removing a field can make an older index point
// elsewhere.
void MentorSheetSetupModel::setCheckupFieldLabel(qsizetype index, const QString& label) {
    if (m_store)
        m_store->setCheckupFieldLabel(index, label);
}

void MentorSheetSetupModel::setCheckupFieldColumn(qsizetype index, const QString& column) {
    if (m_store)
        m_store->setCheckupFieldColumn(index, column);
}

void MentorSheetSetupModel::setCheckupFieldType(qsizetype index, FieldType type) {
    if (m_store)
        m_store->setCheckupFieldType(index, type);
}

void MentorSheetSetupModel::setCheckupFieldRequired(qsizetype index, bool required) {
    if (m_store)
        m_store->setCheckupFieldRequired(index, required);
}

void MentorSheetSetupModel::setCheckupFieldTraining(qsizetype index, const QStringList& typeIds,
                                                    std::optional<QString> category) {
    if (m_store)
        m_store->setCheckupFieldTraining(index, typeIds, std::move(category));
}

void MentorSheetSetupModel::confirmCheckupField(qsizetype index) {
    if (m_store)
        m_store->confirmCheckupField(index);
}

void MentorSheetSetupModel::removeCheckupField(qsizetype index) {
    if (m_store)
        m_store->removeCheckupField(index);
}

// The hint lives in the store, and derive() reads it back both for display and to decide whether
// reanalysis is enabled.
void MentorSheetSetupModel::setMappingHint(const QString& hint) {
    if (m_store)
        m_store->setMappingHint(hint);
}
