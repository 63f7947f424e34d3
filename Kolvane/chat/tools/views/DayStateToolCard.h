#pragma once

#include "chat/tools/DayStateCardModel.h"
#include "chat/tools/views/ToolCardFrame.h"
#include "day/DayState.h"

#include <memory>
#include <optional>
#include <utility>

// A tool card that fills the gaps of its answer from the day record a store
// holds. Its model, given by the card's maker, follows the store; the card
// reads the record each time it draws and redraws when the model says the
// record changed.
class DayStateToolCard : public CombinedToolCard {
    Q_OBJECT

public:
    // What the card reads the day record from; its maker points it at
    // another store.
    DayStateCardModel& dayModel() const { return *m_model; }

protected:
    DayStateToolCard(std::unique_ptr<DayStateCardModel> model, qreal radius,
                     const ThemedColor& fill, QWidget* parent);

    // The followed store's day record; none without a store.
    const std::optional<DayState>& dayState() const;

    // Shows the card's data anew.
    virtual void apply() = 0;

private:
    DayStateCardModel* m_model;
};

// A day-record card whose fields are its tool's answer.
template <class Payload>
class DayStatePayloadCard : public DayStateToolCard {
public:
    struct Fields {
        Payload payload;
    };

    const Fields& fields() const { return m_fields; }
    void setFields(const Fields& fields) {
        m_fields = fields;
        apply();
    }

protected:
    DayStatePayloadCard(Fields fields, std::unique_ptr<DayStateCardModel> model, qreal radius,
                        const ThemedColor& fill, QWidget* parent)
        : DayStateToolCard(std::move(model), radius, fill, parent)
        , m_fields(std::move(fields)) {}

private:
    Fields m_fields;
};
