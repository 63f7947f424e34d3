#pragma once

#include "chat/tools/views/SearchFoodsCard.h"

#include <QWidget>

// One match of a food search: its name (two lines at most) over brand and
// source, with its macro pills at the trailing edge, 8 points above and below.
class SearchFoodRow : public QWidget {
    Q_OBJECT

public:
    SearchFoodRow(const SearchFoodsCard::Row& row, QWidget* parent = nullptr);
};
