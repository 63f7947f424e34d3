#pragma once

#include "chat/tools/ProposeFoodAddCardModel.h"
#include "chat/tools/views/ToolCardFrame.h"
#include "ui/MacroFigures.h"

#include <QStringList>

#include <memory>

class CardButton;
class MealMacroTotals;
class PulseLabel;
class QVBoxLayout;
class ToolCardText;
class VisibilityChip;
class VisibilitySegmentedControl;

// A "proposeFoodAdd" call: the food to review (name, brand, macros per
// 100 g, possible duplicates), its visibility, and the add. Adding and the
// visibility go through callbacks to the chat's card actions; the card's own
// state is its model's, which new inputs do not reset.
class ProposeFoodAddCard : public CombinedToolCard {
    Q_OBJECT

public:
    using Fields = ProposeFoodAddCardModel::Inputs;
    using Actions = ProposeFoodAddCardModel::Actions;

    struct Display {
        QString eyebrow;
        QString name;
        std::optional<QString> brand;
        QString macrosLabel;
        MacroFigures macros;
        std::optional<QString> duplicatesEyebrow;
        QStringList duplicates;
        Actions actions = Actions::none;
        QString visibilityCaption;
        QString addTitle;
        PulseColor addTint = PulseColor::PulseBlue;
        bool addEnabled = false;
        QString addAccessibleLabel;
        QString accessibleLabel;
    };

    static Display derive(const ProposeFoodAddCardModel& model);

    // The card owns its model, which holds the first fields.
    explicit ProposeFoodAddCard(std::unique_ptr<ProposeFoodAddCardModel> model,
                                QWidget* parent = nullptr);

    void setFields(const Fields& fields);
    ProposeFoodAddCardModel* model() const { return m_model; }
    Display display() const { return derive(*m_model); }

    CardButton* addButton() const { return m_add; }
    VisibilityChip* chip() const { return m_chip; }
    VisibilitySegmentedControl* segmented() const { return m_segmented; }

private:
    void apply();

    ProposeFoodAddCardModel* m_model;
    PulseLabel* m_eyebrow;
    ToolCardText* m_name;
    QWidget* m_brandBox;
    PulseLabel* m_brand;
    PulseLabel* m_macrosLabel;
    MealMacroTotals* m_macros;
    QWidget* m_duplicatesBox;
    PulseLabel* m_duplicatesEyebrow;
    QVBoxLayout* m_duplicates;
    QWidget* m_actionsBox;
    QWidget* m_visibilityBox;
    VisibilitySegmentedControl* m_segmented;
    ToolCardText* m_caption;
    CardButton* m_add;
    QWidget* m_addedRow;
    VisibilityChip* m_chip;
};
