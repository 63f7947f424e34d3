#include "chat/views/RecordingComposerBar.h"

#include "ui/Appearance.h"
#include "ui/PulseFont.h"
#include "ui/PulsePalette.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QTimer>
#include <QToolButton>

RecordingComposerBar::Display RecordingComposerBar::derive(const Fields& fields) {
    Display d;
    const qint64 seconds = std::max<qint64>(0, fields.elapsedMs / 1000);
    d.elapsed = QString::asprintf("%02lld:%02lld", seconds / 60, seconds % 60);
    d.cancelName =
        fields.phase == BarPhase::transcribing ? tr("Cancel transcribing") : tr("Cancel recording");
    d.showsStop = fields.phase != BarPhase::transcribing;
    d.pulses = fields.phase == BarPhase::recording;
    return d;
}

RecordingComposerBar::RecordingComposerBar(Fields fields, QWidget* parent)
    : QWidget(parent)
    , m_fields(std::move(fields))
    , m_cancel(new QToolButton(this))
    , m_stop(new QToolButton(this))
    , m_pulse(new QTimer(this)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(40, 4, 8, 8);
    row->setSpacing(8);
    row->addStretch(1);
    m_cancel->setText(QStringLiteral("✕"));
    m_cancel->setFixedSize(38, 38);
    connect(m_cancel, &QToolButton::clicked, this, [this] {
        if (m_fields.onCancel)
            m_fields.onCancel();
    });
    m_stop->setFixedHeight(38);
    connect(m_stop, &QToolButton::clicked, this, [this] {
        if (m_fields.onStop && derive(m_fields).showsStop)
            m_fields.onStop();
    });
    row->addWidget(m_cancel);
    row->addWidget(m_stop);
    m_pulse->setInterval(600);
    connect(m_pulse, &QTimer::timeout, this, [this] {
        m_pulseOn = !m_pulseOn;
        update();
    });
    refresh();
}

void RecordingComposerBar::setFields(Fields fields) {
    m_fields = std::move(fields);
    refresh();
}

void RecordingComposerBar::refresh() {
    const Display d = derive(m_fields);
    m_cancel->setAccessibleName(d.cancelName);
    m_cancel->setToolTip(d.cancelName);
    m_stop->setText(d.showsStop ? QStringLiteral("■") : tr("Transcribing"));
    m_stop->setAccessibleName(d.showsStop ? tr("Stop recording") : tr("Transcribing"));
    m_stop->setEnabled(d.showsStop);
    if (d.pulses && !Appearance::current().reduceMotion())
        m_pulse->start();
    else {
        m_pulse->stop();
        m_pulseOn = true;
    }
    update();
}

void RecordingComposerBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Display d = derive(m_fields);
    QColor dot = PulsePalette::color(PulseColor::PulseBad);
    dot.setAlphaF(m_pulseOn ? 1.0 : 0.4);
    painter.setPen(Qt::NoPen);
    painter.setBrush(dot);
    const int mid = 4 + (height() - 12) / 2;
    painter.drawEllipse(QRectF(16, mid - 4, 8, 8));
    painter.setPen(PulsePalette::color(PulseColor::PulseInkSoft));
    painter.setFont(PulseFont::heavy14());
    painter.drawText(QRect(32, 4, 80, height() - 12), Qt::AlignVCenter | Qt::AlignLeft, d.elapsed);
}
