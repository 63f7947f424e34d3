#pragma once

// The four figures of a food, meal or day as the line views show them:
// grams of protein, fat and carbohydrate, and energy in kcal.
struct MacroFigures {
    int p = 0;
    int f = 0;
    int c = 0;
    int kcal = 0;

    friend bool operator==(const MacroFigures&, const MacroFigures&) = default;
};
