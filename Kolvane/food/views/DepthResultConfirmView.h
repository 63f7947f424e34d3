#pragma once

#include <QWidget>

class DepthResultConfirmModel;
class PulseLabel;
class QAbstractButton;
class QComboBox;
class QDialog;
class QDoubleSpinBox;

// The sheet after a depth measurement: the weight it suggests for the kind of
// food picked, to adjust and use, or a new capture.
class DepthResultConfirmView : public QWidget {
    Q_OBJECT
public:
    explicit DepthResultConfirmView(DepthResultConfirmModel& model, QWidget* parent = nullptr);

    // Shows the view as a sheet over `presenter`'s window. Closing the sheet
    // any other way than the two buttons asks for a new capture.
    static QDialog* present(DepthResultConfirmModel& model, QWidget* presenter);

    QDoubleSpinBox* gramsField() const { return m_grams; }
    QComboBox* categoryPicker() const { return m_category; }
    QWidget* warning() const { return m_warning; }
    PulseLabel* weightLabel() const { return m_weight; }
    QAbstractButton* useButton() const { return m_use; }

signals:
    void useRequested(double grams);
    void retakeRequested();

private:
    void applyGrams();

    DepthResultConfirmModel& m_model;
    PulseLabel* m_weight;
    QDoubleSpinBox* m_grams;
    QComboBox* m_category;
    QWidget* m_warning;
    QAbstractButton* m_use;
    QAbstractButton* m_retake;
};
