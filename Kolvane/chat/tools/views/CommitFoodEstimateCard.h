#pragma once

#include "chat/tools/CommitFoodEstimateOutput.h"
#include "chat/tools/views/ToolCardFrame.h"
#include "ui/EstimateTwoRowMacros.h"

#include <QPointer>

class PulseLabel;
class ToolCardText;

// A logged food estimate: what went on the plate and its macros per 100 g
// and for the whole portion. Read-only.
class CommitFoodEstimateCard : public CombinedToolCard {
    Q_OBJECT

public:
    struct Fields {
        CommitFoodEstimateOutput payload;
    };

    struct ItemRow {
        QString weight; // "120g"
        QString name;
        friend bool operator==(const ItemRow&, const ItemRow&) = default;
    };

    struct Display {
        QString eyebrow;
        QString headline;
        QString platePanelHeader;
        QList<ItemRow> items; // none: no panel
        EstimateTwoRowMacros::Fields macros;
        QString accessibleLabel;
    };

    static Display derive(const Fields& fields);

    explicit CommitFoodEstimateCard(Fields fields, QWidget* parent = nullptr);

    const Fields& fields() const { return m_fields; }
    void setFields(const Fields& fields);
    Display display() const { return derive(m_fields); }

private:
    void apply();

    Fields m_fields;
    PulseLabel* m_eyebrow;
    ToolCardText* m_headline;
    QPointer<QWidget> m_panel;
    EstimateTwoRowMacros* m_macros;
};
