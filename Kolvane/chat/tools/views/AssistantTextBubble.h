#pragma once

#include <QWidget>

class MarkdownText;

// The assistant's text in its row shape: the avatar, 8 points, the text as
// markdown in the 16-point serif face, and at least 32 points free at the
// trailing edge. A streamed text is updated in place.
class AssistantTextBubble : public QWidget {
    Q_OBJECT

public:
    explicit AssistantTextBubble(const QString& text, QWidget* parent = nullptr);

    void setText(const QString& text);
    MarkdownText* markdown() const { return m_text; }

private:
    MarkdownText* m_text;
};
