/*
 * Draws a chosen training type as a rounded green token and links its parts to the owner's data.
 * The minutes field is filled once from the binding's getter, and from then on the user's edits go
 * out through the setter. The remove button only emits a signal; the token does not take itself
 * away.
 */
#include "day/views/TrainingTokenView.h"

#include "platform/Haptics.h"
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
    // The tint drawn in paintEvent() is mostly see-through, so no background of its own may lie
    // beneath it.
    setAttribute(Qt::WA_TranslucentBackground);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 0, 12, 0);
    layout->setSpacing(8);
    setMinimumHeight(44);
    setAccessibleName(m_fields.name);
    setAccessibleDescription(tr("Selected"));
    auto* name = new PulseLabel(m_fields.name, this);
    name->setObjectName(QStringLiteral("name"));
    name->setFont(PulseFont::heavy15());
    name->setTextFormat(Qt::PlainText);
    name->setColor(PulseColor::PulseGood);
    // One line at its own width; the token grows with it.
    name->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    m_name = name;
    layout->addWidget(name, 1);
    // Without a duration m_duration stays null, and so does what durationField() returns; callers
    // and restyle have to check for that.
    if (m_fields.showDuration) {
        m_duration = new QLineEdit(this);
        m_duration->setPlaceholderText(tr("min"));
        // A hint to on-screen keyboards, not a validator: the setter receives the text as typed.
        m_duration->setInputMethodHints(Qt::ImhDigitsOnly);
        m_duration->setFixedWidth(40);
        m_duration->setFont(PulseFont::monoBold12());
        m_duration->setAlignment(Qt::AlignCenter);
        m_duration->setAccessibleName(m_fields.name + tr(" minutes"));
        // Either half of the binding may be left empty, and calling an empty std::function throws,
        // so each is tested before use.
        if (m_fields.durationText.get)
            m_duration->setText(m_fields.durationText.get());
        // textEdited fires for the user's typing but not for setText(), so filling the field from
        // code does not write back to the owner.
        connect(m_duration, &QLineEdit::textEdited, this, [this](const QString& text) {
            if (m_fields.durationText.set)
                m_fields.durationText.set(text);
        });
        layout->addWidget(m_duration);
    }
    m_remove->setAutoRaise(true);
    m_remove->setFixedSize(24, 24);
    m_remove->setIconSize(QSize(13, 13));
    m_remove->setStyleSheet(
        QStringLiteral("QToolButton { border: none; background: transparent; }"));
    // The mark and the field are drawn in the scheme's colours, again on
    // every change of scheme, so neither goes dark on dark.
    const auto restyle = [this] {
        m_remove->setIcon(QIcon(QPixmap::fromImage(TemplateImage::render(
            TemplateImage::symbolPath(QStringLiteral("xmark")), QSizeF(13, 13),
            PulsePalette::color(PulseColor::PulseInkMute), 2.0))));
        if (m_duration)
            m_duration->setStyleSheet(
                QStringLiteral("QLineEdit { background: %1; color: %2; border: 1px solid %3; "
                               "border-radius: 4px; padding: 2px 0; }")
                    .arg(PulsePalette::color(PulseColor::PulseBg).name(QColor::HexArgb),
                         PulsePalette::color(PulseColor::PulseInk).name(QColor::HexArgb),
                         ThemedColor(PulseColor::PulseGood, 0.4).resolve().name(QColor::HexArgb)));
    };
    // Must run after the optional field has been created, or the field would stay unstyled until
    // the next scheme change.
    restyle();
    Appearance::current().followColorScheme(this, restyle);
    m_remove->setAccessibleName(tr("Remove ") + m_fields.name);
    // Whoever listens has to drop the type from the choice and remove this widget.
    connect(m_remove, &QToolButton::clicked, this, [this] {
        Haptics::impact(HapticImpactStyle::light);
        emit removeRequested();
    });
    layout->addWidget(m_remove);
}

void TrainingTokenView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(box, 14, 14);
    painter.fillPath(path, ThemedColor(PulseColor::PulseGood, 0.1).resolve());
    painter.setPen(QPen(ThemedColor(PulseColor::PulseGood, 0.5).resolve(), 1));
    // The painter has no brush set, so this strokes the outline without covering the tint.
    painter.drawPath(path);
}
