#pragma once

#include "day/MyDayEditorModel.h"
#include "day/SlotRowModel.h"
#include "day/views/FirstRunStarterView.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <memory>

class ManageTrainingTypesModel;
class ModalScaffold;
class PulseLabel;
class QListWidget;
class QPushButton;
class QStackedWidget;
class SlotRowView;
class TapRow;
class WeekdayStripView;

// The "My day" editor over MyDayEditorModel: the weekday strip, then a
// spinner, the first-run panel or the list of slots (drag to reorder in edit
// mode, a long press to select, "Remove" from a row's menu), with the
// selection bar or the undo toast at the foot.
class MyDayEditorSheet : public QWidget {
    Q_OBJECT

public:
    // Takes both models over; without `trainingTypes` the sheet offers no
    // page for the training catalogue.
    MyDayEditorSheet(std::unique_ptr<MyDayEditorModel> model,
                     ManageTrainingTypesModel* trainingTypes, QWidget* parent = nullptr);
    ~MyDayEditorSheet() override;

    MyDayEditorModel& model() { return *m_model; }
    QStackedWidget* mainArea() const { return m_main; }
    QListWidget* list() const { return m_list; }
    PulseLabel* errorLabel() const { return m_error; }
    PulseLabel* toastLabel() const { return m_toastText; }
    QPushButton* undoButton() const { return m_undo; }
    QPushButton* deleteButton() const { return m_delete; }
    QPushButton* editButton() const { return m_edit; }
    TapRow* addRow() const { return m_addRow; }
    WeekdayStripView* strip() const { return m_strip; }
    FirstRunStarterView* starter() const { return m_starter; }
    SlotRowView* row(const QString& slotId) const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void apply();
    void rebuildRows();
    SlotRowModel::Inputs rowInputs(const DayStructureSlot& slot) const;

    MyDayEditorModel* m_model;
    ModalScaffold* m_scaffold = nullptr;
    QWidget* m_close = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_edit = nullptr;
    QPushButton* m_done = nullptr;
    WeekdayStripView* m_strip = nullptr;
    QStackedWidget* m_main = nullptr;
    QWidget* m_loading = nullptr;
    QWidget* m_starterPage = nullptr;
    QPointer<FirstRunStarterView> m_starter;
    QWidget* m_listPage = nullptr;
    PulseLabel* m_error = nullptr;
    QListWidget* m_list = nullptr;
    TapRow* m_addRow = nullptr;
    TapRow* m_typesRow = nullptr;
    QWidget* m_selectionBar = nullptr;
    QPushButton* m_delete = nullptr;
    QWidget* m_toast = nullptr;
    PulseLabel* m_toastText = nullptr;
    QPushButton* m_undo = nullptr;
    QStringList m_shownIds;
    bool m_appeared = false;
};
