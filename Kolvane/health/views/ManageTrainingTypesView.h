#pragma once

#include "day/TrainingTypeItem.h"
#include "ui/MessageSheet.h"

#include <QDialog>
#include <QHash>
#include <QPointer>
#include <QWidget>

#include <optional>

class ManageTrainingTypesModel;
class QAbstractButton;
class QDialog;
class QLabel;

class QVBoxLayout;
class TrainingRow;

// The catalogue screen: every training type by category; "+" adds a type, a
// row opens its edit form, and "Remove" (the row's context menu or the Delete
// key) removes it after a confirmation.
class ManageTrainingTypesView : public QWidget {
    Q_OBJECT

public:
    explicit ManageTrainingTypesView(ManageTrainingTypesModel* model, QWidget* parent = nullptr);

    ManageTrainingTypesModel& model() { return *m_model; }
    QAbstractButton* addButton() const { return m_add; }
    TrainingRow* row(const QString& id) const { return m_rows.value(id); }
    QLabel* errorLabel() const { return m_error; }
    QLabel* emptyLabel() const { return m_empty; }
    QWidget* spinner() const { return m_spinner; }
    QDialog* form() const { return m_form; }
    MessageSheet* removalDialog() const { return m_confirm; }

    // Asks to remove `type`, with the confirmation.
    void confirmRemoval(const TrainingTypeItem& type);

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void apply();
    void openForm(const std::optional<TrainingTypeItem>& editing);

    ManageTrainingTypesModel* m_model;
    QAbstractButton* m_add;
    QLabel* m_error;
    QLabel* m_empty;
    QWidget* m_sections;
    QVBoxLayout* m_sectionsLayout;
    QWidget* m_spinner;
    QHash<QString, TrainingRow*> m_rows;
    QHash<TrainingRow*, TrainingTypeItem> m_rowTypes;
    QPointer<QDialog> m_form;
    QPointer<MessageSheet> m_confirm;
};
