/*
 * Lets the user edit a draft of the day's slots in a list that can be reordered by dragging, then
 * save it. The model holds the truth: renames, times, moves, additions and removals go to it, and
 * its changed signal leads to apply(), which brings rows, messages and buttons up to date. The
 * draft is derived when the sheet is shown, not in the constructor. While the model is persisting,
 * adding and cancelling are refused and the event filter holds the enclosing sheet open.
 */
#include "day/views/DayStructureSetupSheet.h"

#include "day/views/AddToMyDaySheet.h"
#include "day/views/DayPainting.h"
#include "day/views/DraftSlotRow.h"
#include "day/views/StructureRowChrome.h"
#include "ui/Appearance.h"
#include "ui/ButtonSpinner.h"
#include "ui/ModalBarSlot.h"
#include "ui/ModalPrimaryButtonStyle.h"
#include "ui/ModalScaffold.h"
#include "ui/PulseFont.h"
#include "ui/PulseLabel.h"
#include "ui/SheetOverlay.h"

#include <QAbstractItemModel>
#include <QDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

DayStructureSetupSheet::DayStructureSetupSheet(std::unique_ptr<DayStructureSetupModel> model,
                                               DayScreens screens, QWidget* parent)
    : QWidget(parent)
    , m_screens(screens)
    , m_model(model.release()) {
    setObjectName(QStringLiteral("DayStructureSetupSheet"));
    // Ownership passes from the unique_ptr to Qt's parent link, so the model is deleted with the
    // sheet.
    m_model->setParent(this);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* header = PulseLabel::label(DayStructureSetupModel::headerText(), PulseFont::regular14(),
                                     PulseColor::PulseInkMute, content, true);
    header->setContentsMargins(16, 12, 16, 12);
    column->addWidget(header);
    auto* rule = new QWidget(content);
    rule->setFixedHeight(1);
    // Needed for the widget to paint its Window colour, which paintRule sets below; without it the
    // line would not show.
    rule->setAutoFillBackground(true);
    column->addWidget(rule);
    m_list = new QListWidget(content);
    m_list->setObjectName(QStringLiteral("draftList"));
    m_list->setFrameShape(QFrame::NoFrame);
    StructureRowChrome::clearListBackground(m_list);
    m_list->setDragDropMode(QAbstractItemView::InternalMove);
    m_list->setDefaultDropAction(Qt::MoveAction);
    // One row at a time: the handler below passes on just the first moved row.
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // row counts positions as they were before the move: dragging the first of three rows to the
    // end gives start 0 and row 3, not 2.
    connect(m_list->model(), &QAbstractItemModel::rowsMoved, this,
            [this](const QModelIndex&, int start, int, const QModelIndex&, int row) {
                // Rebuilt after the drop has finished with the rows.
                QTimer::singleShot(0, this, [this, start, row] { rowsMoved(start, row); });
            });
    column->addWidget(m_list, 1);
    m_add = new TapRow(QStringLiteral("plus.circle"), PulseColor::PulseBlue, tr("Add to my day"),
                       PulseColor::PulseBlue, content);
    m_add->setObjectName(QStringLiteral("addToMyDayRow"));
    connect(m_add, &TapRow::clicked, this, [this] {
        if (m_model->persisting())
            return;
        // The callback may come after this sheet and its model are gone; the guarded pointer is
        // then null and the slot is dropped.
        const QPointer<DayStructureSetupModel> model = m_model;
        AddToMyDaySheet::present(this,
                                 m_screens.addToMyDay(nullptr, [model](const ProposedSlot& slot) {
                                     if (model)
                                         model->appendDraft(slot);
                                 }));
    });
    column->addWidget(m_add);

    auto* footer = new QWidget;
    footer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* footerLayout = new QVBoxLayout(footer);
    footerLayout->setContentsMargins(16, 12, 16, 16);
    footerLayout->setSpacing(8);
    m_progress = PulseLabel::label({}, PulseFont::monoBold10(), PulseColor::PulseInkMute, footer);
    m_progress->setAlignment(Qt::AlignCenter);
    footerLayout->addWidget(m_progress);
    m_outcome = PulseLabel::label({}, PulseFont::regular14(), PulseColor::PulseWarn, footer, true);
    m_outcome->setAlignment(Qt::AlignCenter);
    footerLayout->addWidget(m_outcome);
    m_primary = new ModalPrimaryButton(tr("Set up my day"), footer);
    m_primary->setObjectName(QStringLiteral("setUpMyDay"));
    footerLayout->addWidget(m_primary);
    connect(m_primary, &QAbstractButton::clicked, m_model, [this] { m_model->persistAll(); });

    m_cancel = StructureRowChrome::textButton(tr("Cancel"), PulseFont::regular17(),
                                              PulseColor::PulseBlue, nullptr);
    m_cancel->setObjectName(QStringLiteral("cancel"));
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        if (!m_model->persisting())
            StructureRowChrome::closeSheetOf(this);
    });
    ModalScaffold::Config config;
    config.title = tr("Set up my day");
    config.titleDisplayMode = TitleDisplayMode::inlineTitle;
    config.leading = ModalBarSlot::custom(m_cancel);
    config.trailing = ModalBarSlot::none();
    config.dragIndicator = Visibility::visible;
    auto* scaffold = new ModalScaffold(config, content, footer, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scaffold);

    // The palette stores a plain colour, so the themed one has to be resolved again when the
    // scheme changes.
    const auto paintRule = [rule] {
        QPalette palette = rule->palette();
        palette.setColor(QPalette::Window, ThemedColor(PulseColor::PulseLine).resolve());
        rule->setPalette(palette);
    };
    paintRule();
    Appearance::current().followColorScheme(this, paintRule);
    connect(m_model, &DayStructureSetupModel::changed, this, &DayStructureSetupSheet::apply);
    connect(m_model, &DayStructureSetupModel::closeRequested, this,
            [this] { StructureRowChrome::closeSheetOf(this); });
    apply();
}

// The enclosing sheet is looked up here because the widget may not be inside it yet when
// constructed; m_watchingWindow limits the filter to one installation. Show events can repeat, so
// deriveDraft() is called again each time, not just at the first opening.
void DayStructureSetupSheet::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!m_watchingWindow && SheetOverlay::sheetOf(this) != this) {
        SheetOverlay::sheetOf(this)->installEventFilter(this);
        m_watchingWindow = true;
    }
    m_model->deriveDraft();
}

bool DayStructureSetupSheet::eventFilter(QObject* watched, QEvent* event) {
    // A save under way keeps the sheet open: closing it would drop the
    // attempt's outcome while slots are being created.
    if (watched == SheetOverlay::sheetOf(this) && m_model->persisting()) {
        // Both steps are needed: returning true keeps the event from the window, but a close event
        // starts out accepted, so without ignore() the window would still close.
        if (event->type() == QEvent::Close) {
            event->ignore();
            return true;
        }
        // A QDialog answers Escape with reject(), which hides it without sending a close event
        // first, so the check above would not catch it.
        if (event->type() == QEvent::KeyPress &&
            static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

void DayStructureSetupSheet::rowsMoved(int from, int destination) {
    m_model->moveDrafts({from}, destination);
    // The list moved its own item (and lost its row widget): show the model.
    m_shownDraft.clear();
    // With m_shownDraft empty, any draft differs in size and the list is refilled. If the ids
    // matched instead, the item that lost its widget would stay and its replacement would be
    // appended, leaving one row too many.
    rebuildRows();
}

// Brings the list in line with the draft. If the slots and their order are the same, judged by
// localId, rows are updated in place, so a new name or time does not replace the row in use;
// otherwise the list is emptied and refilled. Shown [A, B, C] against a draft of [A, C] is
// refilled, while the same three with B renamed keep their rows.
void DayStructureSetupSheet::rebuildRows() {
    const QList<ProposedSlot>& draft = m_model->draft();
    const DayStructureSetupModel::Fields fields = m_model->fields();
    const bool sameRows = draft.size() == m_shownDraft.size() && m_list->count() == draft.size();
    if (sameRows) {
        for (int i = 0; i < draft.size(); ++i) {
            if (draft[i].localId != m_shownDraft[i].localId) {
                m_list->clear();
                break;
            }
        }
    } else {
        m_list->clear();
    }
    for (int i = 0; i < draft.size(); ++i) {
        const ProposedSlot& slot = draft[i];
        const QUuid id = slot.localId;
        DraftSlotRow::Fields rowFields{slot, m_model->isPersisted(id), fields.rowsEditable};
        if (m_list->count() > i) {
            if (auto* row = qobject_cast<DraftSlotRow*>(m_list->itemWidget(m_list->item(i)))) {
                row->setFields(rowFields);
                m_list->item(i)->setSizeHint(row->sizeHint());
                continue;
            }
        }
        auto* item = new QListWidgetItem(m_list);
        auto* row = new DraftSlotRow(rowFields, [model = m_model] { return model->localTime(); });
        // The list sizes a row by its item's hint, not by the widget inside, so the hint is copied
        // over.
        item->setSizeHint(row->sizeHint());
        m_list->setItemWidget(item, row);
        connect(row, &DraftSlotRow::heightChanged, m_list,
                [list = m_list, row] { StructureRowChrome::fitRow(list, row); });
        // A row is reused for whichever draft sits at its place: ask it for its id.
        connect(row, &DraftSlotRow::renamed, m_model, [model = m_model, row](const QString& name) {
            model->renameDraft(row->fields().slot.localId, name);
        });
        connect(row, &DraftSlotRow::timeSet, m_model, [model = m_model, row](const QTime& time) {
            model->setDraftTime(row->fields().slot.localId, time);
        });
        // The id is read now and carried into the timer, since the row may be gone when it fires.
        connect(row, &DraftSlotRow::deleteRequested, this, [this, row] {
            // Later: the row's own button is still emitting.
            QTimer::singleShot(
                0, this, [this, id = row->fields().slot.localId] { m_model->removeDraft(id); });
        });
    }
    m_shownDraft = draft;
    // Dragging is switched off together with editing, so the order cannot change through the list
    // while its rows are locked.
    const bool editable = fields.rowsEditable;
    m_list->setDragDropMode(editable ? QAbstractItemView::InternalMove
                                     : QAbstractItemView::NoDragDrop);
}

void DayStructureSetupSheet::apply() {
    const DayStructureSetupModel::Fields fields = m_model->fields();
    rebuildRows();
    // Rows grow when their picker opens: keep the list's sizes current.
    for (int i = 0; i < m_list->count(); ++i) {
        if (QWidget* row = m_list->itemWidget(m_list->item(i)))
            m_list->item(i)->setSizeHint(row->sizeHint());
    }
    m_progress->setVisible(fields.progressText.has_value());
    m_progress->setText(fields.progressText.value_or(QString()));
    m_outcome->setVisible(fields.outcomeText.has_value());
    m_outcome->setText(fields.outcomeText.value_or(QString()));
    // Any tone other than bad gets the warning colour.
    m_outcome->setColor(fields.outcomeTone == DayStructureSetupModel::OutcomeTone::bad
                            ? PulseColor::PulseBad
                            : PulseColor::PulseWarn);
    ButtonSpinner::setBusy(m_primary, fields.showsSpinner, fields.primaryLabel);
    m_primary->setAccessibleName(fields.primaryAccessibleName);
    // Look and clickability come from separate fields, so the button can appear dimmed and still
    // take clicks.
    m_primary->setButtonStyle(ModalPrimaryButtonStyle{!fields.primaryDimmed});
    m_primary->setEnabled(fields.primaryEnabled);
    m_add->setEnabled(fields.addEnabled);
    m_cancel->setEnabled(fields.cancelEnabled);
}
