#pragma once

#include "health/TrainingLinkSummary.h"
#include "ui/PulsePalette.h"

#include <QDialog>
#include <QPointer>
#include <QWidget>

#include <optional>

class QPushButton;

// One line for a checkup field answered by logging training: "Logged via
// training" and a pill with the field's link (or the suggested one) that
// opens the link picker. The picker's choice is reported (`linkChosen`); the
// control shows a new link once the host passes it back in.
class TrainingLinkControl : public QWidget {
    Q_OBJECT

public:
    explicit TrainingLinkControl(TrainingLinkSummary::Inputs inputs, QWidget* parent = nullptr);

    static PulseColor tintColor(TrainingLinkSummary::Tint tint);

    QPushButton* pill() const { return m_pill; }
    QDialog* picker() const { return m_picker; }

signals:
    // "Done" in the picker: the types and the category chosen.
    void linkChosen(const QStringList& typeIds, const std::optional<QString>& category);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void apply();
    void openPicker();

    TrainingLinkSummary::Inputs m_inputs;
    QPushButton* m_pill;
    QPointer<QDialog> m_picker;
};
