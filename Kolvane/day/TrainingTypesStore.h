#pragma once

#include "net/TrainingTypeItem.h"
#include "platform/OwnedTask.h"

#include <QList>
#include <QObject>
#include <QStringList>

#include <functional>
#include <optional>

class APIClient;

// The user's training-type catalogue: the types and the category names.
// Loads on request; a failed load keeps what it had. GUI thread only.
class TrainingTypesStore : public QObject {
    Q_OBJECT

public:
    explicit TrainingTypesStore(APIClient* api, QObject* parent = nullptr);

    const QList<TrainingTypeItem>& types() const { return m_types; }
    const QStringList& categories() const { return m_categories; }
    bool isLoading() const { return m_isLoading; }
    // A load has ended, whatever its outcome.
    bool didLoad() const { return m_didLoad; }
    const std::optional<QString>& error() const { return m_error; }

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
};
