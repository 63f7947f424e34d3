/*
 * Keeps the state of the sheet and derives its result list from it. A query edit drops the
 * memoised local matches and restarts the delayed history search; a generation number then decides
 * whether a late answer may still write. The list is put together on demand from the selection,
 * the local matches and the history, with a food shown in one section only. The AI search and the
 * photo upload are coroutines that report through statusChanged, and found terms become a child
 * list model. Setters change the state before they signal, because listeners read it back at once.
 */
#include "food/ManualAddSheetModel.h"

#include "cache/LocalFoodCache.h"
#include "chat/tools/ParsedFoodSearchListModel.h"
#include "net/APIClient.h"
#include "platform/ErrorDescription.h"
#include "platform/Haptics.h"
#include "platform/UploadJPEGData.h"

#include <QLoggingCategory>
#include <QSet>

namespace {

Q_LOGGING_CATEGORY(manualAddLog, "com.kolvane.app.ManualAddSheet")

bool isBlank(QChar c) {
    // Spaces and tabs only: a line break is not trimmed.
    return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
}

} // namespace

ManualAddSheetModel::ManualAddSheetModel(Services services, QString date, QString mealType,
                                         SubmitSelection onSubmitSelection, QObject* parent)
    : QObject(parent)
    , m_services(services)
    , m_date(std::move(date))
    , m_mealType(std::move(mealType))
    , m_onSubmitSelection(std::move(onSubmitSelection)) {
    Q_ASSERT(m_services.scheduler);
    if (m_services.cache) {
        const auto cacheChanged = [this] {
            // The memo has to go before the signal, or a listener that re-reads the list would get
            // the old matches.
            m_localMatches.reset();
            emit resultsChanged();
        };
        connect(m_services.cache, &LocalFoodCache::foodsChanged, this, cacheChanged);
        connect(m_services.cache, &LocalFoodCache::aliasesChanged, this, cacheChanged);
    }
}

ManualAddSheetModel::~ManualAddSheetModel() {
    // Both scheduled callbacks capture this, so neither may be left pending once the object is
    // gone.
    stopHistorySearch();
    if (m_focusTicket)
        m_services.scheduler->cancel(*m_focusTicket);
}

QString ManualAddSheetModel::trimBlanks(const QString& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text.at(begin)))
        ++begin;
    while (end > begin && isBlank(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

// --- Derived values ----------------------------------------------------------------

QList<CachedFood> ManualAddSheetModel::localMatches() const {
    if (!m_services.cache)
        return {};
    // Filled on the first read after a change. A blank query lists all the remembered foods
    // instead of searching for an empty text.
    if (!m_localMatches) {
        const QString trimmed = trimBlanks(m_query);
        m_localMatches =
            trimmed.isEmpty() ? m_services.cache->foods() : m_services.cache->search(trimmed);
    }
    return *m_localMatches;
}

bool ManualAddSheetModel::hasSearchInput() const {
    // A photo alone is enough for an AI search, even with no text.
    return !trimBlanks(m_query).isEmpty() || m_imageKey.has_value();
}

namespace {

QSet<QString> selectedIds(const QList<ManualAddSheetModel::SelectedItem>& selected) {
    QSet<QString> ids;
    for (const auto& item : selected)
        ids.insert(item.foodId);
    return ids;
}

QList<CachedFood> withoutSelected(const QList<CachedFood>& matches, const QSet<QString>& chosen) {
    if (chosen.isEmpty())
        return matches;
    QList<CachedFood> rows;
    for (const CachedFood& food : matches) {
        if (!chosen.contains(food.foodId))
            rows.append(food);
    }
    return rows;
}

QList<EatenHistoryFood> historyWithout(const QList<EatenHistoryFood>& remote,
                                       const QList<CachedFood>& matches,
                                       const QSet<QString>& chosen) {
    if (remote.isEmpty())
        return {};
    // Built from the full matches, before the selection is taken out. With local matches A and B,
    // B selected and a history of B, C and A, only C is left here: A already has a local row and B
    // a selected one.
    QSet<QString> local;
    for (const CachedFood& food : matches)
        local.insert(food.foodId);
    QList<EatenHistoryFood> rows;
    for (const EatenHistoryFood& food : remote) {
        if (!local.contains(food.foodId) && !chosen.contains(food.foodId))
            rows.append(food);
    }
    return rows;
}

} // namespace

QList<CachedFood> ManualAddSheetModel::localRows() const {
    return withoutSelected(localMatches(), selectedIds(m_selected));
}

QList<EatenHistoryFood> ManualAddSheetModel::historyRows() const {
    return historyWithout(m_remoteResults, localMatches(), selectedIds(m_selected));
}

ManualAddSheetModel::ResultList
ManualAddSheetModel::resultList(const QString& query, const QList<CachedFood>& localMatches,
                                const QList<EatenHistoryFood>& remoteResults,
                                const QList<SelectedItem>& selected, bool searchingRemote) {
    // Filters here for callers that pass plain lists; the member overload passes rows that are
    // already filtered and goes straight to sections.
    const QSet<QString> chosen = selectedIds(selected);
    return sections(query, withoutSelected(localMatches, chosen),
                    historyWithout(remoteResults, localMatches, chosen), selected, searchingRemote);
}

ManualAddSheetModel::ResultList
ManualAddSheetModel::sections(const QString& query, const QList<CachedFood>& local,
                              const QList<EatenHistoryFood>& history,
                              const QList<SelectedItem>& selected, bool searchingRemote) {
    // A query of spaces alone counts as empty: the local section is then titled RECENT, and an
    // empty list gets no "no matches" line.
    const bool queryEmpty = trimBlanks(query).isEmpty();

    ResultList list;
    if (!selected.isEmpty()) {
        Section section{QStringLiteral("SELECTED"), {}};
        section.rows.reserve(selected.size());
        for (const SelectedItem& item : selected)
            section.rows.append({item.foodId, item.name, RowKind::selected, item.amount});
        list.sections.append(std::move(section));
    }
    if (!local.isEmpty()) {
        Section section{queryEmpty ? QStringLiteral("RECENT") : QStringLiteral("YOUR FOODS"), {}};
        section.rows.reserve(local.size());
        for (const CachedFood& food : local)
            section.rows.append({food.foodId, food.name, RowKind::add, {}});
        list.sections.append(std::move(section));
    }
    if (!history.isEmpty()) {
        Section section{QStringLiteral("MORE"), {}};
        section.rows.reserve(history.size());
        for (const EatenHistoryFood& food : history)
            section.rows.append({food.foodId, food.name, RowKind::add, {}});
        list.sections.append(std::move(section));
    }
    // A pending search wins over "no matches", since its answer may still bring rows. A selected
    // food also holds that line back, even when the query itself finds nothing.
    if (searchingRemote)
        list.closing = ClosingLine::searching;
    else if (local.isEmpty() && history.isEmpty() && selected.isEmpty() && !queryEmpty)
        list.closing = ClosingLine::noMatches;
    return list;
}

ManualAddSheetModel::ResultList ManualAddSheetModel::resultList() const {
    return sections(m_query, localRows(), historyRows(), m_selected, m_searchingRemote);
}

QString ManualAddSheetModel::addButtonTitle() const {
    // An empty selection would read "Add 0 foods", but showsAddButton is false then.
    if (m_selected.size() == 1)
        return tr("Add food");
    return tr("Add %1 foods").arg(m_selected.size());
}

// --- Setters -------------------------------------------------------------------------

void ManualAddSheetModel::setRemoteResults(QList<EatenHistoryFood> results) {
    // An equal answer is dropped without a signal, so the list is not refreshed for nothing.
    if (results == m_remoteResults)
        return;
    m_remoteResults = std::move(results);
    emit resultsChanged();
}

void ManualAddSheetModel::setSearchingRemote(bool searching) {
    if (searching == m_searchingRemote)
        return;
    m_searchingRemote = searching;
    emit resultsChanged();
}

void ManualAddSheetModel::setErrorText(std::optional<QString> text) {
    if (text == m_errorText)
        return;
    m_errorText = std::move(text);
    emit statusChanged();
}

void ManualAddSheetModel::setTerms(QList<ParseFoodSearchOutput::Term> terms) {
    // Only going from empty to empty is skipped. Non-empty terms build a new list model even when
    // they equal the old ones, so its state starts afresh.
    if (terms.isEmpty() && m_terms.isEmpty())
        return;
    m_terms = std::move(terms);
    // The list's own callback leads here through resetAfterParsedCommit, so deleting it at once
    // could destroy it while its code still runs.
    if (m_parsedList) {
        // The view may still hold the old list's rows until its next turn.
        m_parsedList->deleteLater();
        m_parsedList = nullptr;
    }
    if (!m_terms.isEmpty()) {
        m_parsedList = new ParsedFoodSearchListModel(
            m_terms, m_mealType, m_date, [this] { resetAfterParsedCommit(); }, m_services.api,
            this);
    }
    emit termsChanged();
}

void ManualAddSheetModel::setFieldFocused(bool focused) {
    if (focused == m_fieldFocused)
        return;
    m_fieldFocused = focused;
    emit fieldFocusedChanged();
}

void ManualAddSheetModel::setQuery(const QString& query) {
    if (query == m_query)
        return;
    // Taken before the query changes, to compare with afterwards. Going from "" to "a" without a
    // photo flips it and signals the status; going from "a" to "ab" does not.
    const bool hadInput = hasSearchInput();
    m_query = query;
    m_localMatches.reset();
    // Sets the pending flag and may clear the history without signalling; the resultsChanged below
    // announces both, together with the new local matches.
    runHistorySearch();
    emit queryChanged();
    // One refresh of the list per keystroke, with the pending flag already set.
    emit resultsChanged();
    if (hadInput != hasSearchInput())
        emit statusChanged();
}

// --- Appearance and hand-over ------------------------------------------------------

void ManualAddSheetModel::appeared() {
    if (m_services.cache)
        m_services.cache->seedIfNeeded();
    // A repeated call restarts the delay instead of leaving two focus callbacks pending.
    if (m_focusTicket)
        m_services.scheduler->cancel(*m_focusTicket);
    m_focusTicket = m_services.scheduler->schedule(focusDelayMs, [this] {
        // The ticket is spent once the callback runs, so it is forgotten before anything could try
        // to cancel it.
        m_focusTicket.reset();
        setFieldFocused(true);
    });
}

void ManualAddSheetModel::disappeared() {
    stopHistorySearch();
    if (m_focusTicket) {
        m_services.scheduler->cancel(*m_focusTicket);
        m_focusTicket.reset();
        setFieldFocused(true);
    }
    handOverSelection();
}

void ManualAddSheetModel::handOverSelection() {
    if (m_handedOver)
        return;
    // Set before the check for an empty selection, so a first call with nothing selected also uses
    // up the single hand-over.
    m_handedOver = true;
    if (m_selected.isEmpty())
        return;
    QList<AddMealEntryInput> entries;
    entries.reserve(m_selected.size());
    for (const SelectedItem& item : m_selected)
        entries.append(entryInput(item));
    // Calls a local copy, so the function stays alive for the whole call even if the presenter
    // destroys this model from inside it. No member is touched after the call.
    const SubmitSelection submit = m_onSubmitSelection;
    if (submit)
        submit(entries);
}

AddMealEntryInput ManualAddSheetModel::entryInput(const SelectedItem& item) const {
    return {item.foodId, m_mealType, ParsedFoodSearchListModel::amountGrams(item.amount)};
}

// --- History search ----------------------------------------------------------------

void ManualAddSheetModel::stopHistorySearch() {
    // Moving the generation on makes an older callback or coroutine fail its comparison, even if
    // it resumes after the cancelling below.
    ++m_historyGeneration;
    if (m_historyTicket) {
        m_services.scheduler->cancel(*m_historyTicket);
        m_historyTicket.reset();
    }
    // Aborts the request of the previous query, if one is under way.
    delete m_historyScope.data();
}

void ManualAddSheetModel::runHistorySearch() {
    stopHistorySearch();
    const QString text = trimBlanks(m_query);
    // Counts code points, not UTF-16 units: "a" and a single emoji stored as two units both count
    // as one and start no search, while "ab" counts as two and does.
    m_searchingRemote = text.toUcs4().size() >= 2;
    if (!m_searchingRemote) {
        m_remoteResults.clear();
        return;
    }
    // Earlier results stay in place during the pause and the request, until the new answer
    // replaces them. Typing "eg" and then "egg" within 250 ms cancels the first ticket, so only
    // "egg" is sent.
    const quint64 generation = m_historyGeneration;
    m_historyTicket = m_services.scheduler->schedule(historyPauseMs, [this, generation, text] {
        m_historyTicket.reset();
        if (generation == m_historyGeneration)
            fetchHistory(generation, text);
    });
}

OwnedTask ManualAddSheetModel::fetchHistory(quint64 generation, QString text) {
    QList<EatenHistoryFood> results;
    // The request is tied to this object, so stopHistorySearch can abort it by deleting the scope.
    // The QPointer turns null on deletion, which makes a later delete through it do nothing.
    auto* scope = new QObject(this);
    m_historyScope = scope;
    try {
        if (!m_services.api)
            throw APIError::transport(QStringLiteral("no backend client"));
        // The text travels only as the one "q" value of this route.
        const EatenHistoryResponse response =
            co_await m_services.api->request(Endpoints::eatenHistory(text), scope);
        results = response.results;
    } catch (const std::exception& error) {
        if (generation == m_historyGeneration)
            qCDebug(manualAddLog) << "history search failed:" << describe(error);
    }
    // An outdated run must not touch the scope: the stopHistorySearch that moved the generation on
    // has already deleted it, and m_historyScope may belong to a newer request.
    if (generation != m_historyGeneration)
        co_return;
    delete scope;
    // After a failure the results are empty here, so the rows of an earlier query are cleared too
    // and no error line is set.
    setRemoteResults(std::move(results));
    setSearchingRemote(false);
}

// --- AI search -----------------------------------------------------------------------

OwnedTask ManualAddSheetModel::runAISearch() {
    // One search at a time; without text or a photo there is nothing to send.
    if (m_searching || !hasSearchInput())
        co_return;
    m_searching = true;
    m_errorText.reset();
    emit statusChanged();
    // The previous search's list and the history rows go before the request starts, so neither
    // stands beside the new search.
    setTerms({});
    setRemoteResults({});

    // Text and image key are copied before the wait, so edits made meanwhile do not change this
    // request.
    const QString trimmed = trimBlanks(m_query);
    const std::optional<QString> text =
        trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
    const std::optional<QString> imageKey = m_imageKey;

    QList<ParseFoodSearchOutput::Term> terms;
    std::optional<QString> error;
    try {
        if (!m_services.api)
            throw APIError::transport(QStringLiteral("no backend client"));
        const auto envelope =
            co_await m_services.api->request(Endpoints::parseFoodSearch(text, imageKey));
        if (!envelope.error) {
            // A reply with neither an error nor a value leaves the terms empty and is reported as
            // no foods found, just like an empty list.
            if (envelope.value)
                terms = envelope.value->terms;
            if (terms.isEmpty())
                error = noFoodsFound;
        } else if (*envelope.error == QLatin1String("analysis_failed")) {
            error = couldNotRead;
        } else {
            error = couldNotSearch;
        }
    } catch (const std::exception& failure) {
        qCDebug(manualAddLog) << "AI search failed:" << describe(failure);
        error = couldNotSearch;
    }
    // On each failure path the terms are still empty and the old ones already cleared, so this
    // signals nothing and only the error line appears.
    setTerms(std::move(terms));
    m_errorText = std::move(error);
    m_searching = false;
    emit statusChanged();
}

// --- Photo ---------------------------------------------------------------------------

OwnedTask ManualAddSheetModel::attachPhoto(QImage image) {
    // Only the re-encoded pixels go up, never a file's own bytes and their
    // metadata.
    const std::optional<QByteArray> data = image.isNull() ? std::nullopt : uploadJPEGData(image);
    if (!data) {
        setErrorText(couldNotUsePhoto);
        co_return;
    }
    m_uploading = true;
    m_errorText.reset();
    emit statusChanged();
    try {
        if (!m_services.api)
            throw APIError::transport(QStringLiteral("no backend client"));
        const QString key =
            co_await m_services.api->uploadImage(*data, QStringLiteral("photo.jpg"));
        // Key and thumbnail are set together and only after success, so a failed upload leaves a
        // photo attached earlier as it was.
        m_imageKey = key;
        m_thumbnail = image;
    } catch (const std::exception& failure) {
        qCDebug(manualAddLog) << "photo upload failed:" << describe(failure);
        m_errorText = couldNotUploadPhoto;
    }
    m_uploading = false;
    emit statusChanged();
}

bool ManualAddSheetModel::pickPhotoItem(const QString& item) {
    // removePhoto forgets the item, so the same picture can be picked again after it was removed.
    if (m_photoItem == item)
        return false;
    m_photoItem = item;
    return true;
}

void ManualAddSheetModel::photoLoadFailed() {
    setErrorText(couldNotLoadPhoto);
}

void ManualAddSheetModel::removePhoto() {
    // An upload still under way is not stopped: when it succeeds, its photo
    // becomes the attached one.
    m_thumbnail = QImage();
    m_imageKey.reset();
    m_photoItem.reset();
    emit statusChanged();
}

// --- Selection -----------------------------------------------------------------------

void ManualAddSheetModel::toggleSelection(const QString& foodId, const QString& name) {
    setErrorText(std::nullopt);
    for (qsizetype i = 0; i < m_selected.size(); ++i) {
        // Taking a food out leaves the query and the focus alone; only adding one starts a new
        // search.
        if (m_selected.at(i).foodId == foodId) {
            m_selected.removeAt(i);
            emit resultsChanged();
            return;
        }
    }
    // Added first, so that each signal sent below already finds the food among the selected rows.
    m_selected.append({foodId, name, QString()});
    // The text has to be read before setQuery clears it. Picking a food after typing "oats"
    // teaches the cache "oats" as an alias for that food's id.
    const QString trimmed = trimBlanks(m_query);
    if (!trimmed.isEmpty() && m_services.cache)
        m_services.cache->learnAlias(trimmed, foodId);
    // With the query already empty this returns early and signals nothing, so the explicit
    // resultsChanged below is what shows the new selection.
    setQuery(QString());
    setRemoteResults({});
    emit resultsChanged();
    // setFieldFocused stays silent when the flag is already true, so the signal is sent by hand in
    // that case; either way it goes out once.
    if (m_fieldFocused)
        emit fieldFocusedChanged(); // the field takes the keyboard back
    setFieldFocused(true);
    Haptics::selectionChanged();
}

void ManualAddSheetModel::removeSelected(const QString& foodId) {
    setErrorText(std::nullopt);
    // toggleSelection keeps the ids unique, so at most one item goes; an unknown id changes no
    // rows and sends no resultsChanged.
    const qsizetype removed =
        m_selected.removeIf([&](const SelectedItem& item) { return item.foodId == foodId; });
    if (removed > 0)
        emit resultsChanged();
}

void ManualAddSheetModel::setAmount(const QString& foodId, const QString& text) {
    for (SelectedItem& item : m_selected) {
        if (item.foodId != foodId)
            continue;
        setErrorText(std::nullopt);
        const QString kept = ParsedFoodSearchListModel::numericCharacters(text);
        // When filtering leaves the old amount, the list is not refreshed. The error line is
        // cleared even then, but not for an id that is not selected.
        if (kept != item.amount) {
            item.amount = kept;
            emit resultsChanged();
        }
        return;
    }
}

void ManualAddSheetModel::resetAfterParsedCommit() {
    // Clears what the AI search used and produced but keeps m_selected, so foods picked by hand
    // are still handed over when the sheet goes away.
    setTerms({});
    setQuery(QString());
    setRemoteResults({});
    m_imageKey.reset();
    m_thumbnail = QImage();
    m_photoItem.reset();
    m_errorText.reset();
    // Covers the photo and the error line together, as those fields are reset directly without a
    // signal of their own.
    emit statusChanged();
    setFieldFocused(true);
}
