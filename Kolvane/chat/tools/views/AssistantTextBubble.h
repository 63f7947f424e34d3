#pragma once

#include "chat/views/TextPrint.h"

#include <QWidget>

#include <optional>

class MarkdownText;

// The assistant's text in its row shape: the avatar, 8 points, the text as
// markdown in the 16-point serif face, and at least 32 points free at the
// trailing edge. A streamed text is updated in place.
class AssistantTextBubble : public QWidget {
    Q_OBJECT

public:
    // `checked`: what the caller found of the text (see MarkdownText::Fields).
    explicit AssistantTextBubble(const QString& text,
                                 const std::optional<CheckedText>& checked = std::nullopt,
                                 QWidget* parent = nullptr);

    void setText(const QString& text, const std::optional<CheckedText>& checked = std::nullopt);
    MarkdownText* markdown() const { return m_text; }

private:
    MarkdownText* m_text;
};
