/*
 * Builds the form for one training type and keeps it in step with a TrainingTypeFormModel. Typing,
 * chip taps and the value-kind buttons write to the model, and its changed signal brings the state
 * back through apply(), which refreshes texts, chips, colours and button states in one pass.
 * Saving is left to the model, whose finished signal closes the surrounding sheet. The column and
 * value-kind controls are created only if a spreadsheet is connected at construction, so their
 * pointers can stay null for the form's whole life.
 */
#include "health/views/TrainingTypeFormSheet.h"

#include "health/TrainingTypeFormModel.h"
#include "health/views/TrainingSheetPieces.h"
#include "ui/Appearance.h"
#include "ui/ButtonSpinner.h"
#include "ui/FlowLayout.h"
#include "ui/PulseFont.h"
#include "ui/PulseLabel.h"
#include "ui/QuickLogChip.h"
#include "ui/SheetOverlay.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// Makes a line edit whose style sheet is built from resolved colours. A style sheet holds plain
// colour text, so it is rebuilt on each scheme change; HexArgb keeps the alpha channel in that
// text.
QLineEdit* field(const QString& placeholder, QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    edit->setPlaceholderText(placeholder);
    edit->setFont(PulseFont::regular17());
    edit->setMinimumHeight(44);
    const auto style = [edit] {
        edit->setStyleSheet(
            QStringLiteral("QLineEdit { background: %1; color: %2; border: 1px solid %3; "
                           "border-radius: 8px; padding: 0 12px; }")
                .arg(PulsePalette::color(PulseColor::PulseSurface).name(QColor::HexArgb),
                     PulsePalette::color(PulseColor::PulseInk).name(QColor::HexArgb),
                     PulsePalette::color(PulseColor::PulseLine).name(QColor::HexArgb)));
    };
    style();
    Appearance::current().followColorScheme(edit, style);
    return edit;
}

// Stacks a small label over a control and appends the pair to the column. The label also becomes
// the control's accessible name. The returned box lets a caller add more under the control, as the
// category does with its chips; a null control leaves the label alone.
QVBoxLayout* block(const QString& label, QWidget* control, QVBoxLayout* column, QWidget* parent) {
    auto* box = new QVBoxLayout();
    box->setSpacing(8);
    box->addWidget(
        PulseLabel::label(label, PulseFont::monoBold10(), PulseColor::PulseInkMute, parent, true));
    if (control) {
        control->setAccessibleName(label);
        box->addWidget(control);
    }
    column->addLayout(box);
    return box;
}

} // namespace

TrainingTypeFormSheet::TrainingTypeFormSheet(TrainingTypeFormModel* model, QWidget* parent)
    : QWidget(parent)
    , m_model(model) {
    const bool adding = m_model->mode().isAdd();
    setObjectName(QStringLiteral("TrainingTypeFormSheet"));
    setAutoFillBackground(true);
    const auto fill = [this] {
        QPalette palette = this->palette();
        palette.setColor(QPalette::Window, PulsePalette::color(PulseColor::PulseSheet));
        setPalette(palette);
    };
    fill();
    Appearance::current().followColorScheme(this, fill);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* bar = new QHBoxLayout();
    bar->setContentsMargins(12, 10, 12, 6);
    m_cancel = new QPushButton(tr("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("cancel"));
    m_cancel->setFlat(true);
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        // Closes the hosting sheet only when there is one apart from this widget; a form shown on
        // its own stays open.
        if (QWidget* top = SheetOverlay::sheetOf(this); top != this)
            top->close();
    });
    bar->addWidget(m_cancel);
    bar->addStretch(1);
    bar->addWidget(PulseLabel::label(adding ? tr("New type") : tr("Edit type"),
                                     PulseFont::heavy17(), PulseColor::PulseInk, this, true));
    bar->addStretch(1);
    // Balances the Cancel button's width on the other side, so the two equal stretches keep the
    // title near the middle.
    bar->addSpacing(m_cancel->sizeHint().width());
    layout->addLayout(bar);

    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget(scroll);
    content->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(16);

    m_name = field(tr("Name"), content);
    m_name->setObjectName(QStringLiteral("name"));
    block(tr("Name"), m_name, column, content);
    // textEdited fires for the user's edits but not for setText(), so the texts apply() writes do
    // not come back to the model as edits.
    connect(m_name, &QLineEdit::textEdited, m_model, &TrainingTypeFormModel::setName);

    m_category = field(tr("Optional, e.g. Strength"), content);
    m_category->setObjectName(QStringLiteral("category"));
    QVBoxLayout* categoryBox = block(tr("Category"), m_category, column, content);
    m_chips = new QWidget(content);
    m_chips->setObjectName(QStringLiteral("categoryChips"));
    m_chipLayout = new FlowLayout(8, m_chips);
    m_chipLayout->setContentsMargins(0, 0, 0, 0);
    categoryBox->addWidget(m_chips);
    connect(m_category, &QLineEdit::textEdited, m_model, &TrainingTypeFormModel::setCategory);

    // Read once, here: a spreadsheet connected later does not add these controls to an open form.
    // Code that uses m_column or m_kinds must check for null.
    if (m_model->sheetConnected()) {
        m_column = field(tr("e.g. E"), content);
        m_column->setObjectName(QStringLiteral("sheetColumn"));
        block(tr("Sheet column"), m_column, column, content);
        connect(m_column, &QLineEdit::textEdited, m_model, &TrainingTypeFormModel::setColumn);

        auto* kinds = new QWidget(content);
        kinds->setObjectName(QStringLiteral("valueKind"));
        auto* kindsLayout = new QHBoxLayout(kinds);
        kindsLayout->setContentsMargins(0, 0, 0, 0);
        kindsLayout->setSpacing(0);
        m_kinds = new QButtonGroup(this);
        m_kinds->setExclusive(true);
        const QStringList labels{tr("Name"), tr("Minutes"), tr("Checkbox")};
        // Labels and valueKinds() are paired by index, and the index is also the button id: id 1
        // shows Minutes and stands for the second kind. A new or moved label needs the same change
        // in valueKinds(), which must have at least as many entries as there are labels.
        for (int i = 0; i < labels.size(); ++i) {
            auto* segment = new QPushButton(labels[i], kinds);
            segment->setCheckable(true);
            segment->setObjectName(TrainingTypeFormModel::valueKinds()[i]);
            m_kinds->addButton(segment, i);
            kindsLayout->addWidget(segment, 1);
        }
        // idClicked reports clicks, not setChecked(), so the selection apply() makes does not
        // write to the model again.
        connect(m_kinds, &QButtonGroup::idClicked, this, [this](int id) {
            m_model->setValueKind(TrainingTypeFormModel::valueKinds().value(id));
        });
        block(tr("Value kind"), kinds, column, content);
        column->addWidget(PulseLabel::label(tr("Clear the column to remove the mapping."),
                                            PulseFont::monoBold10(), PulseColor::PulseInkQuiet,
                                            content, true));
    }

    m_error = PulseLabel::label({}, PulseFont::regular14(), PulseColor::PulseBad, content, true);
    m_error->setObjectName(QStringLiteral("error"));
    column->addWidget(m_error);

    m_primary = new QPushButton(adding ? tr("Add type") : tr("Save"), content);
    m_primary->setObjectName(QStringLiteral("primary"));
    m_primary->setFixedHeight(52);
    m_primary->setFont(PulseFont::heavy17());
    m_primary->setCursor(Qt::PointingHandCursor);
    connect(m_primary, &QPushButton::clicked, m_model, [this] { m_model->save(); });
    column->addWidget(m_primary);
    column->addStretch(1);
    // The content gets its layout before it is handed over, as QScrollArea needs in order to show
    // and size it; from here the scroll area owns it.
    scroll->setWidget(content);
    layout->addWidget(scroll, 1);

    connect(m_model, &TrainingTypeFormModel::changed, this, &TrainingTypeFormSheet::apply);
    connect(m_model, &TrainingTypeFormModel::finished, this, [this] {
        if (QWidget* top = SheetOverlay::sheetOf(this); top != this)
            top->close();
    });
    // The style sheets set in apply() contain resolved colours, so a scheme change has to run it
    // again even though the model is unchanged.
    Appearance::current().followColorScheme(this, [this] { apply(); });
    apply();
}

// Seeding happens on each show event rather than once in the constructor. Seeded values reach the
// fields through apply(), like other model changes.
void TrainingTypeFormSheet::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    m_model->seedFromItem();
}

// Works in two steps: the chips are recreated only when the list of categories differs from the
// one last shown, while their selected state is renewed on each call. Ordinary typing therefore
// keeps the existing chip widgets.
void TrainingTypeFormSheet::rebuildChips() {
    const QStringList categories = m_model->categories();
    if (categories != m_shownChips) {
        m_shownChips = categories;
        // takeAt() hands over the layout item but not its widget, so both are released here. The
        // chip goes through deleteLater() because its own tap can lead here through the model, and
        // it must outlive that call.
        while (QLayoutItem* item = m_chipLayout->takeAt(0)) {
            if (QWidget* widget = item->widget())
                widget->deleteLater();
            delete item;
        }
        for (const QString& name : categories) {
            auto* chip = new QuickLogChip(
                {name, false, [this, name] { m_model->toggleCategoryChip(name); }}, m_chips);
            m_chipLayout->addWidget(chip);
        }
    }
    m_chips->setVisible(!categories.isEmpty());
    for (int i = 0; i < m_chipLayout->count(); ++i) {
        auto* chip = qobject_cast<QuickLogChip*>(m_chipLayout->itemAt(i)->widget());
        if (!chip)
            continue;
        QuickLogChip::Fields fields = chip->fields();
        // Case is ignored, so typing "strength" marks the "Strength" chip; a partial text such as
        // "stren" marks none.
        fields.isSelected = m_model->category().compare(fields.label, Qt::CaseInsensitive) == 0;
        chip->setFields(fields);
    }
}

// Copies the model's state into the widgets. It runs at construction, on each model change and on
// each scheme change, so it must stay repeatable and must not write to the model.
void TrainingTypeFormSheet::apply() {
    // setText() moves the cursor to the end and drops the undo history. Skipping equal texts lets
    // the user type in the middle of a name while each keystroke passes through the model.
    if (m_name->text() != m_model->name())
        m_name->setText(m_model->name());
    if (m_category->text() != m_model->category())
        m_category->setText(m_model->category());
    if (m_column && m_column->text() != m_model->column())
        m_column->setText(m_model->column());
    if (m_kinds) {
        const int index = int(TrainingTypeFormModel::valueKinds().indexOf(m_model->valueKind()));
        // A kind missing from the list gives index -1, for which the group has no button, so the
        // current choice stays as it is.
        if (QAbstractButton* button = m_kinds->button(index))
            button->setChecked(true);
    }
    rebuildChips();
    const QString blue = PulsePalette::color(PulseColor::PulseBlue).name(QColor::HexArgb);
    m_cancel->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; border: none; padding: 6px; }"
                       "QPushButton:disabled { color: %2; }")
            .arg(blue, PulsePalette::color(PulseColor::PulseInkQuiet).name(QColor::HexArgb)));
    if (m_kinds) {
        const QString segment =
            QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %3; "
                           "padding: 7px; } QPushButton:checked { background: %4; color: white; "
                           "border-color: %4; }")
                .arg(PulsePalette::color(PulseColor::PulseSurface2).name(QColor::HexArgb),
                     PulsePalette::color(PulseColor::PulseInk).name(QColor::HexArgb),
                     PulsePalette::color(PulseColor::PulseLine).name(QColor::HexArgb), blue);
        for (QAbstractButton* button : m_kinds->buttons())
            button->setStyleSheet(segment);
    }
    const std::optional<QString>& error = m_model->error();
    m_error->setText(error.value_or(QString()));
    m_error->setVisible(error.has_value());

    const bool busy = m_model->busy();
    const bool canSave = m_model->canSave();
    m_cancel->setEnabled(!busy);
    // A save in progress blocks both buttons, which stops a second save and closing through
    // Cancel.
    m_primary->setEnabled(canSave && !busy);
    QColor fill = PulsePalette::color(PulseColor::PulseBlue);
    // Only an unsavable form is dimmed: an opaque blue drops from alpha 1.0 to 0.4. While busy
    // with valid content the button keeps its full colour behind the spinner.
    if (!canSave)
        fill.setAlphaF(fill.alphaF() * 0.4);
    m_primary->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: "
                                            "none; border-radius: 14px; }")
                                 .arg(fill.name(QColor::HexArgb)));
    ButtonSpinner::setBusy(m_primary, busy, m_model->mode().isAdd() ? tr("Add type") : tr("Save"));
}
