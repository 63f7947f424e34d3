#pragma once

#include "day/FirstRunStarterModel.h"

#include <QWidget>

class ModalPrimaryButton;
class QPushButton;

// The first-run panel of the "My day" editor over FirstRunStarterModel.
class FirstRunStarterView : public QWidget {
    Q_OBJECT

public:
    // `canSetupFromPlan`: the presenter takes "Set up from my plan"
    // (setupFromPlanRequested); without it a plan does not change the panel.
    FirstRunStarterView(DayStructureStore* store, bool hasPlan, bool canSetupFromPlan,
                        QWidget* parent = nullptr);

    FirstRunStarterModel& model() { return *m_model; }
    ModalPrimaryButton* primaryButton() const { return m_primary; }
    QPushButton* secondaryButton() const { return m_secondary; }

signals:
    void buildManuallyRequested();
    void setupFromPlanRequested();

private:
    void apply();

    FirstRunStarterModel* m_model;
    ModalPrimaryButton* m_primary = nullptr;
    QPushButton* m_secondary = nullptr;
};
