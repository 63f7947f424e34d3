#pragma once

#include "profile/NameRowModel.h"

#include <QWidget>

class PulseLabel;
class QLineEdit;
class ActivitySpinner;

// The profile screen's "NAME" row: a field that saves when Return is pressed
// and when it loses focus, its caption, and the line of a failed save.
class NameRow : public QWidget {
    Q_OBJECT

public:
    explicit NameRow(NameRowModel& model, QWidget* parent = nullptr);

    QLineEdit* field() const { return m_field; }
    PulseLabel* errorLine() const { return m_error; }

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void sync();
    void applyColours();

    NameRowModel& m_model;
    QLineEdit* m_field;
    ActivitySpinner* m_spinner;
    PulseLabel* m_error;
};
