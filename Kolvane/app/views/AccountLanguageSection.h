#pragma once

#include "app/AccountSheetModel.h"

#include <QWidget>

class QAbstractButton;
class QMenu;
class PulseLabel;

// The account sheet's reply language: the chosen language as a button that
// opens the menu of languages, a spinner while a choice is saved, and the
// error of a choice that was not.
class AccountLanguageSection : public QWidget {
    Q_OBJECT

public:
    explicit AccountLanguageSection(AccountSheetModel& model, QWidget* parent = nullptr);

    QAbstractButton* button() const { return m_button; }
    QMenu* menu() const { return m_menu; }
    void refresh(const AccountSheetModel::Fields& fields);

private:
    QAbstractButton* m_button = nullptr;
    QMenu* m_menu = nullptr;
    PulseLabel* m_current = nullptr;
    QWidget* m_spinner = nullptr;
    QWidget* m_chevron = nullptr;
    PulseLabel* m_error = nullptr;
};
