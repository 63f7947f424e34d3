#include "chat/views/StreamErrorPill.h"

#include "ui/Appearance.h"
#include "ui/CapsulePath.h"
#include "ui/PulseFont.h"
#include "ui/PulsePalette.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

StreamErrorPill::StreamErrorPill(const ChatStreamError& error, std::function<void()> onRetry,
                                 QWidget* parent)
    : QWidget(parent)
    , m_label(new QLabel(this))
    , m_retry(new QPushButton(tr("Retry"), this))
    , m_onRetry(std::move(onRetry)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 8, 10, 8);
    m_label->setWordWrap(true);
    m_label->setFont(PulseFont::makeSystem(13, QFont::Medium));
    row->addWidget(m_label, 1);
    row->addWidget(m_retry);
    m_retry->setFlat(true);
    m_retry->setCursor(Qt::PointingHandCursor);
    connect(m_retry, &QPushButton::clicked, this, [this] {
        if (m_onRetry)
            m_onRetry();
    });
    setError(error);
    Appearance::current().followColorScheme(this, [this] { recolor(); });
}

void StreamErrorPill::setError(const ChatStreamError& error) {
    m_label->setText(QString::fromUtf8(error.what()));
    setAccessibleName(m_label->text());
    recolor();
}

void StreamErrorPill::recolor() {
    QPalette palette = m_label->palette();
    palette.setColor(QPalette::WindowText, PulsePalette::color(PulseColor::PulseBad));
    m_label->setPalette(palette);
    m_retry->setPalette(palette);
}

QString StreamErrorPill::message() const {
    return m_label->text();
}

void StreamErrorPill::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = PulsePalette::color(PulseColor::PulseBad);
    fill.setAlphaF(0.12);
    painter.fillPath(capsule(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5)), fill);
}
