#include "net/EstimateWeightSource.h"

QString toString(EstimateWeightSource source) {
    switch (source) {
    case EstimateWeightSource::measured:
        return QStringLiteral("measured");
    case EstimateWeightSource::userStated:
        return QStringLiteral("user_stated");
    case EstimateWeightSource::estimated:
        return QStringLiteral("estimated");
    }
    return {};
}

std::optional<EstimateWeightSource> estimateWeightSourceFromString(const QString& text) {
    for (EstimateWeightSource source :
         {EstimateWeightSource::measured, EstimateWeightSource::userStated,
          EstimateWeightSource::estimated}) {
        if (toString(source) == text)
            return source;
    }
    return std::nullopt;
}
