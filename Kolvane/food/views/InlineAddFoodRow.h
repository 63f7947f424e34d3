#pragma once

#include <QDialog>
#include <QPointer>
#include <QWidget>

#include <functional>

class ActivitySpinner;
class ChatImagePicker;
class FoodScreens;
class InlineAddFoodRowModel;
class QAbstractButton;
class QDialog;

// The one-line "Add a food" row of a meal: a click opens the manual-add
// sheet for the row's day and meal; the foods chosen there are added in one
// request when the sheet closes ("Adding" meanwhile). A failed add keeps its
// foods and says so under the row; a click on that line sends them again.
class InlineAddFoodRow : public QWidget {
    Q_OBJECT

public:
    struct Fields {
        QString date;     // day key
        QString mealType; // the meal the food goes to, passed on as given
    };
    struct Services {
        FoodScreens* screens = nullptr;
        ChatImagePicker* picker = nullptr; // null: a file dialog
    };

    InlineAddFoodRow(Fields fields, Services services, QWidget* parent = nullptr);

    const Fields& fields() const { return m_fields; }
    InlineAddFoodRowModel* model() const { return m_model; }
    QAbstractButton* button() const { return m_button; }
    // The failure line, a button that resends.
    QAbstractButton* failureLine() const { return m_failure; }
    // The sheet while it shows.
    QDialog* sheet() const { return m_sheet; }

signals:
    // The foods chosen in the sheet were added (also after a resend).
    void committed();

private:
    // Emits committed() while this row is there.
    std::function<void()> committedNotice();
    void apply();
    void openSheet();

    Fields m_fields;
    Services m_services;
    InlineAddFoodRowModel* m_model;
    QAbstractButton* m_button;
    QAbstractButton* m_failure;
    QPointer<QDialog> m_sheet;
};
