/*
 * Presents the store to the screens: it forwards the store's signals and turns user actions into
 * store calls, keeping no copy of the state. Ingredient edits go through the store's
 * `editPayload`, which runs the edit at once on a copy and signals only if something changed. The
 * destructor hands the store back with `release`, so the store must still exist at that point.
 */
#include "food/EstimateFlowModel.h"

EstimateFlowModel::EstimateFlowModel(EstimateFoodStore* store, QObject* parent)
    : QObject(parent)
    , m_store(store) {
    // Signal-to-signal connections: screens listen to this object alone and read the new value
    // back through its getters.
    connect(store, &EstimateFoodStore::phaseChanged, this, &EstimateFlowModel::phaseChanged);
    connect(store, &EstimateFoodStore::modeChanged, this, &EstimateFlowModel::modeChanged);
    connect(store, &EstimateFoodStore::descriptionTextChanged, this,
            &EstimateFlowModel::descriptionTextChanged);
    connect(store, &EstimateFoodStore::pickedImageChanged, this,
            &EstimateFlowModel::pickedImageChanged);
    connect(store, &EstimateFoodStore::payloadChanged, this, &EstimateFlowModel::payloadChanged);
    connect(store, &EstimateFoodStore::confirmResultChanged, this,
            &EstimateFlowModel::confirmResultChanged);
    connect(store, &EstimateFoodStore::busyChanged, this, &EstimateFlowModel::busyChanged);
    connect(store, &EstimateFoodStore::errorStateChanged, this,
            &EstimateFlowModel::errorStateChanged);
}

EstimateFlowModel::~EstimateFlowModel() {
    // The store outlives this presentation only while a run still goes.
    m_store->release();
}

void EstimateFlowModel::backToInput() {
    if (m_store->phase() != Phase::input)
        m_store->setPhase(Phase::input);
}

void EstimateFlowModel::submit() {
    // Typed-in ingredients already carry their figures and go straight to the proposal; the other
    // modes need the analysis first.
    if (m_store->usesAnalysis())
        m_store->analyzeAndPropose();
    else
        m_store->propose();
}

std::unique_ptr<EstimateProposalModel> EstimateFlowModel::makeProposal() const {
    return std::make_unique<EstimateProposalModel>(m_store);
}

void EstimateFlowModel::addIngredient() {
    m_store->editPayload([](EstimateRequestBody& body) {
        // The list may be unset, in which case the first row starts a new one.
        QList<EstimateIngredient> rows = body.ingredients.value_or(QList<EstimateIngredient>());
        rows.append(EstimateIngredient{});
        body.ingredients = rows;
    });
}

void EstimateFlowModel::setIngredientName(qsizetype index, const QString& name) {
    // Capturing by reference works because the edit has finished before `editPayload` returns.
    m_store->editPayload([&](EstimateRequestBody& body) {
        if (body.ingredients && index >= 0 && index < body.ingredients->size())
            (*body.ingredients)[index].name = name;
    });
}

void EstimateFlowModel::setIngredientAmount(qsizetype index, const QString& amount) {
    m_store->editPayload([&](EstimateRequestBody& body) {
        // A cleared amount stays as empty text.
        if (body.ingredients && index >= 0 && index < body.ingredients->size())
            (*body.ingredients)[index].amountDescription = amount;
    });
}

void EstimateFlowModel::removeIngredient(qsizetype index) {
    m_store->editPayload([&](EstimateRequestBody& body) {
        // Leaving the copy untouched means no `payloadChanged` is sent.
        if (!body.ingredients || index < 0 || index >= body.ingredients->size())
            return;
        body.ingredients->removeAt(index);
        // An empty list goes back to unset, the state before the first row was added.
        if (body.ingredients->isEmpty())
            body.ingredients.reset();
    });
}
