#pragma once

#include "chat/tools/views/ToolCardFrame.h"
#include "day/DayState.h"

#include <QPointer>

#include <optional>

class DayStateStore;

// A tool card that fills the gaps of its answer from the day record a store
// holds. It reads the record each time it draws and redraws when the record
// changes; it never loads the record itself.
class DayStateToolCard : public CombinedToolCard {
    Q_OBJECT

protected:
    using CombinedToolCard::CombinedToolCard;

    // Follows `store` (null: none) in place of the one followed so far.
    void follow(DayStateStore* store);
    // The followed store's day record; none without a store.
    const std::optional<DayState>& dayState() const;

    // Shows the card's data anew.
    virtual void apply() = 0;

private:
    QPointer<DayStateStore> m_followed;
};
