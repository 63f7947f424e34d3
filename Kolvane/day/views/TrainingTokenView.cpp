#include "day/views/TrainingTokenView.h"

#include "ui/Appearance.h"
#include "ui/PulseFont.h"
#include "ui/PulseLabel.h"
#include "ui/PulsePalette.h"
#include "ui/TemplateImage.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

TrainingTokenView::TrainingTokenView(Fields fields, QWidget* parent)
    : QWidget(parent)
    , m_fields(std::move(fields))
    , m_remove(new QToolButton(this)) {
    setObjectName(QStringLiteral("TrainingTokenView"));
    setAttribute(Qt::WA_TranslucentBackground);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 6, 6, 6);
    layout->setSpacing(6);
    auto* name = new PulseLabel(m_fields.name, this);
    name->setFont(PulseFont::regular14());
    name->setTextFormat(Qt::PlainText);
    layout->addWidget(name);
    if (m_fields.showDuration) {
        m_duration = new QLineEdit(this);
        m_duration->setPlaceholderText(tr("min"));
        m_duration->setInputMethodHints(Qt::ImhDigitsOnly);
        m_duration->setFixedWidth(52);
        m_duration->setAccessibleName(tr("Minutes of %1").arg(m_fields.name));
        if (m_fields.durationText.get)
            m_duration->setText(m_fields.durationText.get());
        connect(m_duration, &QLineEdit::textEdited, this, [this](const QString& text) {
            if (m_fields.durationText.set)
                m_fields.durationText.set(text);
        });
        layout->addWidget(m_duration);
    }
    m_remove->setAutoRaise(true);
    // The mark and the field are drawn in the scheme's colours, again on
    // every change of scheme, so neither goes dark on dark.
    const auto restyle = [this] {
        m_remove->setIcon(QIcon(QPixmap::fromImage(TemplateImage::render(
            TemplateImage::symbolPath(QStringLiteral("xmark")), QSizeF(12, 12),
            PulsePalette::color(PulseColor::PulseInkMute), 2.0))));
        if (m_duration)
            m_duration->setStyleSheet(
                QStringLiteral("QLineEdit { background: %1; color: %2; border: 1px solid %3; "
                               "border-radius: 6px; padding: 1px 4px; }")
                    .arg(PulsePalette::color(PulseColor::PulseBg).name(QColor::HexArgb),
                         PulsePalette::color(PulseColor::PulseInk).name(QColor::HexArgb),
                         PulsePalette::color(PulseColor::PulseLine).name(QColor::HexArgb)));
    };
    restyle();
    Appearance::current().followColorScheme(this, restyle);
    m_remove->setAccessibleName(tr("Remove %1").arg(m_fields.name));
    connect(m_remove, &QToolButton::clicked, this, [this] {
        if (m_fields.onRemove)
            m_fields.onRemove();
    });
    layout->addWidget(m_remove);
}

void TrainingTokenView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(box, 14, 14);
    painter.fillPath(path, PulsePalette::color(PulseColor::PulseSurface));
    painter.setPen(QPen(PulsePalette::color(PulseColor::PulseLine), 1));
    painter.drawPath(path);
}
