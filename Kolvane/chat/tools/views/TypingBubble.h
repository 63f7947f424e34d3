#pragma once

#include <QList>
#include <QWidget>

class QVariantAnimation;

// The assistant is typing: the avatar and three dots that pulse between
// 40 % and full opacity in a staggered wave once the row is on screen.
class TypingBubble : public QWidget {
    Q_OBJECT

public:
    explicit TypingBubble(QWidget* parent = nullptr);

    bool on() const { return m_on; }
    qreal dotOpacity(int index) const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool m_on = false;
    QList<QWidget*> m_dots;
    QList<QVariantAnimation*> m_animations;
};
