#pragma once

#include "day/AmountEditContext.h"
#include "day/GetMealPlanOutput.h"
#include "day/views/DaySummaryCard.h"

#include <QPointer>
#include <QWidget>

#include <functional>

// The day summary card as the chat shows a "getMealPlan" call: the card is
// drawn again only when the tool's answer changed, so a redraw of the row for
// other reasons keeps it as it is.
class DaySummaryToolCard : public QWidget {
    Q_OBJECT

public:
    struct Fields {
        GetMealPlanOutput payload;
        bool entriesTappable = false; // false: a tap on an entry does nothing
    };

    explicit DaySummaryToolCard(Fields fields, QWidget* parent = nullptr);
    void setFields(const Fields& fields);
    const Fields& fields() const { return m_fields; }
    DaySummaryCard* card() const { return m_card; }

signals:
    // A tap on an entry while the entries are tappable.
    void entryTapped(const AmountEditContext& context);

private:
    void build();

    Fields m_fields;
    QPointer<DaySummaryCard> m_card;
};
