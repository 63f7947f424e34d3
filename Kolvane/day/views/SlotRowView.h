#pragma once

#include "day/SlotRowModel.h"

#include <QTimer>
#include <QWidget>

#include <memory>

class PulseLabel;
class QLineEdit;
class QPushButton;
class QTimeEdit;
class SlotTypeBadge;
class SymbolLabel;

// One row of the "My day" editor over SlotRowModel. A long press (0.4 s)
// starts selection; "Remove" is in the context menu and on the Delete key.
class SlotRowView : public QWidget {
    Q_OBJECT

public:
    explicit SlotRowView(std::unique_ptr<SlotRowModel> model, QWidget* parent = nullptr);

    SlotRowModel& model() { return *m_model; }
    void setInputs(SlotRowModel::Inputs inputs) { m_model->setInputs(std::move(inputs)); }
    // In the editor's edit mode the row shows a handle the list drags it by.
    void setEditing(bool editing);
    QPushButton* timeButton() const { return m_time; }
    QLineEdit* nameField() const { return m_nameField; }
    QTimeEdit* picker() const { return m_picker; }
    QPushButton* setTimeButton() const { return m_setTime; }
    PulseLabel* appliesLabel() const { return m_applies; }

signals:
    void heightChanged();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void apply();

    SlotRowModel* m_model;
    SymbolLabel* m_selectionMark = nullptr;
    SlotTypeBadge* m_mark = nullptr;
    PulseLabel* m_name = nullptr;
    QLineEdit* m_nameField = nullptr;
    QPushButton* m_time = nullptr;
    PulseLabel* m_plainTime = nullptr;
    QWidget* m_panel = nullptr;
    QTimeEdit* m_picker = nullptr;
    PulseLabel* m_applies = nullptr;
    QPushButton* m_setTime = nullptr;
    PulseLabel* m_handle = nullptr;
    QTimer m_longPress;
    QPoint m_pressAt;
    bool m_longPressFired = false;
    bool m_editing = false;
};
