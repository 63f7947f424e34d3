/*
 * Takes ownership of a day-record model and turns each of its change signals into a call to the
 * subclass's apply().
 */
#include "chat/tools/views/DayStateToolCard.h"

DayStateToolCard::DayStateToolCard(std::unique_ptr<DayStateCardModel> model, qreal radius,
                                   const ThemedColor& fill, QWidget* parent)
    : CombinedToolCard(radius, fill, parent)
    , m_model(model.release()) {
    Q_ASSERT(m_model);
    m_model->setParent(this);
    // Nothing is drawn here: apply() is still pure virtual during this constructor, so the first
    // drawing is left to the subclass.
    connect(m_model, &DayStateCardModel::dayStateChanged, this, [this] { apply(); });
}

const std::optional<DayState>& DayStateToolCard::dayState() const {
    return m_model->dayState();
}
