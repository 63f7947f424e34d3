#include "day/views/SlotUndoToast.h"

#include "day/views/DayPainting.h"
#include "ui/Appearance.h"
#include "ui/PulseFont.h"
#include "ui/PulseLabel.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>

SlotUndoToast::SlotUndoToast(Fields fields, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("SlotUndoToast"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 10, 10, 10);
    m_text = DayPainting::label({}, PulseFont::makeSystem(14, QFont::Medium), PulseColor::PulseInk,
                                this);
    m_undo = new QPushButton(this);
    m_undo->setFlat(true);
    m_undo->setCursor(Qt::PointingHandCursor);
    m_undo->setFont(PulseFont::makeSystem(13, QFont::Bold));
    const auto restyle = [this] {
        DayPainting::styleButton(m_undo, PulseColor::PulseBlue, ThemedColor::clear(),
                                 ThemedColor::clear(), 0, QStringLiteral("padding: 4px 8px;"));
    };
    restyle();
    Appearance::current().followColorScheme(m_undo, restyle);
    layout->addWidget(m_text, 1);
    layout->addWidget(m_undo);
    connect(m_undo, &QPushButton::clicked, this, [this] {
        if (m_fields.onUndo)
            m_fields.onUndo();
    });
    Appearance::current().followColorScheme(this);
    setFields(std::move(fields));
}

void SlotUndoToast::setFields(Fields fields) {
    m_fields = std::move(fields);
    m_text->setText(m_fields.text);
    m_undo->setText(m_fields.isUndoing ? QStringLiteral("\u2026") : tr("UNDO"));
    m_undo->setAccessibleName(m_fields.isUndoing ? tr("Undoing") : tr("Undo"));
}

void SlotUndoToast::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    DayPainting::card(painter, rect(), 14, PulseColor::PulseSurface2, PulseColor::PulseLine);
}
