#pragma once

#include "chat/tools/views/ToolCardFrame.h"

class CardButton;
class PulseLabel;
class ToolCardText;
class QWidget;

// What the chat holds of a proposed memory's call: kept wins over dismissed.
enum class MemoryChipDecision {
    undecided,
    kept,
    dismissed
};

// A "proposeMemory" call: "REMEMBER THIS", the proposal, and Keep and
// Dismiss, or the line saying what became of it. A pure view: the choice
// lives in the chat store and comes back as `decision`.
class MemoryProposeCard : public ToolCardFrame {
    Q_OBJECT

public:
    struct Fields {
        QString chipText;
        MemoryChipDecision decision = MemoryChipDecision::undecided;
        bool isActionDisabled = false;
    };

    struct Display {
        bool showsButtons = true;
        QString outcome; // the kept or dismissed line
        QString accessibilityText;
        friend bool operator==(const Display&, const Display&) = default;
    };

    static MemoryChipDecision decide(bool kept, bool dismissed);
    static Display derive(const Fields& fields);

    explicit MemoryProposeCard(Fields fields, QWidget* parent = nullptr);

    const Fields& fields() const { return m_fields; }
    void setFields(Fields fields);
    Display display() const { return derive(m_fields); }

    CardButton* keepButton() const { return m_keep; }
    CardButton* dismissButton() const { return m_dismiss; }
    QWidget* outcomeLine() const { return m_outcome; }

signals:
    void keepRequested();
    void dismissRequested();

private:
    void apply();

    Fields m_fields;
    ToolCardText* m_chip;
    QWidget* m_buttons;
    CardButton* m_keep;
    CardButton* m_dismiss;
    QWidget* m_outcome;
    QWidget* m_outcomeSymbol;
    PulseLabel* m_outcomeText;
};
