#pragma once

#include "day/AmountEditContext.h"

#include <QWidget>
#include <qcoro/qcorotask.h>

#include <functional>

class PulseLabel;
class QPushButton;
class QSpinBox;

// The amount editor of one plan entry. Stand-in for the plan editors' own
// sheet, which replaces it: grams from 1 to 2000, save, wrong food, remove.
// It shows the failures its closures throw and closes itself (onClose) after
// a successful save or removal; a save that changed nothing tells the user
// the entry is gone.
class AmountEditSheet : public QWidget {
    Q_OBJECT

public:
    struct Fields {
        AmountEditContext context;
        std::function<QCoro::Task<qint64>(qint64 grams)> onSave;
        std::function<void()> onWrongFood;
        std::function<QCoro::Task<>()> onRemove; // optional
        std::function<void()> onClose;
    };

    explicit AmountEditSheet(Fields fields, QWidget* parent = nullptr);

    QSpinBox* gramsBox() const { return m_grams; }
    QPushButton* saveButton() const { return m_save; }
    QString errorText() const;

private:
    QCoro::Task<> save();
    QCoro::Task<> remove();
    void setBusy(bool busy);

    Fields m_fields;
    QSpinBox* m_grams;
    QPushButton* m_save;
    QPushButton* m_remove = nullptr;
    PulseLabel* m_error;
    bool m_busy = false;
};
