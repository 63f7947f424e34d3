#include "chat/tools/views/AssistantTextBubble.h"

#include "chat/tools/views/AssistantPillRow.h"
#include "chat/views/MarkdownText.h"
#include "ui/Appearance.h"
#include "ui/BoltAvatar.h"
#include "ui/PulseFont.h"
#include "ui/PulsePalette.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

AssistantTextBubble::AssistantTextBubble(const QString& text,
                                         const std::optional<CheckedText>& checked, QWidget* parent)
    : QWidget(parent)
    , m_text(new MarkdownText({}, this)) {
    // A streamed text grows at its foot: only the new part is drawn.
    setAttribute(Qt::WA_StaticContents);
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
    // Set once its font and colours are: each change of them lays the
    // whole text out again, which for a long answer is most of showing it.
    m_text->setFields({text, nullptr, checked});
}

void AssistantTextBubble::setText(const QString& text, const std::optional<CheckedText>& checked) {
    m_text->setFields({text, m_text->opener(), checked});
}
