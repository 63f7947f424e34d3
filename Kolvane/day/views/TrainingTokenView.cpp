#include "day/views/TrainingTokenView.h"

#include "day/views/DayPainting.h"
#include "ui/Appearance.h"
#include "ui/PulseFont.h"
#include "ui/PulseLabel.h"

#include <QHBoxLayout>
#include <QIntValidator>
#include <QLineEdit>
#include <QPainter>
#include <QToolButton>

TrainingTokenView::TrainingTokenView(Fields fields, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("TrainingTokenView"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 6, 6, 6);
    layout->setSpacing(6);
    m_label = DayPainting::label({}, PulseFont::heavy15(), PulseColor::PulseInk, this);
    layout->addWidget(m_label);
    m_duration = new QLineEdit(this);
    m_duration->setObjectName(QStringLiteral("TrainingTokenMinutes"));
    m_duration->setPlaceholderText(tr("min"));
    m_duration->setFixedWidth(52);
    m_duration->setAccessibleName(tr("Minutes"));
    layout->addWidget(m_duration);
    auto* remove = new QToolButton(this);
    remove->setText(QStringLiteral("\u00d7"));
    remove->setAutoRaise(true);
    remove->setCursor(Qt::PointingHandCursor);
    m_remove = remove;
    layout->addWidget(remove);
    connect(m_duration, &QLineEdit::textEdited, this, [this](const QString& text) {
        m_fields.durationText = text;
        if (const auto changed = m_fields.onDurationTextChanged)
            changed(text);
    });
    connect(remove, &QToolButton::clicked, this, [this] {
        if (const auto onRemove = m_fields.onRemove)
            onRemove();
    });
    Appearance::current().followColorScheme(this);
    setFields(std::move(fields));
}

void TrainingTokenView::setFields(Fields fields) {
    m_fields = std::move(fields);
    static_cast<PulseLabel*>(m_label)->setText(m_fields.name);
    m_duration->setVisible(m_fields.showDuration);
    if (m_duration->text() != m_fields.durationText)
        m_duration->setText(m_fields.durationText);
    m_remove->setAccessibleName(tr("Remove %1").arg(m_fields.name));
    adjustSize();
}

void TrainingTokenView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    DayPainting::card(painter, rect(), 14, PulseColor::PulseSurface2, PulseColor::PulseLine);
}
