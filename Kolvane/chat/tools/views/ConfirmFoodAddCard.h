#pragma once

#include "chat/tools/ConfirmFoodAddCardModel.h"
#include "chat/tools/ConfirmFoodAddOutput.h"
#include "chat/tools/views/ToolCardFrame.h"
#include "ui/MacroFigures.h"

#include <memory>
#include <optional>

class MealMacroTotals;
class PulseLabel;
class ToolCardText;
class VisibilityChip;

// A "confirmFoodAdd" call: the food now in the catalogue with its macros per
// 100 g, its serving and barcode and, outside a guest session, a chip that
// switches it between public and private. The chip's state lives in the
// card's model: set once, never reset by a later drawing.
class ConfirmFoodAddCard : public CombinedToolCard {
    Q_OBJECT

public:
    struct Fields {
        ConfirmFoodAddOutput payload;
        bool showVisibility = false;
        ConfirmFoodAddCardModel::Updater onUpdateVisibility; // empty: no chip
        std::optional<bool> initialIsPublicOverride;         // seeds the model, once
    };

    struct Display {
        QString name;
        std::optional<QString> brand;
        MacroFigures macros;
        std::optional<QString> servingLine;
        std::optional<QString> barcode;
        bool showsChip = false;
        QString accessibleLabel;
    };

    static Display derive(const Fields& fields);

    // The model holds the chip's state, seeded by the card's maker.
    ConfirmFoodAddCard(Fields fields, std::unique_ptr<ConfirmFoodAddCardModel> model,
                       QWidget* parent = nullptr);

    const Fields& fields() const { return m_fields; }
    void setFields(const Fields& fields);
    Display display() const { return derive(m_fields); }

    ConfirmFoodAddCardModel* model() const { return m_model; }
    VisibilityChip* chip() const { return m_chip; }

private:
    void apply();

    Fields m_fields;
    ConfirmFoodAddCardModel* m_model;
    VisibilityChip* m_chip;
    ToolCardText* m_name;
    QWidget* m_brandGap;
    PulseLabel* m_brand;
    MealMacroTotals* m_macros;
    QWidget* m_servingGap;
    PulseLabel* m_serving;
    QWidget* m_barcodeGap;
    QWidget* m_barcodeRow;
    PulseLabel* m_barcode;
};
