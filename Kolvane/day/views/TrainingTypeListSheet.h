#pragma once

#include "net/TrainingTypeItem.h"

#include <QSet>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QListWidget;

// A two-way binding to a value its owner keeps: the sheet reads and writes the
// owner's value directly.
template <class T>
struct ValueBinding {
    std::function<T()> get;
    std::function<void(const T&)> set;
};

// The training types to choose from, each with a check box. The least form
// until the training screens land: it lists and selects; creating a type there
// calls `onAdd` with the new item.
class TrainingTypeListSheet : public QWidget {
    Q_OBJECT

public:
    struct Fields {
        QList<TrainingTypeItem> types;
        ValueBinding<QSet<QString>> selectedIds;
        std::function<void(const TrainingTypeItem&)> onAdd;
        std::optional<QString> restrictToCategory;
        std::function<void()> onDone;
        std::function<void()> onSelectionChanged;
    };

    // The types the sheet lists: with a category, only those whose category
    // (absent counts as empty) equals it ignoring case.
    static QList<TrainingTypeItem> listedTypes(const Fields& fields);

    explicit TrainingTypeListSheet(Fields fields, QWidget* parent = nullptr);

    QListWidget* list() const { return m_list; }

private:
    void rowChanged(const QString& id, bool checked);

    Fields m_fields;
    QListWidget* m_list;
};
