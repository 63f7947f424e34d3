#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

class QVBoxLayout;

// The chat's notices over the top of the screen, one under the other. Each
// notice is kept by its key while it stays, so a refresh does not replay its
// entrance; a new notice moves in from the top edge while it fades in, and a
// notice that goes moves out the same way, each over 0.25 s with an ease-out
// (at once when motion is reduced).
class ChatNoticeStack : public QWidget {
    Q_OBJECT

public:
    static constexpr int transitionMs = 250;

    struct Notice {
        QString key; // changes when what the notice says changes
        std::function<QWidget*(QWidget* parent)> make;
    };

    explicit ChatNoticeStack(QWidget* parent = nullptr);

    // The notices to show, top to bottom.
    void setNotices(const QList<Notice>& notices);
    // The keys shown or still leaving, top to bottom.
    QStringList keys() const;
    // Whether any notice is entering or leaving.
    bool isAnimating() const;

signals:
    // The stack's height changed (a notice came, went, or moved).
    void resized();

private:
    class Slot;
    void removeSlot(Slot* slot);

    QVBoxLayout* m_column;
    QList<Slot*> m_slots;
};
