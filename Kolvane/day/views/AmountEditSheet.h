#pragma once

#include "day/AmountEditContext.h"
#include "day/AmountEditModel.h"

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
class QMessageBox;
class QPushButton;

// The small sheet in which the user changes the grams of one meal entry, says
// the food is wrong, or removes the entry. The presenter does the backend work
// through the closures; the sheet steps and clamps the amount, shows what the
// closures report and asks to be closed (closeRequested()) when done. Its logic
// lives in AmountEditModel.
class AmountEditSheet : public QWidget {
    Q_OBJECT

public:
    struct Fields {
        AmountEditContext context;
        std::function<QCoro::Task<qint64>(qint64 grams)> onSave;
        std::function<QCoro::Task<>()> onRemove; // optional
        // Waits before closing on a gone entry; a timer of the sheet's own
        // when absent.
        DelayScheduler* scheduler = nullptr;
    };

    // The status line under the name: "Breakfast · Eaten", or "Planned".
    static QString statusText(const AmountEditContext& context);

    explicit AmountEditSheet(Fields fields, QWidget* parent = nullptr);
    ~AmountEditSheet() override;

    AmountEditModel* model() const { return m_model.get(); }
    QLineEdit* gramsField() const { return m_field; }
    QAbstractButton* minusButton() const { return m_minus; }
    QAbstractButton* plusButton() const { return m_plus; }
    QWidget* amountRow() const { return m_row; }
    ModalPrimaryButton* saveButton() const { return m_save; }
    QPushButton* wrongFoodButton() const { return m_wrongFood; }
    QPushButton* removeButton() const { return m_remove; }
    QMessageBox* removeConfirmation() const { return m_confirm; }
    QString errorText() const;

signals:
    void wrongFoodRequested();
    // Close was pressed, or the save or removal is done: the presenter closes the sheet.
    void closeRequested();

private:
    void rollDigits(bool up);
    void refresh();

    Fields m_fields;
    // The model cancels its timer on this scheduler when it goes, so it is
    // declared after it and destroyed first.
    std::unique_ptr<DelayScheduler> m_ownScheduler;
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
    QMessageBox* m_confirm = nullptr;
};
