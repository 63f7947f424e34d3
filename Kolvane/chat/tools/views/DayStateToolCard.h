#pragma once

#include "chat/tools/DayStateCardModel.h"
#include "chat/tools/views/ToolCardFrame.h"
#include "day/DayState.h"

#include <optional>
#include <utility>

class DayStateStore;

// A tool card that fills the gaps of its answer from the day record a store
// holds. Its model follows the store; the card reads the record each time it
// draws and redraws when the model says the record changed.
class DayStateToolCard : public CombinedToolCard {
    Q_OBJECT

protected:
    DayStateToolCard(qreal radius, const ThemedColor& fill, QWidget* parent);

    // Follows `store` (null: none) in place of the one followed so far.
    void follow(DayStateStore* store);
    // The followed store's day record; none without a store.
    const std::optional<DayState>& dayState() const;

    // Shows the card's data anew.
    virtual void apply() = 0;

private:
    DayStateCardModel* m_model;
};

// A day-record card whose fields are its tool's answer and the store to read
// the day record from.
template <class Payload>
class DayStatePayloadCard : public DayStateToolCard {
public:
    struct Fields {
        Payload payload;
        DayStateStore* dayState = nullptr; // read only; may be null
    };

    const Fields& fields() const { return m_fields; }
    void setFields(const Fields& fields) {
        m_fields = fields;
        showFields();
    }

protected:
    DayStatePayloadCard(Fields fields, qreal radius, const ThemedColor& fill, QWidget* parent)
        : DayStateToolCard(radius, fill, parent)
        , m_fields(std::move(fields)) {}

    // Follows the fields' store and shows the fields; a card's constructor
    // ends with it.
    void showFields() {
        follow(m_fields.dayState);
        apply();
    }

private:
    Fields m_fields;
};
