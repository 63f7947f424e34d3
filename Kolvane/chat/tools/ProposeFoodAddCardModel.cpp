/*
 * Holds the visibility choice behind a card and changes it in two ways: before the food is added
 * it is set locally and handed over on confirm, afterwards it is flipped at once, sent through an
 * awaited callback and put back on failure. Which controls appear follows from the inputs alone.
 */
#include "chat/tools/ProposeFoodAddCardModel.h"

#include "platform/Haptics.h"

ProposeFoodAddCardModel::ProposeFoodAddCardModel(Inputs inputs, QObject* parent)
    : QObject(parent)
    , m_inputs(std::move(inputs)) {
    // An override wins even when false; the payload counts without one, and with neither the food
    // starts private.
    m_isPublic =
        m_inputs.initialIsPublicOverride.value_or(m_inputs.payload.isPublic.value_or(false));
}

void ProposeFoodAddCardModel::setInputs(Inputs inputs) {
    m_inputs = std::move(inputs);
    emit changed();
}

ProposeFoodAddCardModel::Actions ProposeFoodAddCardModel::actionsFor(const Inputs& inputs) {
    if (inputs.isAdded) {
        if (inputs.showVisibility && inputs.confirmedFoodId && inputs.onUpdateVisibility)
            return Actions::addedWithChip;
        return Actions::addedButton;
    }
    if (!inputs.onConfirm)
        return Actions::none;
    return inputs.showVisibility ? Actions::visibilityAndAdd : Actions::addOnly;
}

void ProposeFoodAddCardModel::confirm() {
    if (!addEnabled())
        return;
    Haptics::impact(HapticImpactStyle::light);
    if (const auto onConfirm = m_inputs.onConfirm)
        onConfirm(m_isPublic);
}

void ProposeFoodAddCardModel::choosePublic(bool isPublic) {
    m_isPublic = isPublic;
    emit changed();
    if (const auto onSet = m_inputs.onSetVisibility)
        onSet(isPublic);
}

OwnedTask ProposeFoodAddCardModel::toggleVisibility() {
    // A copy keeps the callable alive across the co_await, while setInputs may replace m_inputs.
    const auto update = m_inputs.onUpdateVisibility;
    if (!update || m_visibilityBusy)
        co_return;
    const bool previous = m_isPublic;
    const bool next = !previous;
    m_isPublic = next;
    m_visibilityBusy = true;
    emit changed();
    bool ok = false;
    try {
        ok = co_await update(next);
    } catch (const std::exception&) {
        ok = false;
    }
    m_visibilityBusy = false;
    if (!ok)
        m_isPublic = previous;
    emit changed();
}
