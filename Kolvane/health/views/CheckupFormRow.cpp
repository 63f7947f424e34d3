/*
 * Builds one question of the checkup form and carries its answer between the widgets and the
 * owner. The constructor creates one kind of input from the field's inputKind; the pointers for
 * the other kinds stay null, and later methods test them to know which row this is. Values come in
 * through setFields(), which ends in apply(), and edits go out through write(), which emits
 * valueEdited and then updates the row's own copy. m_applying is set while apply() fills the
 * widgets, so that showing a value is not taken for typing.
 */
#include "health/views/CheckupFormRow.h"

#include "health/views/CheckupPainting.h"
#include "ui/Appearance.h"
#include "ui/PulseFont.h"
#include "ui/PulseLabel.h"
#include "ui/QuickLogChip.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QVBoxLayout>

namespace {

// The rounded box behind the number and text inputs.
class InputBox : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        CheckupPainting::card(painter, QRectF(rect()), 8, PulseColor::PulseSurface,
                              PulseColor::PulseLine);
    }
};

// The palette holds resolved colours, so this has to run again after a scheme change, which
// apply() does. The transparent base lets the InputBox behind show through.
void styleEditor(QWidget* editor, const ThemedColor& color) {
    QPalette palette = editor->palette();
    palette.setColor(QPalette::Text, color.resolve());
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::PlaceholderText, ThemedColor(PulseColor::PulseInkQuiet).resolve());
    editor->setPalette(palette);
}

} // namespace

CheckupFormRow::CheckupFormRow(Fields fields, QWidget* parent)
    : QWidget(parent)
    , m_fields(std::move(fields)) {
    setObjectName(QStringLiteral("CheckupFormRow_") + m_fields.field.key);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 8, 0, 8);
    layout->setSpacing(8);

    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    m_label =
        PulseLabel::label(m_fields.field.label, PulseFont::heavy15(), PulseColor::PulseInk, this);
    header->addWidget(m_label);
    if (m_fields.field.required)
        header->addWidget(PulseLabel::label(tr("required"), PulseFont::monoBold10(),
                                            PulseColor::PulseInkQuiet, this));
    header->addStretch(1);
    layout->addLayout(header);

    const DayCheckupInputKind kind = m_fields.field.inputKind;
    if (kind == DayCheckupInputKind::text) {
        auto* box = new InputBox(this);
        auto* boxLayout = new QVBoxLayout(box);
        boxLayout->setContentsMargins(12, 8, 12, 8);
        m_text = new QPlainTextEdit(box);
        m_text->setObjectName(QStringLiteral("CheckupTextBox"));
        m_text->setFrameShape(QFrame::NoFrame);
        m_text->setFont(PulseFont::makeSystem(17, QFont::Normal));
        m_text->setPlaceholderText(m_fields.field.label);
        // Without this, Tab would insert a tab character instead of moving to the next input.
        m_text->setTabChangesFocus(true);
        m_text->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        m_text->document()->setDocumentMargin(0);
        boxLayout->addWidget(m_text);
        box->setMinimumHeight(44);
        layout->addWidget(box);
        // textChanged also fires for setPlainText(), so the height is refitted either way, but
        // only a change made outside apply() is written.
        connect(m_text, &QPlainTextEdit::textChanged, this, [this] {
            fitText();
            if (!m_applying)
                write(m_text->toPlainText());
        });
    } else if (kind == DayCheckupInputKind::yesNo) {
        auto* chips = new QHBoxLayout;
        chips->setSpacing(8);
        // The answer is the fixed word "no" or "yes", whatever the language of the chip's label;
        // apply() compares against the same words.
        m_no = new QuickLogChip({tr("No"), false, [this] { write(QStringLiteral("no")); }}, this);
        m_yes =
            new QuickLogChip({tr("Yes"), false, [this] { write(QStringLiteral("yes")); }}, this);
        chips->addWidget(m_no);
        chips->addWidget(m_yes);
        chips->addStretch(1);
        layout->addLayout(chips);
    } else {
        auto* line = new QHBoxLayout;
        line->setSpacing(8);
        auto* box = new InputBox(this);
        box->setMinimumHeight(44);
        auto* boxLayout = new QHBoxLayout(box);
        boxLayout->setContentsMargins(12, 0, 12, 0);
        boxLayout->setSpacing(8);
        m_number = new QLineEdit(box);
        m_number->setObjectName(QStringLiteral("CheckupNumberBox"));
        m_number->setFrame(false);
        // Only a hint to input methods such as on-screen keyboards. It filters nothing, so write()
        // can receive text that is not a number.
        m_number->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        m_number->setFont(PulseFont::digitsHeavy22());
        m_number->setMaximumWidth(120);
        boxLayout->addWidget(m_number);
        const QString unit = m_fields.field.unit.value_or(QString());
        if (!unit.isEmpty())
            boxLayout->addWidget(
                PulseLabel::label(unit, PulseFont::regular14(), PulseColor::PulseInkMute, box));
        boxLayout->addStretch(1);
        line->addWidget(box);
        if (m_fields.trailing) {
            line->addSpacing(8);
            line->addStretch(1);
            m_fields.trailing->setParent(this);
            line->addWidget(m_fields.trailing);
        } else {
            line->addStretch(1);
        }
        layout->addLayout(line);
        // Only the user's typing writes; showing a value does not.
        connect(m_number, &QLineEdit::textEdited, this, &CheckupFormRow::write);
    }
    if (m_fields.trailing && !m_number)
        m_fields.trailing->hide();

    m_caption = PulseLabel::label(tr("Not saved yet."), PulseFont::monoBold10(),
                                  PulseColor::PulseInkQuiet, this);
    layout->addWidget(m_caption);
    apply();
    Appearance::current().followColorScheme(this, [this] { apply(); });
}

// isHidden() reads the caption's own flag, so the answer holds even before the window is shown.
bool CheckupFormRow::showsCaption() const {
    return !m_caption->isHidden();
}

// Only the value, placeholder and disabled state reach the widgets. The label, unit, "required"
// mark and kind of input stay as built, so the new fields have to describe the same question.
void CheckupFormRow::setFields(Fields fields) {
    QWidget* trailing = m_fields.trailing;
    m_fields = std::move(fields);
    m_fields.trailing = trailing; // placed once, at creation
    apply();
}

// An editor already shows what was typed, but the chips take their selection from m_fields.value,
// so they need apply() after the value is stored.
void CheckupFormRow::write(const QString& text) {
    emit valueEdited(m_fields.field.key, text);
    m_fields.value = text;
    if (m_no || m_yes)
        apply();
}

void CheckupFormRow::apply() {
    m_applying = true;
    const bool disabled = m_fields.isDisabled;
    m_label->setColor(disabled ? PulseColor::PulseInkQuiet : PulseColor::PulseInk);
    m_caption->setVisible(disabled);
    if (m_number) {
        // Setting equal text would still move the cursor to the end and drop the undo history,
        // disturbing the user when the owner hands a typed value back.
        if (m_number->text() != m_fields.value)
            m_number->setText(m_fields.value);
        m_number->setPlaceholderText(m_fields.placeholder.value_or(QStringLiteral("0")));
        m_number->setEnabled(!disabled);
        styleEditor(m_number, disabled ? PulseColor::PulseInkQuiet : PulseColor::PulseInk);
    }
    if (m_text) {
        if (m_text->toPlainText() != m_fields.value)
            m_text->setPlainText(m_fields.value);
        styleEditor(m_text, PulseColor::PulseInk);
        fitText();
    }
    // A value other than the two words, such as an empty one, leaves both chips unselected. Label
    // and action are passed along because setFields() takes the whole set.
    if (m_no) {
        m_no->setFields(
            {m_no->fields().label, m_fields.value == QLatin1String("no"), m_no->fields().action});
        m_yes->setFields({m_yes->fields().label, m_fields.value == QLatin1String("yes"),
                          m_yes->fields().action});
    }
    m_applying = false;
}

// One line high when empty, growing with the text up to four lines.
void CheckupFormRow::fitText() {
    const QFontMetrics metrics(m_text->font());
    int lines = 0;
    const int width = std::max(1, m_text->viewport()->width());
    for (QTextBlock block = m_text->document()->begin(); block.isValid(); block = block.next()) {
        const int textWidth = metrics.horizontalAdvance(block.text());
        // Rounds up for each paragraph: with a width of 200, text 450 wide gives (450 + 199) / 200
        // = 3 lines, and an empty paragraph gives 0, raised to 1. The width is at least 1, so the
        // division holds before layout.
        lines += std::max(1, (textWidth + width - 1) / width);
    }
    lines = std::clamp(lines, 1, 4);
    m_text->setFixedHeight(lines * metrics.lineSpacing() + 4);
}
