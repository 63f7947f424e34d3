#include "chat/tools/GramsText.h"

#include <cmath>

namespace {

QString numberText(double value) {
    if (std::isfinite(value) && value == std::trunc(value))
        return QString::asprintf("%.0f", value);
    return QString::asprintf("%.1f", value);
}

} // namespace

QString gramsText(double grams) {
    return numberText(grams) + QStringLiteral(" g");
}

QString amountText(double amount, const QString& unit) {
    return numberText(amount) + QLatin1Char(' ') + unit;
}
