#pragma once

#include "day/FirstRunStarterModel.h"

#include <QWidget>

#include <memory>

class ModalPrimaryButton;
class QPushButton;

// The first-run panel of the "My day" editor over FirstRunStarterModel.
class FirstRunStarterView : public QWidget {
    Q_OBJECT

public:
    // Takes the model over; its callbacks carry the panel's two choices.
    explicit FirstRunStarterView(std::unique_ptr<FirstRunStarterModel> model,
                                 QWidget* parent = nullptr);

    FirstRunStarterModel& model() { return *m_model; }
    ModalPrimaryButton* primaryButton() const { return m_primary; }

private:
    void apply();

    FirstRunStarterModel* m_model;
    ModalPrimaryButton* m_primary = nullptr;
    QPushButton* m_secondary = nullptr;
};
