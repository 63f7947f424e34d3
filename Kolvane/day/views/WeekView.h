#pragma once

#include "day/WeekViewModel.h"

#include <QWidget>

#include <memory>

class ActivitySpinner;
class PulseLabel;
class QAbstractButton;
class QVBoxLayout;
class WeekBarChart;

// The week summary page: a back button and the week's dates, the bar chart
// of the seven days, a spinner while they load, the week's figures and a
// note about photo estimates. Read-only; each showing loads the week afresh.
// It owns its model (built by DayScreens) and says when the user goes back.
class WeekView : public QWidget {
    Q_OBJECT

public:
    explicit WeekView(std::unique_ptr<WeekViewModel> model, QWidget* parent = nullptr);

    WeekViewModel& model() { return *m_model; }
    QAbstractButton* backButton() const { return m_back; }
    WeekBarChart* chart() const { return m_chart; }
    ActivitySpinner* spinner() const { return m_spinner; }
    QString titleText() const;
    // The figure rows shown, as "label: value", top to bottom.
    QStringList figureTexts() const;
    bool photoNoteShown() const;

signals:
    // The back button: the page should close.
    void closeRequested();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void apply();

    WeekViewModel* m_model;
    QAbstractButton* m_back;
    PulseLabel* m_title;
    WeekBarChart* m_chart;
    ActivitySpinner* m_spinner;
    QWidget* m_spinnerRow;
    QVBoxLayout* m_figures;
    PulseLabel* m_note;
};
