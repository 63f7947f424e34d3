#pragma once

#include "health/TrainingLinkPickerModel.h"

#include <QHash>
#include <QWidget>

#include <optional>

class QPushButton;
class QVBoxLayout;
class TrainingRow;

// Links a checkup field to training types, a whole category, or both.
// "Done" reports the choice (`confirmed`) and closes the window; "Cancel"
// closes it without a word.
class TrainingLinkPickerSheet : public QWidget {
    Q_OBJECT

public:
    explicit TrainingLinkPickerSheet(TrainingLinkPickerModel* model, QWidget* parent = nullptr);

    TrainingRow* typeRow(const QString& id) const { return m_typeRows.value(id); }
    TrainingRow* groupRow(const QString& key) const { return m_groupRows.value(key); }
    QPushButton* doneButton() const { return m_done; }
    QPushButton* cancelButton() const { return m_cancel; }

signals:
    // "Done": the types and the category the field is now linked to.
    void confirmed(const QStringList& typeIds, const std::optional<QString>& category);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void build();
    void apply();

    TrainingLinkPickerModel* m_model;
    QVBoxLayout* m_rowsLayout;
    QHash<QString, TrainingRow*> m_typeRows;
    QHash<QString, TrainingRow*> m_groupRows;
    QPushButton* m_done;
    QPushButton* m_cancel;
};
