#pragma once

#include "profile/GenderRowModel.h"

#include <QList>
#include <QWidget>

#include <memory>

class ActivitySpinner;
class PulseLabel;
class QAbstractButton;

// The profile screen's "GENDER" row: one option per choice, the marked one
// filled and outlined in blue; a tap saves at once.
class GenderRow : public QWidget {
    Q_OBJECT

public:
    explicit GenderRow(std::unique_ptr<GenderRowModel> model, QWidget* parent = nullptr);
    ~GenderRow() override;

    GenderRowModel& model() { return *m_model; }
    QAbstractButton* option(GenderChoice choice) const;
    PulseLabel* errorLine() const { return m_error; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void sync();

    std::unique_ptr<GenderRowModel> m_model;
    QList<QAbstractButton*> m_options;
    ActivitySpinner* m_spinner;
    PulseLabel* m_error;
};
