#pragma once

#include "chat/tools/CommitMealPlanOutput.h"
#include "chat/tools/views/ToolCardFrame.h"
#include "day/views/MarkEatenButton.h"

#include <functional>
#include <optional>

class PulseLabel;
class ToolCardText;

// A "commitMealPlan" call: the plan was added to a day. Offers marking all of
// its items eaten; once the plan is discarded the card is a muted record.
class CommitMealPlanCard : public CombinedToolCard {
    Q_OBJECT

public:
    struct Fields {
        CommitMealPlanOutput payload;
        bool canMarkAsEaten = false; // false: no button
        bool isMarkAsEatenDisabled = false;
        bool inFlight = false;
        std::function<bool()> errorAtSettle;
        bool isEaten = false;
        bool isDiscarded = false;
    };

    struct Display {
        QString eyebrow;
        ThemedColor eyebrowColor;
        QString countText;
        bool struckThrough = false;
        std::optional<QString> dateLine;
        bool showsHint = false;
        QString hint;
        bool showsButton = false;
        qreal opacity = 1;
        QString accessibleLabel;
    };

    static Display derive(const Fields& fields);

    explicit CommitMealPlanCard(Fields fields, QWidget* parent = nullptr);

    const Fields& fields() const { return m_fields; }
    void setFields(const Fields& fields);
    Display display() const { return derive(m_fields); }
    MarkEatenButton* button() const { return m_button; }

signals:
    // "Mark all as eaten" was pressed.
    void markAsEatenRequested();

private:
    void apply();
    MarkEatenButton::Fields buttonFields() const;

    Fields m_fields;
    PulseLabel* m_eyebrow;
    PulseLabel* m_count;
    QWidget* m_dateGap;
    PulseLabel* m_date;
    QWidget* m_hintGap;
    ToolCardText* m_hint;
    QWidget* m_buttonGap;
    MarkEatenButton* m_button;
};
