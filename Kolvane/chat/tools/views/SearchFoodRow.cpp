/*
 * Lays out one search match from an already formatted row; it has no way to update, so
 * SearchFoodsCard creates new rows whenever its content changes.
 */
#include "chat/tools/views/SearchFoodRow.h"

#include "chat/tools/views/ToolCardPieces.h"
#include "chat/tools/views/ToolCardText.h"
#include "ui/MacroPills.h"
#include "ui/PulseFont.h"
#include "ui/PulseLabel.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

SearchFoodRow::SearchFoodRow(const SearchFoodsCard::Row& row, QWidget* parent)
    : QWidget(parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 8, 0, 8);
    layout->setSpacing(8);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* name =
        new ToolCardText(PulseFont::makeSystem(13, QFont::Normal), PulseColor::PulseInk, 2, this);
    name->setText(row.name);
    texts->addWidget(name);
    texts->addWidget(PulseLabel::label(
        row.subtitle, PulseFont::makeSystemVariant(10, QFont::Bold, PulseFont::Variant::monospaced),
        PulseColor::PulseInkMute, this));
    // The stretch gives the texts all the width the pills leave.
    layout->addLayout(texts, 1);
    layout->addWidget(new MacroPills({row.p, row.f, row.c, row.kcal, true}, this), 0, Qt::AlignTop);
    // Only the food's name is set here, not its brand or macros.
    setAccessibleName(row.name);
}
