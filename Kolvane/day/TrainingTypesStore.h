#pragma once

#include "day/TrainingEndpoints.h"
#include "day/TrainingTypeItem.h"
#include "platform/OwnedTask.h"

#include <QCoreApplication>
#include <QObject>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class APIClient;

// The user's training-type catalogue: the types and their category names, as
// the backend lists them, and the changes of it (add, update, remove). Each
// screen that needs the catalogue makes its own store and loads it; nothing of
// it is kept on the device. GUI thread only.
class TrainingTypesStore : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY changed)
    Q_PROPERTY(bool didLoad READ didLoad NOTIFY changed)

public:
    // One group of the catalogue by category.
    struct Section {
        QString category;
        QList<TrainingTypeItem> types;
        friend bool operator==(const Section&, const Section&) = default;
    };

    // A change of the catalogue: sends its request through the client and
    // yields the backend's refusal text, or nothing when it was done. Throws
    // when the request or the decoding of its answer fails.
    using Change = std::function<QCoro::Task<std::optional<QString>>(APIClient& api)>;

    explicit TrainingTypesStore(APIClient* api, QObject* parent = nullptr);

    // Sorted by sortOrder (a missing one counts as 0), keeping the backend's
    // order among equals.
    const QList<TrainingTypeItem>& types() const { return m_types; }
    const QStringList& categories() const { return m_categories; }
    bool isLoading() const { return m_isLoading; }
    // A load has ended, whatever its outcome; stays true.
    bool didLoad() const { return m_didLoad; }
    const std::optional<QString>& error() const { return m_error; }

    // Called after every successful change, once the catalogue was reloaded;
    // nothing by default.
    void setOnChanged(std::function<void()> onChanged);
    const std::function<void()>& onChanged() const { return m_onChanged; }

    // The types by category: the groups named in `categories` in that order,
    // then the other categories, then the types without one under "Other".
    QList<Section> grouped() const;
    // The name of the group of types without a category.
    static QString otherLabel();

    // Asks the backend for the catalogue. A failed load keeps what the store
    // held and records the failure in `error`; a refusal in the envelope
    // changes nothing but ends the load. Only the latest load applies its
    // answer: one that was overtaken by a later load is dropped.
    OwnedTask load();

    // Runs the change; on success reloads the catalogue, then calls
    // `onChanged` and returns true. A failure sets `error` and returns false.
    QCoro::Task<bool> mutate(Change change);

    static QCoro::Task<std::optional<QString>> postAddType(APIClient& api,
                                                           AddTrainingTypeBody body);
    static QCoro::Task<std::optional<QString>> postUpdateType(APIClient& api,
                                                              UpdateTrainingTypeBody body);
    static QCoro::Task<std::optional<QString>> postRemoveType(APIClient& api, QString typeId);

    // The text shown for a load that failed to reach or be understood.
    static QString errorText();
    // The text shown for a change that failed to reach or be understood.
    static QString saveErrorText();
    // The text shown for a change the backend refused with `refusal`.
    static QString refusalText(const QString& refusal);

    // The catalogue order: a stable sort by sortOrder, missing as 0.
    static QList<TrainingTypeItem> sorted(QList<TrainingTypeItem> types);
    // The category names derived from the types: each present, non-empty
    // category once, in plain text order.
    static QStringList derivedCategories(const QList<TrainingTypeItem>& types);

signals:
    void changed();

private:
    OwnedTask runMutation(Change change, std::shared_ptr<bool> succeeded);
    void setLoading(bool loading);
    void setError(const std::optional<QString>& error);

    APIClient* m_api;
    QList<TrainingTypeItem> m_types;
    QStringList m_categories;
    bool m_isLoading = false;
    bool m_didLoad = false;
    std::optional<QString> m_error;
    quint64 m_loadGeneration = 0;
    std::function<void()> m_onChanged = [] {};
};
