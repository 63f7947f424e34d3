#pragma once

#include "scale/ScalePairingModel.h"
#include "scale/ScaleWeighInModel.h"

#include <QObject>

#include <functional>
#include <memory>

class ScaleSyncCoordinator;

// The "Use scale" link where a weight is entered: opens the pairing screen
// while no scale is bound, else the weigh-in sheet (starting the
// coordinator), and reports each weight the coordinator records.
class ScaleEntryLinkModel : public QObject {
    Q_OBJECT

public:
    enum class Flow {
        none,
        pair,
        weighIn
    };

    struct Makers {
        std::function<std::unique_ptr<ScalePairingModel>()> pairing;
        std::function<std::unique_ptr<ScaleWeighInModel>()> weighIn;
    };

    ScaleEntryLinkModel(ScaleSyncCoordinator& coordinator, Makers makers,
                        std::function<void(double)> onWeightSaved, QObject* parent = nullptr);

    Flow flow() const { return m_flow; }
    // The click: which sheet to show.
    void choose();
    // The pairing screen added a scale: the weigh-in sheet comes next.
    void pairingAdded();
    // The weigh-in sheet came on screen.
    void weighInShown();
    // The link's sheet went, however it was closed.
    void sheetDismissed();

    std::unique_ptr<ScalePairingModel> makePairing() { return m_makers.pairing(); }
    std::unique_ptr<ScaleWeighInModel> makeWeighIn() { return m_makers.weighIn(); }

signals:
    void flowChanged();

private:
    void setFlow(Flow flow);

    ScaleSyncCoordinator& m_coordinator;
    Makers m_makers;
    std::function<void(double)> m_onWeightSaved;
    Flow m_flow = Flow::none;
};
