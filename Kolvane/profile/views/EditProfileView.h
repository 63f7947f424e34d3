#pragma once

#include "profile/EditProfileModel.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class ActivitySpinner;
class BirthdateRow;
class EmailRow;
class GenderRow;
class NameRow;
class PreferredFoodsEditor;
class PulseLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

// "Edit profile": the name and e-mail of the account at once, and below them
// the profile's rows once it has loaded (gender, birthdate, preferred
// foods), a spinner while it loads, or its load error with "Try again".
class EditProfileView : public QWidget {
    Q_OBJECT

public:
    explicit EditProfileView(std::unique_ptr<EditProfileModel> model, QWidget* parent = nullptr);
    ~EditProfileView() override;

    EditProfileModel& model() { return *m_model; }
    NameRow* nameRow() const { return m_name; }
    EmailRow* emailRow() const { return m_email; }
    GenderRow* genderRow() const { return m_gender; }
    BirthdateRow* birthdateRow() const { return m_birthdate; }
    PreferredFoodsEditor* foodsEditor() const { return m_foods; }
    ActivitySpinner* loadingSpinner() const { return m_spinner; }
    PulseLabel* loadErrorText() const { return m_errorText; }
    QPushButton* tryAgainButton() const { return m_tryAgain; }

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void sync();
    QWidget* divider();

    std::unique_ptr<EditProfileModel> m_model;
    QScrollArea* m_scroll;
    QVBoxLayout* m_column;
    NameRow* m_name;
    EmailRow* m_email;
    QWidget* m_emailDivider;
    QWidget* m_rows = nullptr;
    GenderRow* m_gender = nullptr;
    BirthdateRow* m_birthdate = nullptr;
    PreferredFoodsEditor* m_foods = nullptr;
    QWidget* m_loading;
    ActivitySpinner* m_spinner;
    QWidget* m_error;
    PulseLabel* m_errorText;
    QPushButton* m_tryAgain;
};
