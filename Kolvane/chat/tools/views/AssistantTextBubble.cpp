#include "chat/tools/views/AssistantTextBubble.h"

#include "chat/tools/views/AssistantPillRow.h"
#include "ui/Appearance.h"
#include "ui/BoltAvatar.h"
#include "ui/PulseFont.h"
#include "ui/PulsePalette.h"

#include <QHBoxLayout>
#include <QLabel>

AssistantTextBubble::AssistantTextBubble(const QString& text, QWidget* parent)
    : QWidget(parent)
    , m_label(new QLabel(this)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(makeAssistantRowAvatar(this), 0, Qt::AlignTop);
    QFont font = PulseFont::makeSystem(16, QFont::Normal);
    font.setStyleHint(QFont::Serif);
    font.setFamilies({QStringLiteral("serif")});
    m_label->setFont(font);
    m_label->setWordWrap(true);
    m_label->setTextFormat(Qt::MarkdownText);
    m_label->setContentsMargins(0, 4, 0, 0);
    m_label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    row->addWidget(m_label, 1, Qt::AlignTop);
    row->addSpacing(32);
    const auto recolor = [this] {
        QPalette palette = m_label->palette();
        palette.setColor(QPalette::WindowText, ThemedColor(PulseColor::PulseInk).resolve());
        m_label->setPalette(palette);
    };
    Appearance::current().followColorScheme(this, recolor);
    recolor();
    setText(text);
}

QString AssistantTextBubble::text() const {
    return m_label->text();
}

void AssistantTextBubble::setText(const QString& text) {
    if (m_label->text() != text)
        m_label->setText(text);
}
