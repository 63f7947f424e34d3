#pragma once

#include "net/TrainingTypeItem.h"
#include "platform/OwnedTask.h"

#include <QObject>
#include <QStringList>

#include <functional>
#include <optional>

class APIClient;

// The user's training-type catalogue: the types and their category names, as
// the backend lists them. Each screen that needs the catalogue makes its own
// store and loads it; nothing of it is kept on the device.
class TrainingTypesStore : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY changed)
    Q_PROPERTY(bool didLoad READ didLoad NOTIFY changed)

public:
    explicit TrainingTypesStore(APIClient* api, QObject* parent = nullptr);

    const QList<TrainingTypeItem>& types() const { return m_types; }
    const QStringList& categories() const { return m_categories; }
    bool isLoading() const { return m_isLoading; }
    // A load has ended, whatever its outcome.
    bool didLoad() const { return m_didLoad; }
    const std::optional<QString>& error() const { return m_error; }

    // Called after the catalogue was changed through this store; nothing by
    // default.
    void setOnChanged(std::function<void()> onChanged) { m_onChanged = std::move(onChanged); }
    const std::function<void()>& onChanged() const { return m_onChanged; }

    // Asks the backend for the catalogue. A failed load keeps what the store
    // held and records the failure in `error`.
    OwnedTask load();

signals:
    void changed();

private:
    APIClient* m_api;
    QList<TrainingTypeItem> m_types;
    QStringList m_categories;
    bool m_isLoading = false;
    bool m_didLoad = false;
    std::optional<QString> m_error;
    std::function<void()> m_onChanged = [] {};
};
