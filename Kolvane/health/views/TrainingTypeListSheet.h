#pragma once

#include "day/TrainingTypeItem.h"
#include "day/TrainingTypeSections.h"

#include <QDateTime>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QAbstractButton;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;
class TrainingRow;
class TrainingTypeListModel;

// A two-way binding to a value its owner keeps: the sheet reads and writes the
// owner's value directly.
template <class T>
struct ValueBinding {
    std::function<T()> get;
    std::function<void(const T&)> set;
};

// The shared multi-select list of training types, grouped by category: a tap
// ticks or unticks one type in the host's bound set of ids. With a list model
// it also adds a type by name in place and opens the catalogue screen in its
// own stack. The close button emits `doneRequested`, then closes the sheet's
// window.
class TrainingTypeListSheet : public QWidget {
    Q_OBJECT

public:
    struct Fields {
        QList<TrainingTypeItem> types;
        ValueBinding<QSet<QString>> selectedIds;
        std::optional<QString> restrictToCategory;
        // The inline add and the way into the catalogue; without it the sheet
        // only lists and ticks.
        TrainingTypeListModel* model = nullptr;
        // Without a list model, the time the rows' "last logged" labels count
        // from (the host's clock); required then. A list model's clock is
        // read at each redraw instead.
        QDateTime now;
    };

    // The types the sheet lists: with a category, only those whose category
    // (absent counts as empty) equals it ignoring case.
    static QList<TrainingTypeItem> listedTypes(const Fields& fields);
    static QList<TrainingTypeSections::Section> sections(const Fields& fields);
    // "Today", "Yesterday", "4d ago", or a short date with the year; nothing
    // for a value that is not a day key.
    static std::optional<QString> lastLoggedLabel(const TrainingTypeItem& type,
                                                  const QDateTime& now);
    // The "min" tag shows for types counted in minutes.
    static bool showsMinutesTag(const TrainingTypeItem& type);
    // Whether the add field's text can be added ("Add" shows).
    static bool canAdd(const QString& text);

    explicit TrainingTypeListSheet(Fields fields, QWidget* parent = nullptr);

    // The host's list changed.
    void setTypes(const QList<TrainingTypeItem>& types);
    // Redraws the rows from the binding (the host changed the selection).
    void refresh();

    // The row of the type with `id`, when listed.
    TrainingRow* row(const QString& id) const;
    QLineEdit* addField() const { return m_addField; }
    QPushButton* addButton() const { return m_addButton; }
    QAbstractButton* closeButton() const { return m_close; }
    QLabel* errorLabel() const { return m_error; }
    QStackedWidget* stack() const { return m_stack; }

signals:
    // The inline add brought a new type back; a host that ticks it changes
    // the bound set before this returns.
    void typeAdded(const TrainingTypeItem& type);
    // The close button, before the sheet's window closes.
    void doneRequested();
    // A tap, or an added type the host ticked, changed the bound set.
    void selectionChanged();

private:
    void rebuild();
    void tap(const QString& id);
    void applyModel();
    void submit();
    void pushManage();

    Fields m_fields;
    QStackedWidget* m_stack;
    QWidget* m_rowsBox;
    QVBoxLayout* m_rowsLayout;
    QHash<QString, TrainingRow*> m_rows;
    QLineEdit* m_addField = nullptr;
    QPushButton* m_addButton = nullptr;
    QWidget* m_addSpinner = nullptr;
    TrainingRow* m_manage = nullptr;
    QLabel* m_error = nullptr;
    QAbstractButton* m_close;
    QAbstractButton* m_back;
    QLabel* m_title;
};
