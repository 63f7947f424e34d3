#pragma once

#include <QObject>

// An app-wide counter that tells views showing history to fetch again: every
// change of `tick` means that data of record changed on the backend. It lives
// on the GUI thread; the value itself carries no meaning.
class RestMutationSignal : public QObject {
    Q_OBJECT
    Q_PROPERTY(qint64 tick READ tick WRITE setTick NOTIFY tickChanged)

public:
    explicit RestMutationSignal(QObject* parent = nullptr)
        : QObject(parent) {}

    qint64 tick() const { return m_tick; }
    // Notifies only when the value differs.
    void setTick(qint64 tick);
    // Adds one; always notifies.
    void bump();

signals:
    void tickChanged(qint64 tick);

private:
    qint64 m_tick = 0;
};
