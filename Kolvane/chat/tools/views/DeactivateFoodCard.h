#pragma once

#include "chat/tools/DeleteMealEntriesOutput.h"
#include "chat/tools/views/PayloadToolCard.h"

// A "deactivateFood" call: the food is out of the user's library. The same
// fixed texts for every food; read as one sentence.
class DeactivateFoodCard : public PayloadToolCard<DeactivateFoodOutput> {
    Q_OBJECT

public:
    struct Display {
        QString eyebrow;
        QString line;
        QString accessibleLabel;
    };

    static Display derive(const Fields& fields);

    explicit DeactivateFoodCard(Fields fields, QWidget* parent = nullptr);

    Display display() const { return derive(fields()); }

private:
    void apply() override;

    class PulseLabel* m_eyebrow;
    class ToolCardText* m_line;
};
