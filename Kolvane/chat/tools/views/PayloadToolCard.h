#pragma once

#include "chat/tools/views/ToolCardFrame.h"

#include <utility>

// A tool card drawn from its tool's answer alone: its fields are that answer,
// and it draws again each time they are set.
template <class Payload>
class PayloadToolCard : public CombinedToolCard {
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
    PayloadToolCard(Fields fields, qreal radius, const ThemedColor& fill, QWidget* parent)
        : CombinedToolCard(radius, fill, parent)
        , m_fields(std::move(fields)) {}

    // Shows the fields anew.
    virtual void apply() = 0;

private:
    Fields m_fields;
};
