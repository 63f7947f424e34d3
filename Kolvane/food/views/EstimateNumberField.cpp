/*
 * Keeps a committed number in m_fields.value, apart from the text being typed in the line edit.
 * The end of editing leads to commit, which reads the text in the current locale, stores the
 * number, rewrites the text through format and then emits valueEdited. setValue brings a number in
 * from outside and emits nothing, so an owner may call it in answer to valueEdited without a loop.
 */
#include "food/views/EstimateNumberField.h"

#include "food/views/EstimateViewPieces.h"
#include "ui/Appearance.h"
#include "ui/PulseFont.h"
#include "ui/PulseLabel.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QLocale>

EstimateNumberField::EstimateNumberField(Fields fields, QWidget* parent)
    : QWidget(parent)
    , m_fields(std::move(fields))
    , m_field(new QLineEdit(this)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 8, 0, 8);
    row->setSpacing(12);
    row->addWidget(PulseLabel::label(m_fields.label, PulseFont::makeSystem(14, QFont::Normal),
                                     PulseColor::PulseInkSoft, this));
    row->addStretch(1);
    m_field->setPlaceholderText(QStringLiteral("0"));
    m_field->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_field->setFont(
        PulseFont::makeSystemVariant(15, QFont::Black, PulseFont::Variant::monospacedDigits));
    m_field->setMaximumWidth(88);
    m_field->setFrame(false);
    m_field->setAccessibleName(m_fields.label);
    m_field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    m_field->setText(format(m_fields.value));
    row->addWidget(m_field);
    auto* suffix =
        PulseLabel::label(m_fields.suffix, PulseFont::monoBold12(), PulseColor::PulseInkMute, this);
    suffix->setFixedWidth(34);
    row->addWidget(suffix);
    connect(m_field, &QLineEdit::editingFinished, this, &EstimateNumberField::commit);
    applyAccent();
    Appearance::current().followColorScheme(this, [this] { applyAccent(); });
}

// Uses the fewest decimals that read back as the same double: 12.5 becomes "12.5", or "12,5" in a
// German locale.
QString EstimateNumberField::format(double value) {
    return QLocale().toString(value, 'f', QLocale::FloatingPointShortest);
}

void EstimateNumberField::setValue(double value) {
    m_fields.value = value;
    // The stored number has changed even when the text is left alone, so a later unreadable entry
    // falls back to the new value.
    if (!m_field->hasFocus() || !m_field->isModified())
        m_field->setText(format(value));
}

void EstimateNumberField::commit() {
    bool ok = false;
    const double parsed = QLocale().toDouble(m_field->text().trimmed(), &ok);
    m_field->setModified(false);
    if (!ok) {
        m_field->setText(format(m_fields.value));
        return;
    }
    // Stored before the signal goes out, so a slot that asks value() gets the new number.
    m_fields.value = parsed;
    m_field->setText(format(parsed));
    emit valueEdited(parsed);
}

// resolve() gives a fixed colour, so this has to run again when the colour scheme changes.
void EstimateNumberField::applyAccent() {
    m_field->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; }"));
    QPalette palette = m_field->palette();
    palette.setColor(QPalette::Text, m_fields.accent.resolve());
    palette.setColor(QPalette::PlaceholderText, ThemedColor(PulseColor::PulseInkQuiet).resolve());
    m_field->setPalette(palette);
}
