#pragma once

#include "day/DayState.h"

#include <QObject>
#include <QPointer>

#include <optional>

class DayStateStore;

// What a day-record tool card reads: the day record a store holds, followed
// while the card shows. It is the card's only listener on the store and tells
// the card when the record changed; it never loads the record itself.
class DayStateCardModel : public QObject {
    Q_OBJECT

public:
    // Follows `store` (null: none) from the start.
    explicit DayStateCardModel(DayStateStore* store = nullptr, QObject* parent = nullptr);

    // Follows `store` (null: none) in place of the one followed so far.
    void follow(DayStateStore* store);
    // The followed store's day record; none without a store.
    const std::optional<DayState>& dayState() const;

signals:
    void dayStateChanged();

private:
    QPointer<DayStateStore> m_followed;
};
