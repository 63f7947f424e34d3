#pragma once

#include "chat/ChatStreamError.h"
#include "chat/views/ChatPills.h"

// The current day's turn or history load failed: the whole pill is a retry
// button. Texts and the text colour are plain text, never markup.
class StreamErrorPill : public ChatStatusPill {
    Q_OBJECT

public:
    struct Fields {
        ChatStreamError error = ChatStreamError::canceled();
    };

    explicit StreamErrorPill(Fields fields, QWidget* parent = nullptr);

    const Fields& fields() const { return m_fields; }
    void setFields(Fields fields);

    static QString message(const ChatStreamError& error);
    static ChatPillDisplay derive(const Fields& fields);

signals:
    void retryRequested(); // a click, Space or Return

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void retry();

    Fields m_fields;
};
