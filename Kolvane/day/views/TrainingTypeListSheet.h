#pragma once

#include "net/TrainingTypeItem.h"

#include <QDialog>
#include <QHash>
#include <QSet>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class APIClient;
class QCheckBox;
class QLineEdit;
class QVBoxLayout;
class PulseLabel;

// The list of training types to choose from: a check per type that adds or
// removes its id from the chosen set (handed back at once through
// `onSelectedIdsChanged`, the set's binding), and a field that creates a new
// type by name and hands it to `onAdd`.
class TrainingTypeListSheet : public QDialog {
    Q_OBJECT

public:
    struct Fields {
        QList<TrainingTypeItem> types;
        QSet<QString> selectedIds;
        std::function<void(const QSet<QString>&)> onSelectedIdsChanged;
        std::function<void(const TrainingTypeItem&)> onAdd;
        std::optional<QString> restrictToCategory;
        std::function<void()> onDone;
        std::function<void()> onSelectionChanged;
    };

    TrainingTypeListSheet(APIClient* api, Fields fields, QWidget* parent = nullptr);
    void setFields(Fields fields);
    // Creates a type named `name` (trimmed; nothing for an empty name).
    QCoro::Task<bool> create(QString name);
    QLineEdit* nameField() const { return m_name; }

private:
    void rebuild();

    APIClient* m_api;
    Fields m_fields;
    QVBoxLayout* m_list;
    QLineEdit* m_name;
    PulseLabel* m_error;
    QHash<QString, QCheckBox*> m_checks;
    bool m_creating = false;
};
