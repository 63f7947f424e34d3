#pragma once

#include <QList>
#include <QWidget>

class EstimateFlowModel;
class EstimateNumberField;
class QLineEdit;
class QVBoxLayout;

// The ingredients mode of the estimate input: the dish's name, the plate
// weight, rough macros per 100 g and optional ingredient rows, all edited in
// place in the flow's request body.
class EstimateIngredientsForm : public QWidget {
    Q_OBJECT

public:
    explicit EstimateIngredientsForm(EstimateFlowModel* model, QWidget* parent = nullptr);

private:
    void refresh();
    void rebuildRows(qsizetype count);

    EstimateFlowModel* m_model;
    QLineEdit* m_name;
    QList<EstimateNumberField*> m_numbers; // weight, protein, fat, carbs, kcal
    QWidget* m_rowsBox;
    QVBoxLayout* m_rowsLayout;
    QList<QLineEdit*> m_rowNames;
    QList<QLineEdit*> m_rowAmounts;
};
