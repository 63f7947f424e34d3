#include "chat/tools/views/DayStateToolCard.h"

DayStateToolCard::DayStateToolCard(qreal radius, const ThemedColor& fill, QWidget* parent)
    : CombinedToolCard(radius, fill, parent)
    , m_model(new DayStateCardModel(this)) {
    connect(m_model, &DayStateCardModel::dayStateChanged, this, [this] { apply(); });
}

void DayStateToolCard::follow(DayStateStore* store) {
    m_model->follow(store);
}

const std::optional<DayState>& DayStateToolCard::dayState() const {
    return m_model->dayState();
}
