#include "net/EstimateConfidence.h"

QString toString(EstimateConfidence confidence) {
    switch (confidence) {
    case EstimateConfidence::low:
        return QStringLiteral("low");
    case EstimateConfidence::medium:
        return QStringLiteral("medium");
    }
    return {};
}

std::optional<EstimateConfidence> estimateConfidenceFromString(const QString& text) {
    for (EstimateConfidence confidence : {EstimateConfidence::low, EstimateConfidence::medium}) {
        if (toString(confidence) == text)
            return confidence;
    }
    return std::nullopt;
}
