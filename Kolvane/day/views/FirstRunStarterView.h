#pragma once

#include "day/FirstRunStarterModel.h"

#include <QWidget>

class ModalPrimaryButton;
class QPushButton;

// The first-run panel of the "My day" editor over FirstRunStarterModel.
class FirstRunStarterView : public QWidget {
    Q_OBJECT

public:
    FirstRunStarterView(DayStructureStore* store, std::function<void()> onBuildManually,
                        bool hasPlan, std::function<void()> onSetupFromPlan,
                        QWidget* parent = nullptr);

    FirstRunStarterModel& model() { return *m_model; }
    ModalPrimaryButton* primaryButton() const { return m_primary; }
    QPushButton* secondaryButton() const { return m_secondary; }

private:
    void apply();

    FirstRunStarterModel* m_model;
    ModalPrimaryButton* m_primary = nullptr;
    QPushButton* m_secondary = nullptr;
};
