#pragma once

#include "chat/ReplyToData.h"

#include <QWidget>

#include <functional>

// The reply the next message carries, over the composer: its label and
// quote, a tap to jump to the quoted part and a clear button.
class ReplyPill : public QWidget {
    Q_OBJECT

public:
    ReplyPill(std::function<void()> onTap, std::function<void()> onClear,
              QWidget* parent = nullptr);
    void setReply(const ReplyToData& reply);
    QSize sizeHint() const override { return {300, 44}; }

    // "Replying to <label or role>".
    static QString caption(const ReplyToData& reply);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QRect clearRect() const;

    ReplyToData m_reply;
    std::function<void()> m_onTap;
    std::function<void()> m_onClear;
};
