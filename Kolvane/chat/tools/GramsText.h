#pragma once

#include <QString>

// The shared grams text: a whole number without decimals, anything else with
// one (as printf's "%.1f" rounds), then " g": 12 g, 12.5 g, 12.0 g for 12.04.
QString gramsText(double grams);

// The same number rule followed by a space and `unit`: 30 mg, 2.4 mcg.
QString amountText(double amount, const QString& unit);
