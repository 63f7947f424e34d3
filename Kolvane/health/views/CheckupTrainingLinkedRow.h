#pragma once

#include "ui/AccessibleElement.h"

#include <QAbstractButton>
#include <QDialog>
#include <QPointer>

#include <optional>

class ActivitySpinner;
class CheckupTrainingLinkedRowModel;

// A checkup field answered by logging training: the runner, the field's
// label and what the day logged for it (or "Not logged yet"), and a chevron
// that turns into a spinner while the catalogue loads or a save runs. A tap
// opens the list of training types; the model saves the ticks.
class CheckupTrainingLinkedRow : public QAbstractButton, public AccessibleElement {
    Q_OBJECT

public:
    explicit CheckupTrainingLinkedRow(CheckupTrainingLinkedRowModel* model,
                                      QWidget* parent = nullptr);

    // Redraws from the field and the day as the model reads them now.
    void refresh();

    // What the row shows on its trailing side, and whether it is the
    // placeholder for nothing logged.
    QString valueText() const;
    bool showsPlaceholder() const;
    bool showsSpinner() const;
    QDialog* picker() const { return m_picker; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    QAccessible::Role accessibleRole() const override { return QAccessible::Button; }
    QString accessibleValue() const override;
    QStringList accessibleActionNames() const override;
    void doAccessibleAction(const QString& actionName) override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void applyBusy();
    void presentPicker();

    CheckupTrainingLinkedRowModel* m_model;
    QString m_label;
    std::optional<QString> m_loggedValue;
    ActivitySpinner* m_spinner;
    QPointer<QDialog> m_picker;
};
