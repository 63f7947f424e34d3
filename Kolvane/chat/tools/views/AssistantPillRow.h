#pragma once

#include <QPointer>
#include <QWidget>

class BoltAvatar;

// One pill of a tool call in the assistant's row shape: the 32-point avatar,
// 8 points, the pill, and free space (possibly none) to the trailing edge.
class AssistantPillRow : public QWidget {
    Q_OBJECT

public:
    explicit AssistantPillRow(QWidget* view, QWidget* parent = nullptr);

    QWidget* view() const { return m_view; }

private:
    QPointer<QWidget> m_view;
};

// The avatar every assistant row starts with.
BoltAvatar* makeAssistantRowAvatar(QWidget* parent);
