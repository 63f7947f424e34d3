#pragma once

#include "day/AddToMyDayModel.h"

#include <QWidget>

#include <functional>

class DayStructureStore;
class FlowLayout;
class ModalPrimaryButton;
class QButtonGroup;
class QCheckBox;
class QLineEdit;
class QTimeEdit;

// The "Add to my day" sheet over AddToMyDayModel: type, name with
// suggestion chips, an optional usual time, and the add button. It owns the
// training catalogue it suggests names from.
class AddToMyDaySheet : public QWidget {
    Q_OBJECT

public:
    explicit AddToMyDaySheet(std::unique_ptr<AddToMyDayModel> model, QWidget* parent = nullptr);
    ~AddToMyDaySheet() override;

    // Shows a new sheet window-modally over `presenter`.
    static AddToMyDaySheet* present(QWidget* presenter, std::unique_ptr<AddToMyDayModel> model);

    AddToMyDayModel& model() { return *m_model; }
    QLineEdit* nameField() const { return m_name; }
    ModalPrimaryButton* addButton() const { return m_add; }
    QWidget* chips() const { return m_chips; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void apply();

    std::unique_ptr<AddToMyDayModel> m_model;
    QButtonGroup* m_types = nullptr;
    QLineEdit* m_name = nullptr;
    QWidget* m_chips = nullptr;
    FlowLayout* m_chipLayout = nullptr;
    QStringList m_shownChips;
    QCheckBox* m_setTime = nullptr;
    QTimeEdit* m_time = nullptr;
    ModalPrimaryButton* m_add = nullptr;
};
