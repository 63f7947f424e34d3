#pragma once

#include "day/SlotSkip.h"

#include <QWidget>

#include <memory>

class BusyDismissGuard;
class PulseLabel;
class QAbstractButton;
class QVBoxLayout;

// The skip sheet of a training slot: "No <slot> today?" with its options, the
// error line and "Cancel". Shown as a sheet of the window; while a skip runs
// neither "Cancel", Escape nor a close of its sheet ends it. After a skip or
// a move its presenter closes it.
class SlotSkipSheet : public QWidget {
    Q_OBJECT

public:
    explicit SlotSkipSheet(std::unique_ptr<SlotSkipSheetModel> model, QWidget* parent = nullptr);
    ~SlotSkipSheet() override;

    const SlotSkipSheetModel& model() const { return *m_model; }
    SlotSkipSheetModel& model() { return *m_model; }
    QList<QAbstractButton*> optionButtons() const { return m_options; }
    QAbstractButton* cancelButton() const { return m_cancel; }
    PulseLabel* errorLabel() const { return m_error; }

    QSize sizeHint() const override;

signals:
    // "Cancel": the sheet asks to be closed.
    void closeRequested();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void apply();

    std::unique_ptr<SlotSkipSheetModel> m_model;
    QList<QAbstractButton*> m_options;
    PulseLabel* m_error;
    QAbstractButton* m_cancel;
    BusyDismissGuard* m_guard = nullptr;
};
