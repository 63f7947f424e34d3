#pragma once

#include "net/UserScale.h"

#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>

class ScalePairingModel;
class ScalesStore;

// The "SCALES" block of the account sheet: the user's scales as the store
// holds them, loading each time it is shown and after a scale was added,
// renaming and removing through the store.
class ScalesSectionModel : public QObject {
    Q_OBJECT

public:
    ScalesSectionModel(ScalesStore& store,
                       std::function<std::unique_ptr<ScalePairingModel>()> makePairing,
                       QObject* parent = nullptr);

    const QList<UserScale>& scales() const;
    // "Weight", then "Body fat" when the scale measures body composition.
    static QStringList chips(const UserScale& scale);

    void shown();
    // The rename alert's Save: trimmed; a blank name sends nothing.
    void commitRename(const QString& id, const QString& text);
    void remove(const QString& id);
    // The pairing screen for "Add a scale"; each scale it adds reloads.
    std::unique_ptr<ScalePairingModel> makePairing();

signals:
    void scalesChanged();

private:
    ScalesStore& m_store;
    std::function<std::unique_ptr<ScalePairingModel>()> m_makePairing;
};
