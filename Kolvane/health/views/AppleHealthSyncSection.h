#pragma once

#include <QWidget>

class ActivitySpinner;
class AppleHealthSyncSectionModel;
class QLabel;
class ToggleSwitch;

// The settings block of the weight sync with Apple Health: "APPLE HEALTH",
// the switch "Sync weight with Health" with what it does, a spinner while
// switching on, and where to grant access after an attempt failed.
class AppleHealthSyncSection : public QWidget {
    Q_OBJECT

public:
    explicit AppleHealthSyncSection(AppleHealthSyncSectionModel* model, QWidget* parent = nullptr);

    ToggleSwitch* toggle() const { return m_switch; }
    ActivitySpinner* spinner() const { return m_spinner; }
    QLabel* hint() const { return m_hint; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void sync();
    void applyColours();

    AppleHealthSyncSectionModel* m_model;
    QLabel* m_header;
    QWidget* m_heart;
    QLabel* m_title;
    QLabel* m_detail;
    ToggleSwitch* m_switch;
    ActivitySpinner* m_spinner;
    QLabel* m_hint;
};
