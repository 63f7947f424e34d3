#pragma once

#include "chat/UIMessage.h"

#include <QWidget>

// A tool part shown as a pill beside the assistant's avatar: for now the
// tool summary's label and text.
class AssistantPillRow : public QWidget {
    Q_OBJECT

public:
    explicit AssistantPillRow(const UIMessage::ToolPart& tool, QWidget* parent = nullptr);

    // "<label> · <summary>", or the label alone when they read the same.
    static QString pillText(const UIMessage::ToolPart& tool);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
};
