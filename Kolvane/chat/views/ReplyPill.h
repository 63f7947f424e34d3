#pragma once

#include "chat/ReplyToData.h"

#include <QWidget>

class QAbstractButton;

// The reply the next message carries, over the composer: an accent bar, the
// quoted part's label (only when it has one) and quote, a tap on the text to
// jump to the quoted part, and a close button that drops the reply.
class ReplyPill : public QWidget {
    Q_OBJECT

public:
    static constexpr int closeSide = 44;

    explicit ReplyPill(QWidget* parent = nullptr);
    void setReply(const ReplyToData& reply);
    const ReplyToData& reply() const { return m_reply; }

    QWidget* textColumn() const { return m_column; }
    QAbstractButton* closeButton() const { return m_close; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void tapped();  // the quote: jump to the quoted part
    void cleared(); // the close button: drop the reply

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ReplyToData m_reply;
    QWidget* m_column;
    QAbstractButton* m_close;
};
