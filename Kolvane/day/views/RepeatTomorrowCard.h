#pragma once

#include "day/RepeatTomorrowModel.h"

#include <QWidget>

#include <memory>

class PulseLabel;
class QPushButton;

// "TOMORROW": "Plan tomorrow" hands over to the host; "Same as today" copies
// the day's meals onto the next day and says how many were copied. It owns its
// model.
class RepeatTomorrowCard : public QWidget {
    Q_OBJECT

public:
    explicit RepeatTomorrowCard(std::unique_ptr<RepeatTomorrowModel> model,
                                QWidget* parent = nullptr);

    RepeatTomorrowModel& model() { return *m_model; }
    QPushButton* planButton() const { return m_plan; }
    QPushButton* copyButton() const { return m_copy; }
    QString statusText() const;
    QString errorText() const;

signals:
    // "Plan tomorrow".
    void planTomorrowRequested();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void apply();

    RepeatTomorrowModel* m_model;
    PulseLabel* m_status;
    PulseLabel* m_error;
    QPushButton* m_plan;
    QPushButton* m_copy;
};
