#include "day/views/CheckupFormSheet.h"

#include "day/views/DayPainting.h"
#include "ui/Appearance.h"
#include "ui/PulseFont.h"
#include "ui/PulseLabel.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

CheckupFormSheet::CheckupFormSheet(Fields fields, QWidget* parent)
    : QWidget(parent)
    , m_fields(std::move(fields)) {
    setObjectName(QStringLiteral("CheckupFormSheet"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 16);
    layout->setSpacing(12);
    auto* bar = new QHBoxLayout;
    bar->addWidget(DayPainting::label(m_fields.slotName.value_or(tr("Checkup")),
                                      PulseFont::heavy17(), PulseColor::PulseInk, this),
                   1);
    m_close = new QPushButton(tr("Close"), this);
    m_close->setFlat(true);
    bar->addWidget(m_close);
    layout->addLayout(bar);
    connect(m_close, &QPushButton::clicked, this, [this] {
        if (m_fields.catchUp && m_fields.catchUp->onClose)
            m_fields.catchUp->onClose();
    });
    if (m_fields.catchUp) {
        m_skip = new QPushButton(tr("Skip today"), this);
        m_skip->setMinimumHeight(46);
        layout->addWidget(m_skip);
        connect(m_skip, &QPushButton::clicked, this, [this] { skip(); });
    }
    layout->addStretch(1);
    Appearance::current().followColorScheme(this);
}

QCoro::Task<> CheckupFormSheet::skip() {
    if (m_busy || !m_fields.catchUp || !m_fields.catchUp->onSkip)
        co_return;
    m_busy = true;
    m_skip->setEnabled(false);
    m_skip->setText(QStringLiteral("\u2026"));
    const QPointer<CheckupFormSheet> self(this);
    const auto onSkip = m_fields.catchUp->onSkip;
    QCoro::Task<> skipping = onSkip();
    co_await skipping;
    if (!self)
        co_return;
    self->m_busy = false;
    self->m_skip->setEnabled(true);
    self->m_skip->setText(tr("Skip today"));
}
