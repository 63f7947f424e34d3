#pragma once

#include <QObject>
#include <QString>
#include <QVariantAnimation>

#include <optional>

class ChatScreenModel;

// The flash of a message part that a jump highlighted: it follows the
// screen's highlighted anchor, fading in over 0.18 s when one is set and out
// over 0.3 s when it is cleared (keeping the old anchor while it fades), with
// ease-out curves; at once when motion is reduced. It lives under the screen
// model, where the message bubbles find it.
class HighlightFlash : public QObject {
    Q_OBJECT

public:
    static constexpr int fadeInMs = 180;
    static constexpr int fadeOutMs = 300;

    explicit HighlightFlash(ChatScreenModel* screen);

    // The flash kept under `screen`, if the view made one.
    static const HighlightFlash* of(const QObject* screen);

    // The anchor drawn highlighted (also while it fades out) and how strongly
    // (0 to 1).
    const std::optional<QString>& anchor() const { return m_anchor; }
    qreal intensity() const { return m_intensity; }

signals:
    // The anchor or the intensity changed: the rows should repaint.
    void changed();

private:
    void follow();

    ChatScreenModel* m_screen;
    std::optional<QString> m_anchor;
    qreal m_intensity = 0;
    QVariantAnimation m_animation;
};
