#pragma once

#include "health/TrainingLinkSummary.h"
#include "ui/PulsePalette.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QDialog;
class QPushButton;

// One line for a checkup field answered by logging training: "Logged via
// training" and a pill with the field's link (or the suggested one) that
// opens the link picker. The picker's choice goes to `onSet`; the control
// shows a new link once the host passes it back in.
class TrainingLinkControl : public QWidget {
    Q_OBJECT

public:
    using OnSet =
        std::function<void(const QStringList& typeIds, const std::optional<QString>& category)>;

    TrainingLinkControl(TrainingLinkSummary::Inputs inputs, OnSet onSet, QWidget* parent = nullptr);
    void setInputs(TrainingLinkSummary::Inputs inputs);

    static PulseColor tintColor(TrainingLinkSummary::Tint tint);

    QPushButton* pill() const { return m_pill; }
    QDialog* picker() const { return m_picker; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void apply();
    void openPicker();

    TrainingLinkSummary::Inputs m_inputs;
    OnSet m_onSet;
    QPushButton* m_pill;
    QPointer<QDialog> m_picker;
};
