#pragma once

#include "day/TargetSuggestionCardModel.h"

#include <QWidget>

#include <memory>

class QAbstractButton;
class QVBoxLayout;
class PulseLabel;

// Macro targets suggested from the coach's spreadsheet, next to the current
// ones, with "Reject" and "Confirm". It draws its model and runs its
// requests; the day reloads once one succeeds.
class TargetSuggestionCard : public QWidget {
    Q_OBJECT

public:
    explicit TargetSuggestionCard(std::unique_ptr<TargetSuggestionCardModel> model,
                                  QWidget* parent = nullptr);
    ~TargetSuggestionCard() override;

    TargetSuggestionCardModel& model() const { return *m_model; }
    QAbstractButton* confirmButton() const { return m_confirm; }
    QAbstractButton* rejectButton() const { return m_reject; }
    PulseLabel* errorLabel() const { return m_error; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();

    std::unique_ptr<TargetSuggestionCardModel> m_model;
    PulseLabel* m_suggestion = nullptr;
    PulseLabel* m_date = nullptr;
    PulseLabel* m_notice = nullptr;
    PulseLabel* m_error = nullptr;
    QAbstractButton* m_confirm = nullptr;
    QAbstractButton* m_reject = nullptr;
};
