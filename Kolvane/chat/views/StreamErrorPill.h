#pragma once

#include "chat/ChatStreamError.h"

#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;

// A failed turn or history load of the shown day: its message and Retry.
class StreamErrorPill : public QWidget {
    Q_OBJECT

public:
    StreamErrorPill(const ChatStreamError& error, std::function<void()> onRetry,
                    QWidget* parent = nullptr);
    void setError(const ChatStreamError& error);
    QString message() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void recolor();

    QLabel* m_label;
    QPushButton* m_retry;
    std::function<void()> m_onRetry;
};
