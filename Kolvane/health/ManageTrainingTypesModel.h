#pragma once

#include "day/TrainingTypesStore.h"
#include "platform/OwnedTask.h"

#include <QObject>

#include <functional>

class APIClient;
class Clock;
class TrainingTypeFormModel;

// The catalogue screen: its own store, loaded on the first appearance, the
// add and edit forms over that same store, and removal after a confirmation.
// Every successful change reloads the list and calls the host's `onChanged`.
// GUI thread only.
class ManageTrainingTypesModel : public QObject {
    Q_OBJECT

public:
    // `clock` is required.
    ManageTrainingTypesModel(APIClient* api, const Clock* clock, bool sheetConnected,
                             std::function<void()> onChanged, QObject* parent = nullptr);

    TrainingTypesStore& store() { return *m_store; }
    using Section = TrainingTypesStore::Section;
    // The catalogue by category, in display order.
    QList<Section> sections() const { return m_store->grouped(); }
    const std::optional<QString>& error() const { return m_store->error(); }
    bool sheetConnected() const { return m_sheetConnected; }

    // The spinner shows during the first load only.
    bool showsSpinner() const { return m_store->isLoading() && !m_store->didLoad(); }
    // The empty-state row shows once a load ended without types.
    bool showsEmptyState() const { return m_store->didLoad() && m_store->types().isEmpty(); }

    // Installs the host's callback and loads the catalogue the first time.
    OwnedTask appear();
    // The add form, or the edit form of `type`, over this screen's store.
    TrainingTypeFormModel* makeAddForm(QObject* parent);
    TrainingTypeFormModel* makeEditForm(const TrainingTypeItem& type, QObject* parent);
    // The confirmed removal; the row goes when the reloaded list drops it.
    void remove(const TrainingTypeItem& type);

    // The removal dialog's title.
    static QString removeTitle(const std::optional<TrainingTypeItem>& type);
    // A type row's second line (with a connected spreadsheet) and third line.
    std::optional<QString> sheetLine(const TrainingTypeItem& type) const;
    static std::optional<QString> lastLoggedLine(const TrainingTypeItem& type,
                                                 const QDateTime& now);
    // The third line as of now.
    std::optional<QString> lastLoggedLine(const TrainingTypeItem& type) const;

signals:
    // The store changed (list, loading, error).
    void changed();

private:
    OwnedTask runRemoval(QString typeId);

    const Clock* m_clock;
    bool m_sheetConnected;
    std::function<void()> m_onChanged;
    TrainingTypesStore* m_store;
};
