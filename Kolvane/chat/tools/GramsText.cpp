#include "chat/tools/GramsText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// The C library's own formatting, so that halves round as printf rounds them
// (1.25 gives 1.2), not as Qt's formatter does.
QString numberText(double value) {
    const char* format = std::isfinite(value) && value == std::trunc(value) ? "%.0f" : "%.1f";
    char buffer[400]; // enough for any double in these formats
    const int length = std::snprintf(buffer, sizeof buffer, format, value);
    return QString::fromLatin1(buffer, std::clamp(length, 0, int(sizeof buffer) - 1));
}

} // namespace

QString gramsText(double grams) {
    return numberText(grams) + QStringLiteral(" g");
}

QString amountText(double amount, const QString& unit) {
    return numberText(amount) + QLatin1Char(' ') + unit;
}
