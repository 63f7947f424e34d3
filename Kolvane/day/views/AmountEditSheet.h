#pragma once

#include "day/AmountEditContext.h"
#include "day/AmountEditModel.h"
#include "ui/MessageSheet.h"

#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

class DelayScheduler;
class ModalPrimaryButton;
class PulseLabel;
class QAbstractButton;
class QLineEdit;
class QDialog;
class QPushButton;

// The small sheet in which the user changes the grams of one meal entry, says
// the food is wrong, or removes the entry. The presenter does the backend work
// through the model's closures; the sheet steps and clamps the amount, shows
// what the closures report and asks to be closed (closeRequested()) when done.
// Its logic lives in AmountEditModel.
class AmountEditSheet : public QWidget {
    Q_OBJECT

public:
    // What a presenter builds the sheet's model from (AmountEditModel::forSheet).
    using Fields = AmountEditModel::Request;

    // The status line under the name: "Breakfast · Eaten", or "Planned".
    static QString statusText(const AmountEditContext& context);

    // Takes the model over.
    explicit AmountEditSheet(std::unique_ptr<AmountEditModel> model, QWidget* parent = nullptr);
    ~AmountEditSheet() override;

    AmountEditModel* model() const { return m_model.get(); }
    QLineEdit* gramsField() const { return m_field; }
    QAbstractButton* plusButton() const { return m_plus; }
    ModalPrimaryButton* saveButton() const { return m_save; }
    QPushButton* removeButton() const { return m_remove; }
    MessageSheet* removeConfirmation() const { return m_confirm; }
    QString errorText() const;

signals:
    void wrongFoodRequested();
    // Close was pressed, or the save or removal is done: the presenter closes the sheet.
    void closeRequested();

private:
    void rollDigits(bool up);
    void refresh();

    std::unique_ptr<AmountEditModel> m_model;
    QLineEdit* m_field;
    QPointer<QVariantAnimation> m_roll;
    QAbstractButton* m_minus;
    QAbstractButton* m_plus;
    QWidget* m_row;
    ModalPrimaryButton* m_save;
    QPushButton* m_wrongFood;
    QPushButton* m_remove = nullptr;
    PulseLabel* m_error;
    QPointer<MessageSheet> m_confirm;
    QPointer<QDialog> m_confirmSheet;
};
