#pragma once

#include "chat/tools/views/ToolCardFrame.h"

class PulseLabel;
class QAbstractButton;
class ToolCardText;

// A "confirmMemory" call: the saved memory with Undo, or, once undone, the
// line saying the app will forget it. A pure view: whether it is undone
// lives in the chat store.
class MemoryConfirmCard : public ToolCardFrame {
    Q_OBJECT

public:
    struct Fields {
        QString value;
        bool isUndone = false;
        bool isUndoDisabled = false;
    };

    struct Display {
        QString text; // the value, "Saved." for none, or the removal line
        bool showsUndo = true;
        QString accessibilityText;
        friend bool operator==(const Display&, const Display&) = default;
    };

    static Display derive(const Fields& fields);

    explicit MemoryConfirmCard(Fields fields, QWidget* parent = nullptr);

    const Fields& fields() const { return m_fields; }
    void setFields(Fields fields);
    Display display() const { return derive(m_fields); }

    QAbstractButton* undoButton() const { return m_undo; }

signals:
    void undoRequested();

private:
    void apply();

    Fields m_fields;
    QWidget* m_check;
    ToolCardText* m_text;
    QAbstractButton* m_undo;
};
