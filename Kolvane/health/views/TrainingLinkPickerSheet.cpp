/*
 * Lets the user tick training types, or a whole category, as the link of a checkup field. `build`
 * creates the rows once, in the constructor, and `apply` then fills in their text, marks and
 * enabled state after each change of the model. A click changes the model and not the row, so what
 * is shown follows from the model's answer. Done reads the result from the model and emits it
 * before closing. The model is not owned here and has to live as long as the sheet.
 */
#include "health/views/TrainingLinkPickerSheet.h"

#include "health/views/TrainingRow.h"
#include "health/views/TrainingSheetPieces.h"
#include "ui/Appearance.h"
#include "ui/PulseFont.h"
#include "ui/PulseLabel.h"
#include "ui/SheetOverlay.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using TrainingSheetPieces::fillWith;

TrainingLinkPickerSheet::TrainingLinkPickerSheet(TrainingLinkPickerModel* model, QWidget* parent)
    : QWidget(parent)
    , m_model(model) {
    setObjectName(QStringLiteral("TrainingLinkPickerSheet"));
    fillWith(this, PulseColor::PulseSheet);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* bar = new QHBoxLayout();
    bar->setContentsMargins(12, 10, 12, 6);
    m_cancel = new QPushButton(tr("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("cancel"));
    m_cancel->setFlat(true);
    // Closes the surrounding sheet, if there is one. When the lookup yields nothing or this widget
    // itself, the click has no effect.
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        if (QWidget* top = SheetOverlay::sheetOf(this); top != this)
            top->close();
    });
    bar->addWidget(m_cancel);
    bar->addStretch(1);
    bar->addWidget(PulseLabel::label(tr("Link training"), PulseFont::heavy17(),
                                     PulseColor::PulseInk, this, true));
    bar->addStretch(1);
    m_done = new QPushButton(tr("Done"), this);
    m_done->setObjectName(QStringLiteral("done"));
    m_done->setFlat(true);
    QFont doneFont = m_done->font();
    doneFont.setWeight(QFont::DemiBold);
    m_done->setFont(doneFont);
    // Shared by both buttons and run again on a change of colour scheme, since the colour is fixed
    // in the style sheet text.
    const auto styleBar = [this] {
        const QString sheet =
            QStringLiteral("QPushButton { color: %1; border: none; padding: 6px; }")
                .arg(PulsePalette::color(PulseColor::PulseBlue).name(QColor::HexArgb));
        m_cancel->setStyleSheet(sheet);
        m_done->setStyleSheet(sheet);
    };
    styleBar();
    Appearance::current().followColorScheme(this, styleBar);
    connect(m_done, &QPushButton::clicked, this, [this] {
        const TrainingLinkPickerModel::Link link = m_model->confirmed();
        // Emitted before closing, because closing may destroy this sheet. The link is a local
        // copy, and it is reported even when nothing is ticked.
        emit confirmed(link.typeIds, link.category);
        if (QWidget* top = SheetOverlay::sheetOf(this); top != this)
            top->close();
    });
    bar->addWidget(m_done);
    layout->addLayout(bar);

    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget(scroll);
    fillWith(content, PulseColor::PulseSheet);
    m_rowsLayout = new QVBoxLayout(content);
    m_rowsLayout->setContentsMargins(0, 0, 0, 12);
    m_rowsLayout->setSpacing(0);
    scroll->setWidget(content);
    layout->addWidget(scroll, 1);
    // The rows must exist before `apply` runs, as it finds them through the two maps filled here.
    build();
    connect(m_model, &TrainingLinkPickerModel::changed, this, &TrainingLinkPickerSheet::apply);
    apply();
}

// Seeding waits until the sheet is shown and happens again at each later showing. The
// constructor's call to `apply` therefore draws the state from before the first seeding.
void TrainingLinkPickerSheet::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    m_model->seed();
}

// Runs once, so the model needs its types before the sheet is constructed; a type that arrives
// later gets no row. Rows start out with empty fields, which `apply` fills.
void TrainingLinkPickerSheet::build() {
    // The widget the layout is installed on, which becomes the parent of each row and so deletes
    // them.
    QWidget* content = m_rowsLayout->parentWidget();
    // There is no early return here: the loop over the groups still runs, and the closing stretch
    // keeps the message at the top.
    if (m_model->types().isEmpty()) {
        auto* empty =
            PulseLabel::label(tr("No training types yet. Add them from your training list first."),
                              PulseFont::regular14(), PulseColor::PulseInkMute, content, true);
        empty->setObjectName(QStringLiteral("emptyRow"));
        empty->setContentsMargins(16, 12, 16, 12);
        fillWith(empty, PulseColor::PulseBg);
        m_rowsLayout->addWidget(empty);
    }
    for (const TrainingTypeSections::Section& group : m_model->groups()) {
        auto* header = PulseLabel::label(group.category, PulseFont::monoBold10(),
                                         PulseColor::PulseInkMute, content, true);
        header->setObjectName(QStringLiteral("sectionHeader"));
        header->setContentsMargins(16, 14, 16, 4);
        m_rowsLayout->addWidget(header);
        const QString key = group.category;
        // The model decides which categories can be linked as a whole; the others show just their
        // types. The category's name serves as the key both in the model and in `m_groupRows`.
        if (TrainingLinkPickerModel::hasWholeGroupRow(key)) {
            auto* row = new TrainingRow({}, content);
            row->setObjectName(QStringLiteral("groupRow"));
            connect(row, &QAbstractButton::clicked, this,
                    [this, key] { m_model->toggleGroup(key); });
            m_groupRows.insert(key, row);
            m_rowsLayout->addWidget(row);
        }
        for (const TrainingTypeItem& type : group.types) {
            auto* row = new TrainingRow({}, content);
            row->setObjectName(QStringLiteral("typeRow"));
            // The handler keeps a copy of the id, because `type` refers to an element of the list
            // being looped over.
            const QString id = type.id;
            connect(row, &QAbstractButton::clicked, this, [this, id] { m_model->toggleType(id); });
            m_typeRows.insert(type.id, row);
            m_rowsLayout->addWidget(row);
        }
    }
    m_rowsLayout->addStretch(1);
}

// Sets every field afresh for each row, so no mark or colour from the previous state is left
// behind.
void TrainingLinkPickerSheet::apply() {
    const auto mark = [](bool checked) {
        return TrainingRow::symbol(checked ? QStringLiteral("checkmark.circle.fill")
                                           : QStringLiteral("circle"));
    };
    // For a category named Strength the row reads "All Strength", with "whole group" at its end.
    for (auto it = m_groupRows.cbegin(); it != m_groupRows.cend(); ++it) {
        const bool chosen = m_model->isGroupChosen(it.key());
        TrainingRow::Fields fields;
        fields.iconPath = mark(chosen);
        fields.iconColor = chosen ? PulseColor::PulseGood : PulseColor::PulseInkQuiet;
        fields.title = tr("All %1").arg(it.key());
        fields.trailing.append({tr("whole group"), PulseColor::PulseInkQuiet});
        fields.selected = chosen;
        fields.background = PulseColor::PulseBg;
        it.value()->setFields(fields);
    }
    for (const TrainingTypeItem& type : m_model->types()) {
        TrainingRow* row = m_typeRows.value(type.id);
        // A type without a row, such as one added after `build`, is passed over.
        if (!row)
            continue;
        // Covered and checked are separate questions to the model: the first mutes the title and
        // disables the row, the second sets the mark. A covered type can thus show a tick that
        // cannot be clicked.
        const bool covered = m_model->isCovered(type);
        const bool checked = m_model->isChecked(type);
        TrainingRow::Fields fields;
        fields.iconPath = mark(checked);
        fields.iconColor = checked ? PulseColor::PulseGood : PulseColor::PulseInkQuiet;
        fields.title = type.name;
        fields.titleColor = covered ? PulseColor::PulseInkMute : PulseColor::PulseInk;
        fields.selected = checked;
        fields.background = PulseColor::PulseBg;
        row->setFields(fields);
        // Set in both directions, so that a row can be clicked again once its type is no longer
        // covered.
        row->setEnabled(!covered);
    }
}
