#pragma once

#include "app/AccountSheetModel.h"

#include <QWidget>

class QAbstractButton;
class QPropertyAnimation;
class PulseLabel;

namespace AccountSheetPieces {
class SymbolView;
}

// The account sheet's advanced section: a header that folds open the
// warning and the account deletion button (sliding, unless motion is
// reduced), a spinner while the deletion runs, and its error.
class AccountAdvancedSection : public QWidget {
    Q_OBJECT

public:
    explicit AccountAdvancedSection(AccountSheetModel& model, QWidget* parent = nullptr);

    QAbstractButton* headerButton() const { return m_header; }
    QAbstractButton* deleteButton() const { return m_deleteButton; }
    void refresh(const AccountSheetModel::Fields& fields);

private:
    void showContent(bool expanded);
    void revealContent();

    QAbstractButton* m_header = nullptr;
    AccountSheetPieces::SymbolView* m_chevron = nullptr;
    QWidget* m_content = nullptr;
    bool m_shown = true; // as built; the first refresh settles it
    QPropertyAnimation* m_animation = nullptr;
    QAbstractButton* m_deleteButton = nullptr;
    QWidget* m_deleteSpinner = nullptr;
    QWidget* m_deleteText = nullptr;
    PulseLabel* m_error = nullptr;
};
