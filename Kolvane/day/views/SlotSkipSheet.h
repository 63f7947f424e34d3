#pragma once

#include "day/SlotSkip.h"

#include <QDialog>

#include <memory>

class PulseLabel;
class QAbstractButton;
class QVBoxLayout;

// The skip sheet of a training slot: "No <slot> today?" with its options, the
// error line and "Cancel". A window-modal dialog that refuses to close while
// a skip runs; after a skip or a move its presenter closes it.
class SlotSkipSheet : public QDialog {
    Q_OBJECT

public:
    explicit SlotSkipSheet(std::unique_ptr<SlotSkipSheetModel> model, QWidget* parent = nullptr);
    ~SlotSkipSheet() override;

    const SlotSkipSheetModel& model() const { return *m_model; }
    SlotSkipSheetModel& model() { return *m_model; }
    QList<QAbstractButton*> optionButtons() const { return m_options; }
    QAbstractButton* cancelButton() const { return m_cancel; }
    PulseLabel* errorLabel() const { return m_error; }

    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void apply();

    std::unique_ptr<SlotSkipSheetModel> m_model;
    QList<QAbstractButton*> m_options;
    PulseLabel* m_error;
    QAbstractButton* m_cancel;
};
