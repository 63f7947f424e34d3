/*
 * Shows the model's draft of checkup fields as draggable rows with slot chips and, where training
 * types exist, a training link. Edits go straight to the model, and its signals drive the view: a
 * changed draft or new training types rebuild the rows, while other state changes only refresh
 * visibility, enabling and the save button. Rebuilds are queued because a row's own control may
 * have set off the change. The view never closes itself; it emits a request on close or after a
 * successful save and leaves the rest to its host.
 */
#include "health/views/CheckupFieldConfigView.h"

#include "health/CheckupFieldConfigModel.h"
#include "health/views/CheckupPainting.h"
#include "health/views/TrainingLinkControl.h"
#include "ui/Appearance.h"
#include "ui/CloseCircleButton.h"
#include "ui/KeyboardPolicy.h"
#include "ui/PulseFont.h"
#include "ui/PulseLabel.h"
#include "ui/QuickLogChip.h"

#include <QAbstractItemModel>
#include <QDialog>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

CheckupFieldConfigView::CheckupFieldConfigView(CheckupFieldConfigModel* model, QWidget* parent)
    : QWidget(parent)
    , m_model(model) {
    setObjectName(QStringLiteral("CheckupFieldConfigView"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 14);
    layout->setSpacing(0);
    auto* title =
        PulseLabel::label(tr("Checkup fields"), PulseFont::heavy17(), PulseColor::PulseInk, this);
    title->setAlignment(Qt::AlignCenter);
    auto* titleRow = new QHBoxLayout;
    titleRow->setContentsMargins(16, 14, 16, 0);
    auto* close = new CloseCircleButton({32, false}, this);
    connect(close, &CloseCircleButton::clicked, this, &CheckupFieldConfigView::closeRequested);
    close->setObjectName(QStringLiteral("CheckupFieldConfigClose"));
    close->setAccessibleName(tr("Close"));
    // Stays hidden until the host asks for it through setCloseButtonShown().
    close->hide();
    m_close = close;
    // The title stays centred whether or not the close button shows.
    auto* balance = new QWidget(this);
    balance->setFixedSize(close->sizeHint());
    titleRow->addWidget(balance);
    titleRow->addWidget(title, 1);
    titleRow->addWidget(close);
    layout->addLayout(titleRow);
    auto* intro = PulseLabel::label(tr("Choose when each field shows and drag to reorder. Both "
                                       "means it shows in the morning and the evening."),
                                    PulseFont::regular14(), PulseColor::PulseInkMute, this, true);
    intro->setContentsMargins(16, 12, 16, 12);
    layout->addWidget(intro);
    m_empty = PulseLabel::label(tr("No checkup fields yet."), PulseFont::regular14(),
                                PulseColor::PulseInkMute, this);
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setContentsMargins(0, 32, 0, 32);
    layout->addWidget(m_empty);
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("CheckupFieldList"));
    m_list->setDragDropMode(QAbstractItemView::InternalMove);
    // The rows are reordered by dragging; the keyboard stops at each row's
    // chips, not at the list.
    m_list->setFocusPolicy(Qt::NoFocus);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setStyleSheet(QStringLiteral("QListWidget { background: transparent; }"));
    m_list->viewport()->setAutoFillBackground(false);
    layout->addWidget(m_list, 1);
    m_error = PulseLabel::label({}, PulseFont::regular14(), PulseColor::PulseBad, this, true);
    m_error->setContentsMargins(16, 8, 16, 0);
    layout->addWidget(m_error);
    m_save = new QPushButton(tr("Save fields"), this);
    m_save->setObjectName(QStringLiteral("CheckupSaveFields"));
    m_save->setMinimumHeight(52);
    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(16, 8, 16, 0);
    footer->addWidget(m_save);
    layout->addLayout(footer);
    // Return saves, wherever the focus was left (a chip clicked and rebuilt).
    KeyboardPolicy::setPrimaryAction(this, m_save);

    // The view doesn't own the model, so the handlers that take this pointer do nothing once the
    // model is gone.
    const QPointer<CheckupFieldConfigModel> guard(model);
    connect(m_save, &QPushButton::clicked, this, [guard] {
        if (guard)
            guard->saveFields();
    });
    // A drag in the list reports where the row went; the model keeps the order.
    connect(m_list->model(), &QAbstractItemModel::rowsMoved, this,
            [guard](const QModelIndex&, int start, int, const QModelIndex&, int row) {
                // The target is the position before the row is taken out: dragging the first of
                // three rows to just below the second reports start 0 and row 2. Both numbers go
                // to the model unchanged, so its move() has to read them that way.
                if (guard)
                    guard->move({start}, row);
            });
    // Rebuilding clears the list and its row widgets. A chip's click handler or the list's own
    // move may still be running when the draft changes, so a direct call could destroy the sender
    // under it; queued, the rebuild waits for the event loop.
    connect(model, &CheckupFieldConfigModel::draftChanged, this, &CheckupFieldConfigView::rebuild,
            Qt::QueuedConnection);
    connect(model, &CheckupFieldConfigModel::fieldsSaved, this,
            &CheckupFieldConfigView::dismissRequested);
    connect(model, &CheckupFieldConfigModel::trainingTypesChanged, this,
            &CheckupFieldConfigView::rebuild, Qt::QueuedConnection);
    // A direct connection will do here, since applyState() only adjusts existing widgets and
    // removes none.
    connect(model, &CheckupFieldConfigModel::stateChanged, this,
            &CheckupFieldConfigView::applyState);
    // The save button's colours are set in applyState(), so a new scheme has to run it again.
    Appearance::current().followColorScheme(this, [this] { applyState(); });
    rebuild();
}

bool CheckupFieldConfigView::busy() const {
    return m_model->busy();
}

void CheckupFieldConfigView::setCloseButtonShown(bool shown) {
    m_close->setVisible(shown);
}

QString CheckupFieldConfigView::errorText() const {
    // Asks whether the label itself was hidden, not whether it is on screen, so an error is
    // reported even while the whole view isn't shown.
    return m_error->isHidden() ? QString() : m_error->text();
}

void CheckupFieldConfigView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    m_model->appear();
}

// Builds every row anew from the draft instead of patching the old ones, so row numbers and draft
// indexes agree again after a move.
void CheckupFieldConfigView::rebuild() {
    m_list->clear();
    const auto& draft = m_model->draft();
    const QPointer<CheckupFieldConfigModel> guard(m_model);
    for (int i = 0; i < draft.size(); ++i) {
        // Created without a parent; setItemWidget() below hands it to the list, which then owns
        // it.
        auto* row = new QWidget;
        row->setObjectName(QStringLiteral("CheckupFieldRow_") + draft[i].key);
        auto* rowLayout = new QVBoxLayout(row);
        rowLayout->setContentsMargins(16, 8, 16, 8);
        auto* top = new QHBoxLayout;
        top->addWidget(
            PulseLabel::label(draft[i].label, PulseFont::regular17(), PulseColor::PulseInk, row));
        if (draft[i].required)
            top->addWidget(PulseLabel::label(tr("required"), PulseFont::monoBold10(),
                                             PulseColor::PulseInkQuiet, row));
        top->addStretch(1);
        rowLayout->addLayout(top);
        auto* chips = new QHBoxLayout;
        chips->setSpacing(8);
        const std::pair<DayCheckupSlot, QString> slotChoices[] = {
            {DayCheckupSlot::morning, tr("Morning")},
            {DayCheckupSlot::evening, tr("Evening")},
            {DayCheckupSlot::both, tr("Both")}};
        for (const auto& [slot, label] : slotChoices) {
            // A plain copy for the handler, because lambdas can't capture a structured binding
            // before C++20.
            const DayCheckupSlot chosen = slot;
            chips->addWidget(new QuickLogChip({label, draft[i].slot == slot,
                                               [guard, i, chosen] {
                                                   if (guard)
                                                       guard->setSlot(i, chosen);
                                               }},
                                              row));
        }
        chips->addStretch(1);
        rowLayout->addLayout(chips);
        // Fields from the spreadsheet can be answered by logging training.
        const QList<TrainingTypeItem> types = m_model->rowTrainingTypes();
        if (!types.isEmpty()) {
            // The link is saved under the field's key rather than its index, so it reaches the
            // right field whatever the row order. The handler keeps its own copy, as the draft
            // entry may have changed by then.
            const QString key = draft[i].key;
            auto* link = new TrainingLinkControl(
                {types, draft[i].trainingTypeIds, draft[i].trainingCategory, draft[i].suggestion},
                row);
            // With the model as the connection's context, Qt drops the connection when the model
            // is destroyed, so this handler needs no guard.
            connect(link, &TrainingLinkControl::linkChosen, m_model,
                    [model = m_model, key](const QStringList& typeIds,
                                           const std::optional<QString>& category) {
                        model->saveTrainingLink(key, typeIds, category);
                    });
            rowLayout->addWidget(link);
        }
        auto* item = new QListWidgetItem(m_list);
        // The list doesn't size an item from its widget, so the height is passed on by hand, and
        // only after the row has all its contents.
        item->setSizeHint(row->sizeHint());
        m_list->setItemWidget(item, row);
    }
    // Whether the list is empty and whether there are changes to save both depend on the draft, so
    // the state is refreshed after each rebuild.
    applyState();
}

void CheckupFieldConfigView::applyState() {
    const bool empty = m_model->draft().isEmpty();
    m_empty->setVisible(empty);
    m_list->setVisible(!empty);
    m_save->setVisible(!empty);
    // While the model is busy the list, close button and save button are all disabled, which keeps
    // the draft from being edited here in the meantime.
    m_list->setEnabled(!m_model->busy());
    // Without an error the label is hidden and also emptied, so no old message is left behind in
    // it.
    m_error->setVisible(m_model->errorText().has_value());
    m_error->setText(m_model->errorText().value_or(QString()));
    m_close->setEnabled(!m_model->busy());
    // Saving needs both a changed draft and an idle model. The same flag sets the fill below, so a
    // disabled button shows its blue at 0.4 opacity instead of 1.0.
    const bool enabled = m_model->hasChanges() && !m_model->busy();
    m_save->setEnabled(enabled);
    CheckupPainting::styleButton(m_save, ThemedColor::white(),
                                 ThemedColor(PulseColor::PulseBlue).opacity(enabled ? 1.0 : 0.4),
                                 ThemedColor::clear(), 14);
}
