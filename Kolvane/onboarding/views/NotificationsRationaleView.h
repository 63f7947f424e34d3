#pragma once

#include <QWidget>

#include <memory>

class NotificationsRationaleModel;
class OnboardingPrimaryButton;
class QAbstractButton;

// The funnel's last screen: why the app sends reminders, "Turn on reminders"
// (asks for permission, then schedules them) and "Not now". Both finish the
// funnel; both are disabled once the request runs.
class NotificationsRationaleView : public QWidget {
    Q_OBJECT

public:
    explicit NotificationsRationaleView(std::unique_ptr<NotificationsRationaleModel> model,
                                        QWidget* parent = nullptr);
    ~NotificationsRationaleView() override;

    NotificationsRationaleModel& model() const { return *m_model; }
    QAbstractButton* notNowButton() const { return m_notNow; }

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();

    std::unique_ptr<NotificationsRationaleModel> m_model;
    OnboardingPrimaryButton* m_turnOn;
    QAbstractButton* m_notNow;
};
