/*
 * Keeps the user's choices for a list of searched foods and adds them as meal entries. Each term
 * has a state at the same index, holding the chosen food, the amount text and whether the row is
 * expanded. The edits change that state and emit changed(); entries() combines terms and states
 * into the request's input, and add() sends it, then records an error or calls the owner back.
 */
#include "chat/tools/ParsedFoodSearchListModel.h"

#include "chat/tools/ToolJson.h"
#include "net/APIClient.h"
#include "net/APIError.h"
#include "platform/Haptics.h"

#include <charconv>
#include <unicode/uchar.h>

ParsedFoodSearchListModel::ParsedFoodSearchListModel(QList<Term> terms, QString mealType,
                                                     QString date,
                                                     std::function<void()> onCommitted,
                                                     APIClient* api, QObject* parent)
    : QObject(parent)
    , m_terms(std::move(terms))
    , m_mealType(std::move(mealType))
    , m_date(std::move(date))
    , m_onCommitted(std::move(onCommitted))
    , m_api(api) {
    // One state per term, so an index valid for one list is valid for the other. This reads
    // m_terms because the parameter has been moved from.
    m_states.reserve(m_terms.size());
    for (const Term& term : m_terms)
        m_states.append(initialState(term));
}

ParsedFoodSearchListModel::TermState ParsedFoodSearchListModel::initialState(const Term& term) {
    TermState state;
    // The preselected id wins even when no candidate has it; chosenCandidate() then falls back to
    // the first.
    if (term.preselectedFoodId)
        state.chosenFoodId = *term.preselectedFoodId;
    else if (!term.candidates.isEmpty())
        state.chosenFoodId = term.candidates.first().foodId;
    // A quantity that cannot round to a whole number leaves the field empty.
    if (term.quantityG) {
        if (const auto grams = ToolJson::wholeNumber(*term.quantityG))
            state.amount = QString::number(*grams);
    }
    return state;
}

// The row shows the candidate matching the choice, or the first one when
// none does; the add takes the same one, so a row never shows one food and
// adds another.
std::optional<ParsedFoodSearchListModel::Candidate>
ParsedFoodSearchListModel::chosenCandidate(const Term& term, const TermState& state) {
    for (const Candidate& candidate : term.candidates) {
        if (candidate.foodId == state.chosenFoodId)
            return candidate;
    }
    if (term.candidates.isEmpty())
        return std::nullopt;
    return term.candidates.first();
}

// Keeps the first four numeric characters of a text and drops the rest: "12a345" gives "1234".
QString ParsedFoodSearchListModel::numericCharacters(const QString& text) {
    QString kept;
    int count = 0;
    // Goes by code points, so a digit stored as a surrogate pair counts once and is not split.
    for (const char32_t codePoint : text.toUcs4()) {
        if (count == 4)
            break;
        // Unicode's numeric type also covers characters such as "½". They may stand in the field,
        // but amountGrams() refuses them as not ASCII.
        if (u_getIntPropertyValue(UChar32(codePoint), UCHAR_NUMERIC_TYPE) == U_NT_NONE)
            continue;
        kept.append(QString::fromUcs4(&codePoint, 1));
        ++count;
    }
    return kept;
}

// Reads the text as a whole number of grams from 1 up: "0150" gives 150, while "0", an empty text
// or one beyond 64 bits gives nothing.
std::optional<double> ParsedFoodSearchListModel::amountGrams(const QString& amount) {
    QByteArray ascii;
    for (const QChar c : amount) {
        if (c.unicode() > 0x7F)
            return std::nullopt;
        ascii.append(char(c.unicode()));
    }
    const char* begin = ascii.constData();
    const char* end = begin + ascii.size();
    // from_chars takes no leading plus, so one is skipped here.
    if (begin != end && *begin == '+')
        ++begin;
    if (begin == end || *begin == '+')
        return std::nullopt;
    qint64 value = 0;
    const auto [last, error] = std::from_chars(begin, end, value);
    // from_chars stops at the first character it cannot use, so the test of `last` is what refuses
    // "12x".
    if (error != std::errc() || last != end || value < 1)
        return std::nullopt;
    return double(value);
}

QString ParsedFoodSearchListModel::addTitle() const {
    return m_terms.size() == 1 ? tr("Add food") : tr("Add all foods");
}

std::optional<ParsedFoodSearchListModel::Candidate>
ParsedFoodSearchListModel::chosen(qsizetype index) const {
    if (!valid(index))
        return std::nullopt;
    return chosenCandidate(m_terms[index], m_states[index]);
}

QList<ParsedFoodSearchListModel::Candidate>
ParsedFoodSearchListModel::alternatives(qsizetype index) const {
    QList<Candidate> others;
    if (!valid(index))
        return others;
    // Apart from the food the row shows, which is the chosen one or, when the
    // choice matches none, the first.
    const auto shown = chosenCandidate(m_terms[index], m_states[index]);
    for (const Candidate& candidate : m_terms[index].candidates) {
        // Compared by id, so a duplicate of the shown food is left out too.
        if (!shown || candidate.foodId != shown->foodId)
            others.append(candidate);
    }
    return others;
}

void ParsedFoodSearchListModel::toggleExpanded(qsizetype index) {
    if (!valid(index))
        return;
    m_states[index].expanded = !m_states[index].expanded;
    emit changed();
}

void ParsedFoodSearchListModel::choose(qsizetype index, const QString& foodId) {
    if (!valid(index))
        return;
    // Stored without a look at the candidates; an id that matches none makes the row show the
    // first.
    m_states[index].chosenFoodId = foodId;
    m_states[index].expanded = false;
    emit changed();
}

QString ParsedFoodSearchListModel::setAmountText(qsizetype index, const QString& text) {
    if (!valid(index))
        return {};
    const QString kept = numericCharacters(text);
    if (kept != m_states[index].amount) {
        m_states[index].amount = kept;
        emit changed();
    }
    // Returned even when the state did not change: "12x" typed over "12" emits nothing, yet the
    // caller can still put "12" back.
    return kept;
}

QList<AddMealEntryInput> ParsedFoodSearchListModel::entries() const {
    QList<AddMealEntryInput> list;
    for (qsizetype i = 0; i < m_terms.size(); ++i) {
        const auto food = chosenCandidate(m_terms[i], m_states[i]);
        // A term without a usable food is skipped, so the list may be shorter than the terms.
        if (!food || food->foodId.isEmpty())
            continue;
        // An amount that does not read goes along as no value, not as zero.
        list.append({food->foodId, m_mealType, amountGrams(m_states[i].amount)});
    }
    return list;
}

OwnedTask ParsedFoodSearchListModel::add() {
    if (m_committing)
        co_return;
    const QList<AddMealEntryInput> list = entries();
    if (list.isEmpty()) {
        m_errorText = nothingToAdd;
        emit changed();
        co_return;
    }
    // Set before the co_await, so that a second add() during the request returns at once.
    m_committing = true;
    m_errorText.reset();
    emit changed();
    bool succeeded = false;
    try {
        if (!m_api)
            throw APIError::transport(QStringLiteral("no backend client"));
        auto endpoint = Endpoints::addMealEntries(list, m_date);
        const auto envelope = co_await m_api->request(std::move(endpoint));
        // An answer that arrives but carries an error counts as a failure too.
        succeeded = !envelope.error;
    } catch (const std::exception&) {
        succeeded = false;
    }
    // Cleared before the signal of either outcome, so listeners no longer see a commit running.
    m_committing = false;
    if (!succeeded) {
        m_errorText = addFailed;
        emit changed();
        co_return;
    }
    Haptics::impact(HapticImpactStyle::medium);
    emit changed();
    // Last, and through a copy: the owner may drop this list from inside.
    const auto onCommitted = m_onCommitted;
    // Calling an empty std::function would throw, so an owner may leave the callback out.
    if (onCommitted)
        onCommitted();
}
