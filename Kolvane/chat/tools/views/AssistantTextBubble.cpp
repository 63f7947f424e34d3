#include "chat/tools/views/AssistantTextBubble.h"

#include "chat/tools/views/AssistantPillRow.h"
#include "chat/views/MarkdownText.h"
#include "ui/Appearance.h"
#include "ui/BoltAvatar.h"
#include "ui/PulseFont.h"
#include "ui/PulsePalette.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

AssistantTextBubble::AssistantTextBubble(const QString& text, QWidget* parent)
    : QWidget(parent)
    , m_text(new MarkdownText({text}, this)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(makeAssistantRowAvatar(this), 0, Qt::AlignTop);
    QFont font = PulseFont::makeSystem(16, QFont::Normal);
    font.setStyleHint(QFont::Serif);
    font.setFamilies(
        {QStringLiteral("Noto Serif"), QStringLiteral("DejaVu Serif"), QStringLiteral("serif")});
    m_text->setFont(font);
    // The text starts 4 points below the avatar's top.
    auto* column = new QVBoxLayout();
    column->setContentsMargins(0, 4, 0, 0);
    column->addWidget(m_text);
    row->addLayout(column, 1);
    row->addSpacing(32);
    const auto recolor = [this] {
        QPalette palette = m_text->palette();
        const QColor ink = ThemedColor(PulseColor::PulseInk).resolve();
        palette.setColor(QPalette::WindowText, ink);
        palette.setColor(QPalette::Text, ink);
        m_text->setPalette(palette);
    };
    Appearance::current().followColorScheme(this, recolor);
    recolor();
}

void AssistantTextBubble::setText(const QString& text) {
    m_text->setFields({text, m_text->opener()});
}
