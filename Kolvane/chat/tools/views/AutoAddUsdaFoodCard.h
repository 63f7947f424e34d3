/*
 * Declares a card that maps its payload to a plain set of display values and then fills its labels
 * from them.
 */
#pragma once

#include "chat/tools/AutoAddUsdaFoodOutput.h"
#include "chat/tools/views/PayloadToolCard.h"

class PulseLabel;
class ToolCardText;

// An "autoAddUsdaFood" call: the USDA food added, or the match to confirm.
// Read-only.
class AutoAddUsdaFoodCard : public PayloadToolCard<AutoAddUsdaFoodOutput> {
    Q_OBJECT

public:
    struct Display {
        QString eyebrow;
        ThemedColor eyebrowColor;
        QString name;
        QString subtitle;
        QString accessibleLabel;
    };

    // Static and free of widgets, so the wording can be worked out from fields alone.
    static Display derive(const Fields& fields);

    explicit AutoAddUsdaFoodCard(Fields fields, QWidget* parent = nullptr);

    Display display() const { return derive(fields()); }

private:
    void apply() override;

    // Created in the constructor as descendants of the card and unset until then, so apply() must
    // not run earlier.
    PulseLabel* m_eyebrow;
    ToolCardText* m_name;
    ToolCardText* m_subtitle;
};
