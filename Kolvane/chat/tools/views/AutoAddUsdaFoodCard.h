#pragma once

#include "chat/tools/AutoAddUsdaFoodOutput.h"
#include "chat/tools/views/ToolCardFrame.h"

class PulseLabel;
class ToolCardText;

// An "autoAddUsdaFood" call: the USDA food added, or the match to confirm.
// Read-only.
class AutoAddUsdaFoodCard : public CombinedToolCard {
    Q_OBJECT

public:
    struct Fields {
        AutoAddUsdaFoodOutput payload;
    };

    struct Display {
        QString eyebrow;
        ThemedColor eyebrowColor;
        QString name;
        QString subtitle;
        QString accessibleLabel;
    };

    static Display derive(const Fields& fields);

    explicit AutoAddUsdaFoodCard(Fields fields, QWidget* parent = nullptr);

    const Fields& fields() const { return m_fields; }
    void setFields(const Fields& fields);
    Display display() const { return derive(m_fields); }

private:
    void apply();

    Fields m_fields;
    PulseLabel* m_eyebrow;
    ToolCardText* m_name;
    ToolCardText* m_subtitle;
};
