#pragma once

#include <QLabel>

// The assistant's text. For now the text as written, wrapped; paragraphs and
// inline emphasis come with the text renderer.
class MarkdownText : public QLabel {
    Q_OBJECT

public:
    explicit MarkdownText(const QString& text, QWidget* parent = nullptr);
    void setMarkdown(const QString& text);
};
