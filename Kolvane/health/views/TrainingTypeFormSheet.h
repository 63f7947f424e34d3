#pragma once

#include <QWidget>

class FlowLayout;
class QAbstractButton;
class QButtonGroup;
class QLabel;
class QLineEdit;
class QPushButton;
class TrainingTypeFormModel;

// The add or edit form of one training type: name, category (with the
// store's categories as chips) and, with a connected spreadsheet, its column
// and value kind. Closes its window after a successful save.
class TrainingTypeFormSheet : public QWidget {
    Q_OBJECT

public:
    explicit TrainingTypeFormSheet(TrainingTypeFormModel* model, QWidget* parent = nullptr);

    QLineEdit* nameField() const { return m_name; }
    QLineEdit* columnField() const { return m_column; }
    QButtonGroup* valueKinds() const { return m_kinds; }
    QPushButton* primaryButton() const { return m_primary; }
    QPushButton* cancelButton() const { return m_cancel; }
    QLabel* errorLabel() const { return m_error; }
    QWidget* chips() const { return m_chips; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void apply();
    void rebuildChips();

    TrainingTypeFormModel* m_model;
    QLineEdit* m_name;
    QLineEdit* m_category;
    QLineEdit* m_column = nullptr;
    QButtonGroup* m_kinds = nullptr;
    QWidget* m_chips;
    FlowLayout* m_chipLayout;
    QStringList m_shownChips;
    QLabel* m_error;
    QPushButton* m_primary;
    QPushButton* m_cancel;
};
