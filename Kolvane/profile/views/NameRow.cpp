/*
 * Shows one editable name and keeps it in step with a model it refers to but does not own, so the
 * model must outlive the row. Typing goes into the model's draft, and Return or loss of focus asks
 * the model to save. The model's signals come back through sync(), which rewrites the field,
 * spinner and error line from the model's state. Each show seeds the model again.
 */
#include "profile/views/NameRow.h"

#include "profile/views/ProfileRowHeader.h"
#include "ui/ActivitySpinner.h"
#include "ui/Appearance.h"
#include "ui/KeyboardPolicy.h"
#include "ui/PulseEyebrow.h"
#include "ui/PulseFont.h"
#include "ui/PulseLabel.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

NameRow::NameRow(NameRowModel& model, QWidget* parent)
    : QWidget(parent)
    , m_model(model) {
    setObjectName(QStringLiteral("NameRow"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(8);
    m_spinner = addProfileRowHeader(column, tr("NAME"), this);

    m_field = new QLineEdit(this);
    m_field->setObjectName(QStringLiteral("NameField"));
    m_field->setAccessibleName(tr("Name"));
    m_field->setPlaceholderText(tr("Your name"));
    m_field->setFont(PulseFont::regular17());
    m_field->setMinimumHeight(44);
    m_field->installEventFilter(this);
    column->addWidget(m_field);

    auto* caption = new PulseLabel(tr("This is how you'll appear in the app."), this);
    caption->setFont(PulseFont::medium10());
    caption->setColor(PulseColor::PulseInkMute);
    caption->setWordWrap(true);
    column->addWidget(caption);

    m_error = new PulseLabel(QString(), this);
    m_error->setObjectName(QStringLiteral("NameError"));
    m_error->setFont(PulseFont::regular14());
    m_error->setColor(PulseColor::PulseBad);
    m_error->setWordWrap(true);
    m_error->setTextFormat(Qt::PlainText);
    column->addWidget(m_error);

    // textEdited fires for the user's typing but not for setText(), so writing the draft back into
    // the field does not call setDraft() again.
    connect(m_field, &QLineEdit::textEdited, &m_model, &NameRowModel::setDraft);
    KeyboardPolicy::setOwnsReturn(m_field);
    connect(m_field, &QLineEdit::returnPressed, &m_model, [this] { m_model.save(); });
    connect(&m_model, &NameRowModel::changed, this, &NameRow::sync);
    connect(&m_model, &NameRowModel::draftChanged, this, [this] {
        if (m_field->text() != m_model.draft())
            m_field->setText(m_model.draft());
    });
    // The style sheet holds fixed colour strings, so it has to be built again when the colour
    // scheme changes.
    Appearance::current().followColorScheme(this, [this] { applyColours(); });
    applyColours();
    sync();
}

void NameRow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    m_model.seed();
}

bool NameRow::eventFilter(QObject* watched, QEvent* event) {
    // The event is only observed here; the base class returns false, so the field still handles
    // its own focus loss.
    if (watched == m_field && event->type() == QEvent::FocusOut)
        m_model.save();
    return QWidget::eventFilter(watched, event);
}

void NameRow::applyColours() {
    // HexArgb gives #AARRGGBB, which keeps a colour's alpha in the style sheet.
    const auto hex = [](PulseColor c) { return PulsePalette::color(c).name(QColor::HexArgb); };
    m_field->setStyleSheet(QStringLiteral("QLineEdit { color: %1; background: transparent;"
                                          " border: 1px solid %2; border-radius: 10px;"
                                          " padding: 0 12px; }")
                               .arg(hex(PulseColor::PulseInk), hex(PulseColor::PulseLine)));
}

void NameRow::sync() {
    // setText() moves the cursor to the end and drops the selection and undo history, so equal
    // text is left alone while the user types.
    if (m_field->text() != m_model.draft())
        m_field->setText(m_model.draft());
    m_spinner->setVisible(m_model.busy());
    m_error->setText(m_model.errorText().value_or(QString()));
    m_error->setVisible(m_model.errorText().has_value());
}
