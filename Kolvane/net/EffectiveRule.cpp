#include "net/EffectiveRule.h"

EffectiveRule EffectiveRule::fromJson(const JsonReader& json) {
    const QString type = json.read<QString>(QStringLiteral("type"));
    if (type == QLatin1String("rowDate"))
        return {RowDate{json.read<qint64>(QStringLiteral("offsetDays"))}};
    if (type == QLatin1String("fixedCell"))
        return {FixedCell{json.read<QString>(QStringLiteral("cell"))}};
    if (type == QLatin1String("untilChanged"))
        return {UntilChanged{}};
    if (type == QLatin1String("immediate"))
        return {Immediate{}};
    json.member(QStringLiteral("type"))
        .failCorrupted(QStringLiteral("Unknown effectiveRule.type: ") + type);
}

QJsonObject EffectiveRule::toJson() const {
    if (const auto* rowDate = std::get_if<RowDate>(&value))
        return {{QStringLiteral("type"), QStringLiteral("rowDate")},
                {QStringLiteral("offsetDays"), rowDate->offsetDays}};
    if (const auto* fixedCell = std::get_if<FixedCell>(&value))
        return {{QStringLiteral("type"), QStringLiteral("fixedCell")},
                {QStringLiteral("cell"), fixedCell->cell}};
    if (std::holds_alternative<UntilChanged>(value))
        return {{QStringLiteral("type"), QStringLiteral("untilChanged")}};
    return {{QStringLiteral("type"), QStringLiteral("immediate")}};
}
