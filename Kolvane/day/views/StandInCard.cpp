/*
 * Stacks content in one column on a painted card. Texts and widgets appear in the order in which
 * they are added, while the buttons share one row that is made on first use. Colours are resolved
 * again through Appearance when the scheme changes.
 */
#include "day/views/StandInCard.h"

#include "day/views/DayPainting.h"
#include "ui/Appearance.h"
#include "ui/PulseEyebrow.h"
#include "ui/PulseFont.h"
#include "ui/PulseLabel.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

StandInCard::StandInCard(const QString& eyebrow, QWidget* parent)
    : QWidget(parent) {
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(16, 14, 16, 14);
    m_layout->setSpacing(8);
    // An empty eyebrow adds no label, so no blank line or spacing is left at the top.
    if (!eyebrow.isEmpty()) {
        m_layout->addWidget(PulseEyebrow{PulseColor::PulseInkMute}.label(eyebrow, this));
    }
    Appearance::current().followColorScheme(this);
}

void StandInCard::addText(const QString& text, bool soft) {
    m_layout->addWidget(PulseLabel::label(text, PulseFont::makeSystem(14, QFont::Normal),
                                          soft ? PulseColor::PulseInkSoft : PulseColor::PulseInk,
                                          this, true));
}

void StandInCard::addWidget(QWidget* widget) {
    // The layout makes the widget a child of the card, which then deletes it along with itself.
    m_layout->addWidget(widget);
}

QPushButton* StandInCard::addButton(const QString& text, std::function<void()> action) {
    // The first button fixes the row's place in the column: later buttons join it there, and texts
    // added afterwards come below it.
    if (!m_buttons) {
        m_buttons = new QHBoxLayout;
        m_buttons->setSpacing(8);
        m_buttons->addStretch(1);
        m_layout->addLayout(m_buttons);
    }
    auto* button = new QPushButton(text, this);
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(PulseFont::makeSystem(13, QFont::Medium));
    connect(button, &QPushButton::clicked, this, [action = std::move(action)] {
        // Calling an empty std::function would throw, so a button without an action simply does
        // nothing.
        if (action)
            action();
    });
    // Inserting before the last item keeps the stretch at the end: the first button goes to index
    // 0, the second to 1, and all stay packed at the leading side in order.
    m_buttons->insertWidget(m_buttons->count() - 1, button);
    const auto restyle = [button] {
        DayPainting::styleButton(button, PulseColor::PulseInk, PulseColor::PulseSurface2,
                                 PulseColor::PulseLine, 10, QStringLiteral("padding: 6px 14px;"));
    };
    restyle();
    Appearance::current().followColorScheme(button, restyle);
    return button;
}

void StandInCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    DayPainting::card(painter, rect(), 16, PulseColor::PulseSurface, PulseColor::PulseLine);
}
