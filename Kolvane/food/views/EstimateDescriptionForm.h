#pragma once

#include <QWidget>

class EstimateFlowModel;
class QLineEdit;
class QPlainTextEdit;

// The description mode of the estimate input: the dish in free text (three
// to six lines, scrolling beyond) and an optional name.
class EstimateDescriptionForm : public QWidget {
    Q_OBJECT

public:
    explicit EstimateDescriptionForm(EstimateFlowModel* model, QWidget* parent = nullptr);

    QPlainTextEdit* descriptionField() const { return m_description; }

private:
    void refresh();
    void fitHeight();

    EstimateFlowModel* m_model;
    QPlainTextEdit* m_description;
    QLineEdit* m_name;
};
