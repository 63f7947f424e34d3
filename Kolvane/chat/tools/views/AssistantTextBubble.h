#pragma once

#include <QWidget>

class QLabel;

// The assistant's text in its row shape: the avatar, 8 points, the text in
// the 16-point serif face, and at least 32 points free at the trailing edge.
// The text is shown as markdown by the label until the chat's own markdown
// view lands here.
class AssistantTextBubble : public QWidget {
    Q_OBJECT

public:
    explicit AssistantTextBubble(const QString& text, QWidget* parent = nullptr);

    QString text() const;
    void setText(const QString& text);

private:
    QLabel* m_label;
};
