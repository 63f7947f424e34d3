#pragma once

#include "day/SlotSkip.h"

#include <QAbstractButton>
#include <QDialog>
#include <QPointer>

class ActivitySpinner;
#include "day/views/SlotSkipSheet.h"

// The small "Skip today" control at the foot of the up-next cards: a
// full-width text button 38 px high that shows a spinner while its skip runs,
// and presents the skip sheet (a sheet of its window) for a training slot on a
// day with day types to choose from.
class SlotSkipButton : public QAbstractButton {
    Q_OBJECT

public:
    explicit SlotSkipButton(std::unique_ptr<SlotSkipButtonModel> model, QWidget* parent = nullptr);
    ~SlotSkipButton() override;

    const SlotSkipButtonModel& model() const { return *m_model; }
    // The sheet while it is shown.
    SlotSkipSheet* sheet() const { return m_sheet; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void apply();

    std::unique_ptr<SlotSkipButtonModel> m_model;
    ActivitySpinner* m_spinner;
    QPointer<SlotSkipSheet> m_sheet;
    QPointer<QDialog> m_panel; // the sheet's panel or dialog
};
