#pragma once

#include "day/MorningForkModel.h"

#include <QWidget>

#include <memory>

class PulseLabel;
class QAbstractButton;

// The card of a day with nothing planned yet: "Plan my day" (handed to the
// screen), "Same as yesterday" (copies the previous day's meals onto this
// day) and "Just log as I go" (hides the card for the day). Its logic lives in
// MorningForkModel.
class MorningForkCard : public QWidget {
    Q_OBJECT

public:
    explicit MorningForkCard(std::unique_ptr<MorningForkModel> model, QWidget* parent = nullptr);

    MorningForkModel* model() const { return m_model; }
    PulseLabel* messageLabel() const { return m_message; }
    PulseLabel* errorLabel() const { return m_error; }
    QAbstractButton* planButton() const { return m_plan; }
    QAbstractButton* copyButton() const { return m_copy; }
    QAbstractButton* dismissButton() const { return m_dismiss; }

signals:
    // "Plan my day".
    void planMyDayRequested();
    // "Just log as I go", after the model recorded the day.
    void dismissed();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();

    MorningForkModel* m_model;
    PulseLabel* m_message;
    PulseLabel* m_error;
    QAbstractButton* m_plan;
    QAbstractButton* m_copy;
    QAbstractButton* m_dismiss;
};
