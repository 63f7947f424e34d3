#pragma once

#include "profile/BirthdateRowModel.h"

#include <QWidget>

#include <memory>

class ActivitySpinner;
class PulseLabel;
class QDateEdit;

// The profile screen's "BIRTHDATE" row: "Not set" and a dimmed picker while
// no birthdate is stored; a date committed in the picker (chosen in its
// calendar, or typed and confirmed) saves at once, not each digit typed.
class BirthdateRow : public QWidget {
    Q_OBJECT

public:
    explicit BirthdateRow(std::unique_ptr<BirthdateRowModel> model, QWidget* parent = nullptr);
    ~BirthdateRow() override;

    BirthdateRowModel& model() { return *m_model; }
    QDateEdit* picker() const { return m_picker; }
    PulseLabel* notSetLabel() const { return m_notSet; }
    PulseLabel* errorLine() const { return m_error; }
    // The picker's opacity: 0.6 while no birthdate is set.
    qreal pickerOpacity() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void commit();
    void sync();

    std::unique_ptr<BirthdateRowModel> m_model;
    QDateEdit* m_picker;
    ActivitySpinner* m_spinner;
    PulseLabel* m_notSet;
    PulseLabel* m_error;
};
