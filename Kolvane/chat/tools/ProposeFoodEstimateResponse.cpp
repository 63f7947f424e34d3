/*
 * Reads an estimate in one pass, member by member, and mixes three strengths of read: name,
 * quantity and both macro sets must be there, some members fall back to a default, and others stay
 * empty when absent.
 */
#include "chat/tools/ProposeFoodEstimateResponse.h"

ProposeFoodEstimateResponse ProposeFoodEstimateResponse::fromJson(const JsonReader& json) {
    ProposeFoodEstimateResponse response;
    response.ok = json.readOr<bool>(QStringLiteral("ok"), true);
    response.name = json.read<QString>(QStringLiteral("name"));
    response.fullQuantityG = json.read<double>(QStringLiteral("fullQuantityG"));
    response.per100g = json.read<EstimateMacroSet>(QStringLiteral("per100g"));
    response.fullPortion = json.read<EstimateMacroSet>(QStringLiteral("fullPortion"));
    // Without a stated confidence the estimate takes low, so a silent answer does not pass for a
    // certain one.
    response.confidence =
        json.readOr<EstimateConfidence>(QStringLiteral("confidence"), EstimateConfidence::low);
    response.assumptions = json.readOr<QStringList>(QStringLiteral("assumptions"), {});
    response.kcalBalanceWarning =
        json.readIfPresent<EstimateKcalBalanceWarning>(QStringLiteral("kcalBalanceWarning"));
    response.dupCandidates =
        json.readOr<QList<EstimateDupCandidate>>(QStringLiteral("dupCandidates"), {});
    response.weightSource =
        json.readIfPresent<EstimateWeightSource>(QStringLiteral("weightSource"));
    response.items = json.readOr<QList<EstimateItem>>(QStringLiteral("items"), {});
    response.itemTotalG = json.readIfPresent<double>(QStringLiteral("itemTotalG"));
    return response;
}
