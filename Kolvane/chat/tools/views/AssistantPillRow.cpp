/*
 * Sets a tool call's pill beside the avatar, which is built in a shared function so that other
 * assistant rows get the same one.
 */
#include "chat/tools/views/AssistantPillRow.h"

#include "ui/BoltAvatar.h"

#include <QHBoxLayout>

BoltAvatar* makeAssistantRowAvatar(QWidget* parent) {
    BoltAvatar::Fields fields;
    fields.size = 32;
    fields.iconSize = 16;
    fields.glow = false;
    return new BoltAvatar(fields, parent);
}

AssistantPillRow::AssistantPillRow(QWidget* view, QWidget* parent)
    : QWidget(parent)
    , m_view(view) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(makeAssistantRowAvatar(this), 0, Qt::AlignTop);
    // `view` must not be null; the row adopts it as a child.
    view->setParent(this);
    row->addWidget(view, 1, Qt::AlignTop | Qt::AlignLeft);
}
