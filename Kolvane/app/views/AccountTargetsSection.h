#pragma once

#include "app/AccountSheetModel.h"

#include <QList>
#include <QWidget>

class QAbstractButton;
class PulseLabel;

// The account sheet's daily targets: a row per target with its coloured dot,
// name and value, the whole column one button that opens the targets editor.
class AccountTargetsSection : public QWidget {
    Q_OBJECT

public:
    explicit AccountTargetsSection(AccountSheetModel& model, QWidget* parent = nullptr);

    QAbstractButton* button() const { return m_button; }
    void refresh(const AccountSheetModel::Fields& fields);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QAbstractButton* m_button = nullptr;
    QList<PulseLabel*> m_names;
    QList<PulseLabel*> m_values;
};
