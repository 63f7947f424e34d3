/*
 * Sits as a thin layer between the account sheet and the scales store: reads come straight from
 * the store's list, changes go back to it, and the store's change signal is passed on as this
 * object's own. It keeps no copy of the list, so there is nothing here to hold in step.
 */
#include "scale/ScalesSectionModel.h"

#include "scale/ScalePairingModel.h"
#include "scale/ScalesStore.h"

ScalesSectionModel::ScalesSectionModel(
    ScalesStore& store, std::function<std::unique_ptr<ScalePairingModel>()> makePairing,
    QObject* parent)
    : QObject(parent)
    , m_store(store)
    , m_makePairing(std::move(makePairing)) {
    connect(&store, &ScalesStore::scalesChanged, this, &ScalesSectionModel::scalesChanged);
}

const QList<UserScale>& ScalesSectionModel::scales() const {
    return m_store.scales();
}

QStringList ScalesSectionModel::chips(const UserScale& scale) {
    QStringList chips{tr("Weight")};
    if (scale.capabilities.contains(QStringLiteral("body_composition"), Qt::CaseSensitive))
        chips << tr("Body fat");
    return chips;
}

void ScalesSectionModel::shown() {
    m_store.load();
}

void ScalesSectionModel::commitRename(const QString& id, const QString& text) {
    const QString name = text.trimmed();
    if (name.isEmpty())
        return;
    m_store.rename(id, name);
}

void ScalesSectionModel::remove(const QString& id) {
    m_store.remove(id);
}

std::unique_ptr<ScalePairingModel> ScalesSectionModel::makePairing() {
    std::unique_ptr<ScalePairingModel> pairing = m_makePairing();
    // The store is both the connection's context and the lambda's only capture, so a pairing that
    // outlives this model can still start a reload.
    ScalesStore* store = &m_store;
    connect(pairing.get(), &ScalePairingModel::added, store, [store] { store->load(); });
    return pairing;
}
