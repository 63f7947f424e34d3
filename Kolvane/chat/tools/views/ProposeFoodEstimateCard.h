#pragma once

#include "chat/tools/ProposeFoodEstimateResponse.h"
#include "chat/tools/views/PayloadToolCard.h"
#include "ui/MacroFigures.h"
#include "ui/PulsePalette.h"

#include <QList>
#include <QStringList>

#include <optional>

class EstimateBadge;
class EstimateTwoRowMacros;
class PulseLabel;
class QAbstractButton;
class QVBoxLayout;
class ToolCardText;

// A "proposeFoodEstimate" call: the estimated meal with its confidence and
// weight source, what is on the plate, the macros per 100 g and for the
// portion, the assumptions made, a calorie-balance note and foods it may
// duplicate. Read-only; its one state is whether all assumptions show.
class ProposeFoodEstimateCard : public PayloadToolCard<ProposeFoodEstimateResponse> {
    Q_OBJECT

public:
    struct Item {
        QString key;
        QString amount; // "150g"
        QString name;
        std::optional<MacroFigures> pills;
        friend bool operator==(const Item&, const Item&) = default;
    };

    struct Badge {
        QString text;
        PulseColor color = PulseColor::PulseInkMute;
        friend bool operator==(const Badge&, const Badge&) = default;
    };

    struct Display {
        QString eyebrow;
        QString title;
        Badge confidence;
        std::optional<Badge> source;
        QList<Item> items;       // empty: no items box
        QStringList assumptions; // the visible ones
        std::optional<QString> assumptionsToggle;
        std::optional<QString> balanceNote;
        QStringList candidates; // chip labels
        QString accessibleLabel;
    };

    static Display derive(const Fields& fields, bool showAllAssumptions);

    explicit ProposeFoodEstimateCard(Fields fields, QWidget* parent = nullptr);

    bool showAllAssumptions() const { return m_showAll; }
    void toggleAssumptions();
    QAbstractButton* assumptionsToggle() const { return m_toggle; }
    Display display() const { return derive(fields(), m_showAll); }

private:
    void apply() override;

    bool m_showAll = false;
    PulseLabel* m_eyebrow;
    ToolCardText* m_title;
    EstimateBadge* m_confidence;
    EstimateBadge* m_source;
    QWidget* m_itemsBox;
    QVBoxLayout* m_items;
    EstimateTwoRowMacros* m_macros;
    QWidget* m_assumptionsBox;
    QVBoxLayout* m_assumptions;
    QAbstractButton* m_toggle;
    QWidget* m_noteBox;
    ToolCardText* m_note;
    QWidget* m_candidatesBox;
    QWidget* m_chips;
};
