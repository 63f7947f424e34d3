/*
 * Builds the form for adding an entry to the day and keeps it in step with its model. Edits go
 * from the controls into the model, and the model's changed signal runs apply(), which writes its
 * state back to the controls. Because this is a round trip, the signals listened to and the
 * comparisons in apply() are chosen so that a write from the model is not taken for a new edit. A
 * request to dismiss, from the model or from the close button, closes the sheet.
 */
#include "day/views/AddToMyDaySheet.h"

#include "day/views/DayPainting.h"
#include "day/views/StructureRowChrome.h"
#include "ui/Appearance.h"
#include "ui/ButtonSpinner.h"
#include "ui/FlowLayout.h"
#include "ui/ModalBarSlot.h"
#include "ui/ModalPrimaryButtonStyle.h"
#include "ui/ModalScaffold.h"
#include "ui/PulseFont.h"
#include "ui/QuickLogChip.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace {

// Each pair is the value given to the model and its label. The labels are only marked for
// translation here and translated when a sheet is built, so this static list does not fix the
// language of its first use.
const QList<std::pair<QString, QString>>& typeSegments() {
    static const QList<std::pair<QString, QString>> segments{
        {QStringLiteral("meal"), QStringLiteral(QT_TRANSLATE_NOOP("AddToMyDaySheet", "Meal"))},
        {QStringLiteral("training"),
         QStringLiteral(QT_TRANSLATE_NOOP("AddToMyDaySheet", "Training"))},
        {QStringLiteral("checkup"),
         QStringLiteral(QT_TRANSLATE_NOOP("AddToMyDaySheet", "Checkup"))}};
    return segments;
}

} // namespace

AddToMyDaySheet::AddToMyDaySheet(std::unique_ptr<AddToMyDayModel> model, QWidget* parent)
    : QWidget(parent)
    , m_model(std::move(model)) {
    setObjectName(QStringLiteral("AddToMyDaySheet"));
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(16);

    auto* segments = new QHBoxLayout;
    segments->setSpacing(0);
    m_types = new QButtonGroup(this);
    m_types->setExclusive(true);
    for (const auto& [value, label] : typeSegments()) {
        auto* button = new QPushButton(tr(qPrintable(label)), content);
        button->setCheckable(true);
        // The object name carries the type value: apply() compares it with the model's type to
        // find the button to check.
        button->setObjectName(value);
        button->setAccessibleDescription(tr("Type"));
        segments->addWidget(button, 1);
        m_types->addButton(button);
        // Clang 14 (the fuzzing build) cannot capture a structured binding.
        const QString type = value;
        // Listens to clicked rather than toggled, since setChecked() in apply() emits toggled but
        // not clicked.
        connect(button, &QPushButton::clicked, this, [this, type] { m_model->setType(type); });
    }
    column->addLayout(segments);

    m_name = new QLineEdit(content);
    m_name->setPlaceholderText(tr("Name"));
    m_name->setFont(PulseFont::regular17());
    m_name->setMinimumHeight(44);
    // textEdited reports only the user's edits, so setText() in apply() does not come back as a
    // new name.
    connect(m_name, &QLineEdit::textEdited, m_model.get(), &AddToMyDayModel::setName);
    column->addWidget(m_name);

    m_chips = new QWidget(content);
    m_chipLayout = new FlowLayout(8, m_chips);
    m_chipLayout->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_chips);

    m_setTime = new QCheckBox(tr("Set a usual time"), content);
    m_setTime->setFont(PulseFont::regular17());
    // toggled also fires when apply() sets the box, but only on a real change, so writing back the
    // same state ends there.
    connect(m_setTime, &QCheckBox::toggled, m_model.get(), &AddToMyDayModel::setSetTime);
    column->addWidget(m_setTime);

    m_time = new QTimeEdit(content);
    m_time->setDisplayFormat(QStringLiteral("HH:mm"));
    // Set before the signal is connected, so the starting time is not reported as an edit. This is
    // the one place the field takes its time from the model; apply() only shows or hides it.
    m_time->setTime(m_model->time());
    connect(m_time, &QTimeEdit::timeChanged, m_model.get(), &AddToMyDayModel::setUsualTime);
    column->addWidget(m_time);
    column->addStretch(1);

    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(content);
    scroll->viewport()->setAutoFillBackground(false);
    // Has to follow setWidget(), which turns the background fill of its widget on.
    content->setAutoFillBackground(false);

    auto* footer = new QWidget;
    footer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* footerLayout = new QVBoxLayout(footer);
    footerLayout->setContentsMargins(16, 0, 16, 14);
    m_add = new ModalPrimaryButton(tr("Add to my day"), footer);
    m_add->setObjectName(QStringLiteral("addToMyDay"));
    footerLayout->addWidget(m_add);
    // The model is the context object, so this connection ends with it; as a member it is
    // destroyed before the button, which is a child widget.
    connect(m_add, &QAbstractButton::clicked, m_model.get(), [this] { m_model->add(); });

    ModalScaffold::Config config;
    config.title = tr("Add to my day");
    config.titleDisplayMode = TitleDisplayMode::inlineTitle;
    config.leading = ModalBarSlot::none();
    config.trailing = ModalBarSlot::close([this] { StructureRowChrome::closeSheetOf(this); });
    config.dragIndicator = Visibility::hidden;
    auto* scaffold = new ModalScaffold(config, scroll, footer, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scaffold);

    connect(m_model.get(), &AddToMyDayModel::changed, this, &AddToMyDaySheet::apply);
    connect(m_model.get(), &AddToMyDayModel::dismissRequested, this,
            [this] { StructureRowChrome::closeSheetOf(this); });
    // Fills the controls for the first time: before this no type is checked and there are no
    // chips.
    apply();
}

AddToMyDaySheet::~AddToMyDaySheet() = default;

AddToMyDaySheet* AddToMyDaySheet::present(QWidget* presenter,
                                          std::unique_ptr<AddToMyDayModel> model) {
    auto* sheet = new AddToMyDaySheet(std::move(model));
    StructureRowChrome::present(presenter, sheet, QSize(420, 560));
    return sheet;
}

void AddToMyDaySheet::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Told on every show event, not once per sheet, so the model may hear this again if the sheet
    // is hidden and shown.
    m_model->appeared();
}

void AddToMyDaySheet::apply() {
    for (QAbstractButton* button : m_types->buttons()) {
        // The checked button of an exclusive group refuses to be unchecked directly, so that call
        // has no effect; checking the new button is what releases the old one, in whatever order
        // the loop meets them.
        const bool selected = button->objectName() == m_model->type();
        if (button->isChecked() != selected)
            button->setChecked(selected);
    }
    // Setting the text moves the cursor to the end, so an unconditional write would disturb
    // someone typing in the middle of the name.
    if (m_name->text() != m_model->name())
        m_name->setText(m_model->name());
    const QStringList suggestions = m_model->nameSuggestions();
    const auto chips = m_chips->findChildren<QuickLogChip*>(QString(), Qt::FindDirectChildrenOnly);
    // Chips are rebuilt only when the suggestions themselves differ from those last shown;
    // otherwise the existing chips just get their selected mark updated.
    if (suggestions != m_shownChips) {
        for (QuickLogChip* chip : chips)
            delete chip;
        for (const QString& suggestion : suggestions) {
            auto* chip = new QuickLogChip({suggestion, suggestion == m_model->name(),
                                           [this, suggestion] { m_model->setName(suggestion); }},
                                          m_chips);
            m_chipLayout->addWidget(chip);
        }
        m_shownChips = suggestions;
    } else {
        for (QuickLogChip* chip : chips) {
            QuickLogChip::Fields fields = chip->fields();
            // The label must equal the whole name, so typing a suggestion out in full selects its
            // chip just as a tap does.
            fields.isSelected = fields.label == m_model->name();
            chip->setFields(fields);
        }
    }
    m_setTime->setChecked(m_model->setTime());
    m_time->setVisible(m_model->setTime());
    // The style follows canAdd() alone, while being enabled also needs the model to be idle.
    // During an add the button thus refuses clicks but keeps the style of one that is ready.
    m_add->setButtonStyle(ModalPrimaryButtonStyle{m_model->canAdd()});
    m_add->setEnabled(m_model->canAdd() && !m_model->busy());
    ButtonSpinner::setBusy(m_add, m_model->busy(), tr("Add to my day"));
    m_add->setAccessibleName(tr("Add to my day"));
}
