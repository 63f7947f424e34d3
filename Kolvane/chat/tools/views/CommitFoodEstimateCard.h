#pragma once

#include "chat/tools/CommitFoodEstimateOutput.h"
#include "chat/tools/views/PayloadToolCard.h"
#include "ui/EstimateTwoRowMacros.h"

#include <QPointer>

class PulseLabel;
class ToolCardText;

// A logged food estimate: what went on the plate and its macros per 100 g
// and for the whole portion. Read-only.
class CommitFoodEstimateCard : public PayloadToolCard<CommitFoodEstimateOutput> {
    Q_OBJECT

public:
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

    Display display() const { return derive(fields()); }

private:
    void apply() override;

    PulseLabel* m_eyebrow;
    ToolCardText* m_headline;
    QPointer<QWidget> m_panel;
    EstimateTwoRowMacros* m_macros;
};
