#pragma once

#include <QWidget>

class QDateTimeEdit;
class QLabel;
class QPushButton;
class WeightHealthPushModel;

// Pushes one weigh-in to Apple Health: the weight, the date and time it
// will carry, the push button, and why it cannot be pushed where Health is
// missing. "Done" closes the window.
class WeightHealthPushSheet : public QWidget {
    Q_OBJECT

public:
    // `now` caps the date picker.
    WeightHealthPushSheet(WeightHealthPushModel* model, const QDateTime& now,
                          QWidget* parent = nullptr);

    QPushButton* pushButton() const { return m_push; }
    QPushButton* doneButton() const { return m_done; }
    QDateTimeEdit* datePicker() const { return m_picker; }

private:
    void sync();
    void applyColours();

    WeightHealthPushModel* m_model;
    QLabel* m_title;
    QLabel* m_weight;
    QLabel* m_unit;
    QDateTimeEdit* m_picker;
    QLabel* m_error;
    QPushButton* m_push;
    QLabel* m_note;
    QPushButton* m_done;
};
