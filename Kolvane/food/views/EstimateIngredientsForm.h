#pragma once

#include <QList>
#include <QWidget>

class EstimateFoodStore;
class EstimateNumberField;
class QLineEdit;
class QVBoxLayout;

// The ingredients mode of the estimate input: the dish's name, the plate
// weight, rough macros per 100 g and optional ingredient rows, all edited in
// place in the store's request body.
class EstimateIngredientsForm : public QWidget {
    Q_OBJECT

public:
    explicit EstimateIngredientsForm(EstimateFoodStore* store, QWidget* parent = nullptr);

    // Row edits by position; a position outside the list changes nothing.
    static void addRow(EstimateFoodStore& store);
    static void setRowName(EstimateFoodStore& store, qsizetype index, const QString& name);
    static void setRowAmount(EstimateFoodStore& store, qsizetype index, const QString& amount);
    static void removeRow(EstimateFoodStore& store, qsizetype index);

private:
    void refresh();
    void rebuildRows(qsizetype count);

    EstimateFoodStore* m_store;
    QLineEdit* m_name;
    QList<EstimateNumberField*> m_numbers; // weight, protein, fat, carbs, kcal
    QWidget* m_rowsBox;
    QVBoxLayout* m_rowsLayout;
    QList<QLineEdit*> m_rowNames;
    QList<QLineEdit*> m_rowAmounts;
};
