/*
 * Copies a proposed food's values field by field into the confirm request, taking the visibility
 * from the caller's choice instead of the proposal.
 */
#include "chat/tools/CardProposals.h"

ConfirmFoodAddBody ProposeFoodAddOutput::confirmBody(bool isPublicChoice) const {
    ConfirmFoodAddBody body;
    body.name = name;
    body.brand = brand;
    body.proteinG = proteinG;
    body.carbsG = carbsG;
    body.fatG = fatG;
    body.calories = calories;
    body.servingSizeG = servingSizeG;
    body.servingLabel = servingLabel;
    body.barcode = barcode;
    body.isPublic = isPublicChoice;
    return body;
}
