#pragma once

#include <QWidget>

class TrainingPickerModel;
class TrainingTypeListSheet;

// The day's training sheet: the training-type list over the picker's ticks.
// Closing it with its close button saves at once.
class TrainingPickerSheet : public QWidget {
    Q_OBJECT

public:
    explicit TrainingPickerSheet(TrainingPickerModel* model, QWidget* parent = nullptr);

    TrainingTypeListSheet* list() const { return m_list; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    TrainingPickerModel* m_model;
    TrainingTypeListSheet* m_list;
};
