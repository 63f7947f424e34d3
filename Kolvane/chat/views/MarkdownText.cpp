#include "chat/views/MarkdownText.h"

MarkdownText::MarkdownText(const QString& text, QWidget* parent)
    : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    setMarkdown(text);
}

void MarkdownText::setMarkdown(const QString& text) {
    setText(text);
}
