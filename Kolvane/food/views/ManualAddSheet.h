#pragma once

#include "food/ManualAddSheetModel.h"
#include "ui/MessageSheet.h"

#include <QPointer>
#include <QWidget>

class ActivitySpinner;
class CardButton;
class ChatImagePicker;
class FoodSymbolButton;
class ManualAddResultList;
class ParsedFoodSearchList;
class PulseLabel;
class QDialog;
class QLineEdit;

class QVBoxLayout;

// The sheet in which the user adds foods to a meal by hand: the search field,
// the photo and AI-search controls, the result list (or the AI search's
// parsed list) and the add button. It lays out from its model and passes what
// the user does to it; closing the sheet, whichever way, hands the selection
// over through the model.
class ManualAddSheet : public QWidget {
    Q_OBJECT

public:
    // `picker` gives library photos; null: a file dialog.
    ManualAddSheet(ManualAddSheetModel* model, ChatImagePicker* picker, QWidget* parent = nullptr);
    ~ManualAddSheet() override;

    // Shows the sheet window-modally over `presenter`'s window. The dialog
    // takes the model over; its end (the add button, the close control, Esc
    // or the window's own close) hands the selection over once.
    static QDialog* present(ManualAddSheetModel* model, ChatImagePicker* picker,
                            QWidget* presenter);

    ManualAddSheetModel* model() const { return m_model; }
    QLineEdit* searchField() const { return m_field; }
    QAbstractButton* photoButton() const;
    QAbstractButton* aiSearchButton() const;
    QAbstractButton* removePhotoButton() const;
    QWidget* thumbnail() const { return m_thumbnail; }
    ManualAddResultList* resultList() const { return m_results; }
    ParsedFoodSearchList* parsedList() const { return m_parsed; }
    PulseLabel* errorLabel() const { return m_error; }
    CardButton* addButton() const { return m_add; }
    // The photo source chooser while it shows.
    MessageSheet* sourceChooser() const { return m_chooser; }

signals:
    // The user asked to close the sheet (the add button or the close control).
    void dismissRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyStatus();
    void applyTerms();
    void applyFocus();
    void chooseSource();
    void pickFromLibrary();
    void takePhoto();

    ManualAddSheetModel* m_model;
    ChatImagePicker* m_picker;
    QLineEdit* m_field;
    ActivitySpinner* m_spinner;
    FoodSymbolButton* m_photo;
    QWidget* m_thumbnail;
    FoodSymbolButton* m_removePhoto;
    FoodSymbolButton* m_aiSearch;
    QVBoxLayout* m_column;
    ManualAddResultList* m_results;
    ParsedFoodSearchList* m_parsed = nullptr;
    PulseLabel* m_error;
    CardButton* m_add;
    QPointer<MessageSheet> m_chooser;
};
