/*
 * Backs the review of a proposed estimate: it keeps the user's edits, note and duplicate prompt,
 * and passes requests on to the flow's store. A new proposal in the store reseeds the edits;
 * applying corrections writes the changed ones into the store's request body and asks for another
 * proposal, whose arrival is heard through the same signal. Logging a duplicate ends in a close
 * request once the store holds a result. The store is held weakly, so calls that need it after it
 * is gone fall back to an empty or default value or do nothing.
 */
#include "food/EstimateProposalModel.h"

#include "food/EstimateFoodStore.h"

#include <QCoreApplication>

#include <charconv>
#include <cmath>
#include <limits>

EstimateProposalModel::EstimateProposalModel(EstimateFoodStore* store, QObject* parent)
    : QObject(parent)
    , m_store(store) {
    // The store signals a proposal only when it differs field by field.
    connect(store, &EstimateFoodStore::proposalChanged, this, &EstimateProposalModel::seedEdits);
    connect(store, &EstimateFoodStore::logExistingResultChanged, this, [this] {
        if (m_store && m_store->logExistingResult())
            emit closeRequested();
    });
    // Has to stay behind the seedEdits connection: Qt calls slots in connection order, so whoever
    // hears the forwarded signal already reads the new edit values.
    connect(store, &EstimateFoodStore::proposalChanged, this,
            &EstimateProposalModel::proposalChanged);
    connect(store, &EstimateFoodStore::errorStateChanged, this,
            &EstimateProposalModel::errorStateChanged);
    connect(store, &EstimateFoodStore::busyChanged, this, &EstimateProposalModel::busyChanged);
    connect(store, &EstimateFoodStore::mealTypeChanged, this,
            &EstimateProposalModel::mealTypeChanged);
    // A proposal already in the store sends no signal, so it is picked up here.
    seedEdits();
}

const std::optional<ProposeFoodEstimateResponse>& EstimateProposalModel::proposal() const {
    // The function returns a reference, so the empty value needs static storage; a plain local
    // would dangle.
    static const std::optional<ProposeFoodEstimateResponse> none;
    return m_store ? m_store->proposal() : none;
}

const std::optional<EstimateError>& EstimateProposalModel::errorState() const {
    static const std::optional<EstimateError> none;
    return m_store ? m_store->errorState() : none;
}

void EstimateProposalModel::clearError() {
    if (m_store)
        m_store->setErrorState(std::nullopt);
}

EstimateMealType EstimateProposalModel::mealType() const {
    return m_store ? m_store->mealType() : EstimateMealType{};
}

void EstimateProposalModel::setMealType(EstimateMealType meal) {
    if (m_store)
        m_store->setMealType(meal);
}

void EstimateProposalModel::toggleAssumptions() {
    m_showAllAssumptions = !m_showAllAssumptions;
    emit assumptionsChanged();
}

QStringList EstimateProposalModel::visibleAssumptions() const {
    if (!m_store || !m_store->proposal())
        return {};
    const QStringList& all = m_store->proposal()->assumptions;
    if (m_showAllAssumptions || all.size() <= 2)
        return all;
    return all.mid(0, 2);
}

// The bound of 3 matches the two in visibleAssumptions, so the button appears just when there is
// something to fold.
std::optional<QString> EstimateProposalModel::assumptionsButtonTitle() const {
    if (!m_store || !m_store->proposal() || m_store->proposal()->assumptions.size() < 3)
        return std::nullopt;
    if (m_showAllAssumptions)
        return QCoreApplication::translate("EstimateProposalView", "Show less");
    return QCoreApplication::translate("EstimateProposalView", "Show all (%1)")
        .arg(m_store->proposal()->assumptions.size());
}

void EstimateProposalModel::toggleCorrections() {
    m_showCorrections = !m_showCorrections;
    emit correctionsToggled();
}

double EstimateProposalModel::edit(Edit field) const {
    return m_edits[static_cast<int>(field)];
}

void EstimateProposalModel::setEdit(Edit field, double value) {
    m_edits[static_cast<int>(field)] = value;
}

void EstimateProposalModel::setCorrectionNote(const QString& note) {
    m_correctionNote = note;
}

double EstimateProposalModel::roundedToTenth(double value) {
    return std::round(value * 10) / 10;
}

// Dereferences the store and its proposal unchecked; callers test both first.
double EstimateProposalModel::proposalValue(Edit field) const {
    const ProposeFoodEstimateResponse& proposal = *m_store->proposal();
    switch (field) {
    case Edit::quantity:
        return proposal.fullQuantityG;
    case Edit::protein:
        return proposal.per100g.proteinG;
    case Edit::fat:
        return proposal.per100g.fatG;
    case Edit::carbs:
        return proposal.per100g.carbsG;
    case Edit::kcal:
        return proposal.per100g.kcal;
    }
    return 0;
}

void EstimateProposalModel::seedEdits() {
    if (!m_store || !m_store->proposal())
        return;
    for (Edit field : {Edit::quantity, Edit::protein, Edit::fat, Edit::carbs, Edit::kcal})
        setEdit(field, roundedToTenth(proposalValue(field)));
    m_correctionNote.clear();
    emit editsSeeded();
}

void EstimateProposalModel::applyCorrections() {
    if (!m_store || !m_store->proposal())
        return;
    const auto differs = [this](Edit field) {
        // Seeding alone can shift a value by about 0.05, which must not count as an edit: 12.34
        // seeds as 12.3, off by 0.04, and sets no override, while a typed 12.5 is off by 0.16 and
        // does.
        return std::abs(edit(field) - proposalValue(field)) > 0.05; // NaN: false
    };
    m_store->editPayload([&](EstimateRequestBody& body) {
        if (differs(Edit::quantity))
            body.overrideFullQuantityG = edit(Edit::quantity);
        if (differs(Edit::protein))
            body.overrideProteinPer100g = edit(Edit::protein);
        if (differs(Edit::carbs))
            body.overrideCarbsPer100g = edit(Edit::carbs);
        if (differs(Edit::fat))
            body.overrideFatPer100g = edit(Edit::fat);
        if (differs(Edit::kcal))
            body.overrideKcalPer100g = edit(Edit::kcal);
        const QString note = m_correctionNote.trimmed();
        if (!note.isEmpty())
            body.correctionNote = note;
    });
    m_store->repropose();
}

void EstimateProposalModel::logEstimate() {
    if (m_store)
        m_store->confirm();
}

void EstimateProposalModel::openDupPrompt(const EstimateDupCandidate& candidate) {
    // Without a proposal the prompt opens with "0", which parseGrams refuses. Otherwise 182.6 g
    // opens as "183"; the range is tested ahead of the cast because converting NaN, infinity or a
    // double too large for the integer type is undefined.
    double grams = 0;
    if (m_store && m_store->proposal())
        grams = std::round(m_store->proposal()->fullQuantityG);
    // A weight with no whole form reads as a dash, which the prompt will not
    // take.
    if (std::isfinite(grams) && std::abs(grams) < 9.0e15)
        m_dupAmountText = QString::number(static_cast<qint64>(grams));
    else
        m_dupAmountText = QStringLiteral("\u2013");
    m_dupPrompt = candidate;
    emit dupPromptChanged();
}

void EstimateProposalModel::closeDupPrompt() {
    if (!m_dupPrompt)
        return;
    m_dupPrompt.reset();
    emit dupPromptChanged();
}

std::optional<double> EstimateProposalModel::parseGrams(QString text) {
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    const QByteArray bytes = text.toUtf8();
    double value = 0;
    const char* begin = bytes.constData();
    const char* end = begin + bytes.size();
    const auto [stop, error] = std::from_chars(begin, end, value);
    // from_chars stops at the first character it cannot use, so "120g" leaves stop short of end
    // and is refused, while "82,5" has become 82.5 and passes.
    if (error != std::errc() || stop != end || bytes.isEmpty())
        return std::nullopt;
    // Phrased as a negated range so that NaN, which from_chars accepts as text, fails too.
    if (!(value >= 1 && value <= 5000))
        return std::nullopt;
    return value;
}

void EstimateProposalModel::logDuplicate(const EstimateDupCandidate& candidate) {
    const std::optional<double> grams = parseGrams(m_dupAmountText);
    if (!grams || !m_store)
        return;
    // Success is not known here: it arrives as logExistingResultChanged, which the constructor
    // turns into closeRequested.
    m_store->logExisting(candidate.id, *grams);
}
