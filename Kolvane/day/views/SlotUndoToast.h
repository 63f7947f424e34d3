#pragma once

#include <QWidget>

#include <functional>

class PulseLabel;
class QPushButton;

// The slot queue's toast: a text and an "UNDO" control that shows progress
// while the undo runs. Stand-in until the slot pieces' own toast lands.
class SlotUndoToast : public QWidget {
    Q_OBJECT

public:
    struct Fields {
        QString text;
        bool isUndoing = false;
        std::function<void()> onUndo;
    };

    explicit SlotUndoToast(Fields fields, QWidget* parent = nullptr);
    void setFields(Fields fields);
    QPushButton* undoButton() const { return m_undo; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Fields m_fields;
    PulseLabel* m_text;
    QPushButton* m_undo;
};
