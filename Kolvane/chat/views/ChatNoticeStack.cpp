#include "chat/views/ChatNoticeStack.h"

#include "ui/Appearance.h"

#include <QGraphicsOpacityEffect>
#include <QPropertyAnimation>
#include <QVBoxLayout>

// Holds one notice and reveals it: at 0 the notice sits just above the slot's
// top edge, fully transparent, and takes no height; at 1 it sits in place.
class ChatNoticeStack::Slot : public QWidget {
    Q_OBJECT
    Q_PROPERTY(qreal reveal READ reveal WRITE setReveal)

public:
    Slot(QString key, QWidget* content, QWidget* parent)
        : QWidget(parent)
        , m_key(std::move(key))
        , m_content(content) {
        content->setParent(this);
        // On the slot, not the notice: a notice may carry an effect of its
        // own (a shadow), which one of ours would replace.
        m_fade = new QGraphicsOpacityEffect(this);
        setGraphicsEffect(m_fade);
        m_animation = new QPropertyAnimation(this, "reveal", this);
        m_animation->setDuration(transitionMs);
        m_animation->setEasingCurve(QEasingCurve::OutCubic);
        setAttribute(Qt::WA_TranslucentBackground);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        content->show();
    }

    const QString& key() const { return m_key; }
    bool leaving() const { return m_leaving; }
    QPropertyAnimation* animation() const { return m_animation; }

    qreal reveal() const { return m_reveal; }
    void setReveal(qreal reveal) {
        m_reveal = reveal;
        // Fully shown, the notice paints without an offscreen pass.
        m_fade->setEnabled(reveal < 1);
        m_fade->setOpacity(reveal);
        updateGeometry();
        place();
    }

    void animateTo(qreal target, bool leaving) {
        m_leaving = leaving;
        m_animation->stop();
        if (Appearance::current().reduceMotion()) {
            setReveal(target);
            emit m_animation->finished();
            return;
        }
        m_animation->setStartValue(m_reveal);
        m_animation->setEndValue(target);
        m_animation->start();
    }

    QSize sizeHint() const override {
        const QSize full = m_content->sizeHint();
        return {full.width(), qRound(full.height() * m_reveal)};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        place();
    }

private:
    void place() {
        const QSize full = m_content->sizeHint();
        const int w = std::min(width(), full.width());
        m_content->setGeometry((width() - w) / 2, qRound((m_reveal - 1) * full.height()), w,
                               full.height());
    }

    QString m_key;
    QWidget* m_content;
    QGraphicsOpacityEffect* m_fade;
    QPropertyAnimation* m_animation;
    qreal m_reveal = 0;
    bool m_leaving = false;
};

ChatNoticeStack::ChatNoticeStack(QWidget* parent)
    : QWidget(parent) {
    setAttribute(Qt::WA_TranslucentBackground);
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 8, 0, 0);
    m_column->setSpacing(8);
    m_column->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
}

void ChatNoticeStack::setNotices(const QList<Notice>& notices) {
    QStringList wanted;
    for (const Notice& notice : notices)
        wanted.append(notice.key);
    // Notices no longer wanted leave; they keep their place while they go.
    // (A copy: without motion a leaving slot goes at once.)
    const QList<Slot*> current = m_slots;
    for (Slot* slot : current) {
        if (!wanted.contains(slot->key()) && !slot->leaving())
            slot->animateTo(0, true);
    }
    // Wanted ones stay (or come back), new ones enter, in the order given.
    int index = 0;
    for (const Notice& notice : notices) {
        Slot* slot = nullptr;
        for (Slot* candidate : std::as_const(m_slots))
            if (candidate->key() == notice.key)
                slot = candidate;
        if (!slot) {
            slot = new Slot(notice.key, notice.make(this), this);
            connect(slot->animation(), &QPropertyAnimation::valueChanged, this,
                    &ChatNoticeStack::resized);
            connect(slot->animation(), &QPropertyAnimation::finished, this, [this, slot] {
                if (slot->leaving())
                    removeSlot(slot);
                emit resized();
            });
            // Its place: after the notice that comes before it in the list.
            int at = 0;
            for (int i = 0; i < index && i < notices.size(); ++i)
                for (int k = 0; k < m_slots.size(); ++k)
                    if (m_slots[k]->key() == notices[i].key)
                        at = std::max(at, k + 1);
            m_slots.insert(at, slot);
            m_column->insertWidget(at, slot, 0, Qt::AlignHCenter);
            slot->show();
            slot->animateTo(1, false);
        } else if (slot->leaving()) {
            slot->animateTo(1, false);
        }
        ++index;
    }
    setVisible(!m_slots.isEmpty());
    emit resized();
}

void ChatNoticeStack::removeSlot(Slot* slot) {
    if (!m_slots.removeOne(slot))
        return;
    m_column->removeWidget(slot);
    slot->hide();
    slot->deleteLater();
    setVisible(!m_slots.isEmpty());
}

QStringList ChatNoticeStack::keys() const {
    QStringList keys;
    for (Slot* slot : m_slots)
        keys.append(slot->key());
    return keys;
}

bool ChatNoticeStack::isAnimating() const {
    return std::any_of(m_slots.cbegin(), m_slots.cend(), [](Slot* slot) {
        return slot->animation()->state() == QAbstractAnimation::Running;
    });
}

#include "ChatNoticeStack.moc"
