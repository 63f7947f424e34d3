/*
 * Builds the editor once in the constructor and from then on mirrors its model into the widgets.
 * User actions go to the model, the model emits changed(), and apply() copies the state back into
 * title, bar buttons, strip, main page, rows and footer. The rows are the delicate part:
 * rebuildRows() recreates them only when the sequence of slot ids differs from m_shownIds, and
 * otherwise feeds new inputs to the existing views. Actions that start inside a row or a drop are
 * put off to the next turn of the event loop, because they may replace the very rows that are
 * still handling the event.
 */
#include "day/views/MyDayEditorSheet.h"

#include "day/WeekdayStrip.h"
#include "day/views/AddToMyDaySheet.h"
#include "day/views/CardTransition.h"
#include "day/views/DayPainting.h"
#include "day/views/FirstRunStarterView.h"
#include "day/views/SlotRowView.h"
#include "day/views/StructureRowChrome.h"
#include "day/views/WeekdayStripView.h"
#include "health/ManageTrainingTypesModel.h"
#include "health/views/ManageTrainingTypesView.h"
#include "ui/ActivitySpinner.h"
#include "ui/Appearance.h"
#include "ui/CloseCircleButton.h"
#include "ui/ModalBarSlot.h"
#include "ui/ModalScaffold.h"
#include "ui/PulseFont.h"
#include "ui/PulseLabel.h"

#include <QAbstractItemModel>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The rounded panel behind the undo toast.
class ToastPanel : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        DayPainting::card(painter, QRectF(rect()), 14, PulseColor::PulseSurface,
                          PulseColor::PulseLine);
    }
};

} // namespace

MyDayEditorSheet::MyDayEditorSheet(std::unique_ptr<MyDayEditorModel> model,
                                   ManageTrainingTypesModel* trainingTypes, QWidget* parent)
    : QWidget(parent)
    , m_model(model.release()) {
    // The sheet becomes the model's Qt parent after the release above, so the model lives until
    // the sheet's children are deleted. It must not be null.
    m_model->setParent(this);
    setObjectName(QStringLiteral("MyDayEditorSheet"));

    // Bar items: close or "Cancel" on the left, the edit toggle or "Done" on
    // the right.
    auto* leading = new QWidget;
    auto* leadingLayout = new QHBoxLayout(leading);
    leadingLayout->setContentsMargins(0, 0, 0, 0);
    auto* close = new CloseCircleButton({32, false}, leading);
    connect(close, &CloseCircleButton::clicked, this,
            [this] { StructureRowChrome::closeSheetOf(this); });
    m_close = close;
    m_close->setAccessibleName(tr("Close"));
    m_cancel = StructureRowChrome::textButton(tr("Cancel"), PulseFont::regular17(),
                                              PulseColor::PulseBlue, leading);
    leadingLayout->addWidget(m_close);
    leadingLayout->addWidget(m_cancel);
    auto* trailing = new QWidget;
    auto* trailingLayout = new QHBoxLayout(trailing);
    trailingLayout->setContentsMargins(0, 0, 0, 0);
    m_edit = StructureRowChrome::textButton(tr("Edit"), PulseFont::regular17(),
                                            PulseColor::PulseBlue, trailing);
    m_edit->setObjectName(QStringLiteral("edit"));
    m_done = StructureRowChrome::textButton(tr("Done"), PulseFont::heavy17(), PulseColor::PulseBlue,
                                            trailing);
    trailingLayout->addWidget(m_edit);
    trailingLayout->addWidget(m_done);
    // Cancel and Done both just leave selection mode; only the delete button in the footer removes
    // the chosen slots.
    connect(m_cancel, &QPushButton::clicked, m_model, &MyDayEditorModel::exitSelection);
    connect(m_done, &QPushButton::clicked, m_model, &MyDayEditorModel::exitSelection);
    // This one button switches editing on and off, and apply() changes its text to match. The
    // separate m_done belongs to selection mode.
    connect(m_edit, &QPushButton::clicked, m_model,
            [this] { m_model->setEditing(!m_model->editing()); });

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The strip starts with no slots and no chosen day; the apply() at the end of the constructor
    // supplies the real values.
    m_strip = new WeekdayStripView({{}, std::nullopt, WeekdayStrip::weekdays()}, content);
    connect(m_strip, &WeekdayStripView::selected, this,
            [this](const std::optional<QString>& day) { m_model->setSelectedWeekday(day); });
    auto* stripBox = new QWidget(content);
    auto* stripLayout = new QVBoxLayout(stripBox);
    stripLayout->setContentsMargins(14, 8, 14, 8);
    stripLayout->addWidget(m_strip);
    column->addWidget(stripBox);
    auto* rule = new QWidget(content);
    rule->setFixedHeight(1);
    // The line has no paint code of its own. It is the widget's background, filled with the Window
    // colour that paintRule sets below.
    rule->setAutoFillBackground(true);
    column->addWidget(rule);

    m_main = new QStackedWidget(content);
    // Until the first load ends: the spinner, centred in the remaining height.
    m_loading = new QWidget(m_main);
    m_loading->setObjectName(QStringLiteral("MyDayLoading"));
    auto* loadingLayout = new QVBoxLayout(m_loading);
    loadingLayout->addStretch(1);
    loadingLayout->addWidget(new ActivitySpinner(PulseColor::PulseBlue, 1.0, m_loading), 0,
                             Qt::AlignHCenter);
    loadingLayout->addStretch(1);
    m_main->addWidget(m_loading);
    // This page stays empty until apply() first meets the first-run state and puts the starter
    // view in it.
    m_starterPage = new QScrollArea(m_main);
    static_cast<QScrollArea*>(m_starterPage)->setWidgetResizable(true);
    static_cast<QScrollArea*>(m_starterPage)->setFrameShape(QFrame::NoFrame);
    m_main->addWidget(m_starterPage);
    m_listPage = new QWidget(m_main);
    auto* listLayout = new QVBoxLayout(m_listPage);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->setSpacing(0);
    m_error = PulseLabel::label({}, PulseFont::regular14(), PulseColor::PulseBad, m_listPage, true);
    m_error->setObjectName(QStringLiteral("errorRow"));
    m_error->setContentsMargins(16, 8, 16, 8);
    listLayout->addWidget(m_error);
    m_list = new QListWidget(m_listPage);
    m_list->setObjectName(QStringLiteral("slotList"));
    m_list->setFrameShape(QFrame::NoFrame);
    StructureRowChrome::clearListBackground(m_list);
    m_list->setDefaultDropAction(Qt::MoveAction);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Only one row can be dragged, as the list uses single selection, so start alone names it. Qt
    // gives the target as the position before which the row goes, counted before the move:
    // dragging the first of A, B, C to the end reports start 0 and row 3, and gives B, C, A.
    connect(m_list->model(), &QAbstractItemModel::rowsMoved, this,
            [this](const QModelIndex&, int start, int, const QModelIndex&, int row) {
                // Waits until the view has finished its drop, since the rebuild clears the list
                // and would otherwise delete items the view is still working on.
                QTimer::singleShot(0, this, [this, start, row] {
                    m_model->moveShown({start}, row);
                    // The recorded ids do not follow what the drag did to the list. If the model's
                    // order ended up unchanged, they would match and the list would stay in its
                    // dragged order, so they are emptied to force new rows.
                    m_shownIds.clear();
                    rebuildRows();
                });
            });
    listLayout->addWidget(m_list, 1);
    m_addRow = new TapRow(QStringLiteral("plus.circle"), PulseColor::PulseBlue, tr("Add to my day"),
                          PulseColor::PulseBlue, m_listPage);
    m_addRow->setObjectName(QStringLiteral("addRow"));
    listLayout->addWidget(m_addRow);
    m_typesRow = new TapRow(QStringLiteral("figure.run"), PulseColor::PulseInkSoft,
                            tr("Training types"), PulseColor::PulseInk, m_listPage);
    m_typesRow->setObjectName(QStringLiteral("trainingTypesRow"));
    listLayout->addWidget(m_typesRow);
    m_main->addWidget(m_listPage);
    column->addWidget(m_main, 1);

    auto* footer = new QWidget;
    footer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* footerLayout = new QVBoxLayout(footer);
    footerLayout->setContentsMargins(0, 0, 0, 0);
    m_selectionBar = new QWidget(footer);
    auto* barLayout = new QHBoxLayout(m_selectionBar);
    barLayout->setContentsMargins(16, 0, 16, 0);
    m_delete = new QPushButton(m_selectionBar);
    m_delete->setObjectName(QStringLiteral("deleteSelected"));
    m_delete->setFlat(true);
    m_delete->setMinimumHeight(48);
    m_delete->setFont(PulseFont::heavy15());
    barLayout->addWidget(m_delete);
    connect(m_delete, &QPushButton::clicked, m_model, &MyDayEditorModel::deleteSelected);
    footerLayout->addWidget(m_selectionBar);
    m_toast = new ToastPanel(footer);
    m_toast->setObjectName(QStringLiteral("undoToast"));
    auto* toastLayout = new QHBoxLayout(m_toast);
    toastLayout->setContentsMargins(14, 12, 14, 12);
    toastLayout->setSpacing(12);
    m_toastText = PulseLabel::label({}, PulseFont::regular14(), PulseColor::PulseInk, m_toast);
    toastLayout->addWidget(m_toastText, 1);
    m_undo = StructureRowChrome::textButton(tr("Undo"), PulseFont::heavy14(), PulseColor::PulseBlue,
                                            m_toast);
    m_undo->setObjectName(QStringLiteral("undo"));
    toastLayout->addWidget(m_undo);
    connect(m_undo, &QPushButton::clicked, m_model, &MyDayEditorModel::undoPendingRemoval);
    // Adding the panel to this box's layout makes the box its parent. apply() relies on that: it
    // fades m_toast->parentWidget(), so the margins come and go with the panel.
    auto* toastBox = new QWidget(footer);
    auto* toastBoxLayout = new QVBoxLayout(toastBox);
    toastBoxLayout->setContentsMargins(14, 0, 14, 12);
    toastBoxLayout->addWidget(m_toast);
    footerLayout->addWidget(toastBox);

    ModalScaffold::Config config;
    config.title = tr("My day");
    config.titleDisplayMode = TitleDisplayMode::inlineTitle;
    config.leading = ModalBarSlot::custom(leading);
    config.trailing = ModalBarSlot::custom(trailing);
    config.dragIndicator = Visibility::visible;
    m_scaffold = new ModalScaffold(config, content, footer, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scaffold);

    // The catalogue of training types is its own page inside the sheet, with
    // a store of its own; its changes count as changes of the day's structure.
    auto* typesPage = new QWidget;
    auto* typesLayout = new QVBoxLayout(typesPage);
    typesLayout->setContentsMargins(0, 0, 0, 0);
    auto* back = new ModalBackButton(typesPage);
    typesLayout->addWidget(back, 0, Qt::AlignLeft);
    // A null stack stands for both cases without a catalogue page: no model was passed, or the
    // scaffold has no navigation stack. The scaffold must exist before this is asked.
    QStackedWidget* stack = trainingTypes ? m_scaffold->navigationStack() : nullptr;
    if (trainingTypes) {
        // The page takes over the training model, so the two share one lifetime.
        trainingTypes->setParent(typesPage);
        typesLayout->addWidget(new ManageTrainingTypesView(trainingTypes, typesPage), 1);
    }
    m_typesRow->setVisible(stack != nullptr);
    // Without a stack nothing would ever own the page, so it is deleted here together with its
    // children, including a training model parented to it above.
    if (!stack)
        delete typesPage;
    if (stack) {
        stack->addWidget(typesPage);
        connect(m_typesRow, &TapRow::clicked, stack,
                [stack, typesPage] { stack->setCurrentWidget(typesPage); });
        connect(back, &QAbstractButton::clicked, stack, [stack] { stack->setCurrentIndex(0); });
    }

    connect(m_addRow, &TapRow::clicked, this,
            [this] { AddToMyDaySheet::present(this, m_model->makeAddToMyDay()); });
    // Every state other than active counts as leaving, so merely losing focus to another
    // application is enough. With m_model as the context object, the connection ends when the
    // model is destroyed.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, m_model,
            [this](Qt::ApplicationState state) {
                if (state != Qt::ApplicationActive)
                    m_model->sceneLeftActive();
            });
    // A palette holds a finished colour and not a theme name, so the line's colour must be
    // resolved again whenever the colour scheme changes. The lambda copies the rule pointer
    // because it outlives the constructor.
    const auto paintRule = [rule] {
        QPalette palette = rule->palette();
        palette.setColor(QPalette::Window, ThemedColor(PulseColor::PulseLine).resolve());
        rule->setPalette(palette);
    };
    paintRule();
    // apply() runs again as well, so that the colours it hands out, such as those of the delete
    // button, are set anew for the changed scheme.
    Appearance::current().followColorScheme(this, [this, paintRule] {
        paintRule();
        apply();
    });
    connect(m_model, &MyDayEditorModel::changed, this, &MyDayEditorSheet::apply);
    // Has to stay at the end: apply() uses nearly every member set up above, and the list must
    // already be there for its rows.
    apply();
}

// The model is still alive in this body, because Qt deletes child objects only later, in the base
// class destructors.
MyDayEditorSheet::~MyDayEditorSheet() {
    // Removals waiting behind the toast go out as the sheet closes.
    m_model->closing();
}

// Qt may send several show events to one widget, for instance after it was hidden, so appeared()
// can be called more than once for the same sheet.
void MyDayEditorSheet::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    m_model->appeared();
}

// Searches the rows now in the list, so a slot that is filtered out gives null just like an
// unknown id. Don't keep the result: the next full rebuild deletes the view.
SlotRowView* MyDayEditorSheet::row(const QString& slotId) const {
    for (int i = 0; i < m_list->count(); ++i) {
        auto* view = qobject_cast<SlotRowView*>(m_list->itemWidget(m_list->item(i)));
        if (view && view->model().inputs().slot.id == slotId)
            return view;
    }
    return nullptr;
}

// Packs the model's present state into a snapshot for one row. Nothing in it updates itself, so
// rebuildRows() has to call this again after each change.
SlotRowModel::Inputs MyDayEditorSheet::rowInputs(const DayStructureSlot& slot) const {
    const QString id = slot.id;
    // The callbacks capture this pointer and the id by value, so they depend neither on the sheet
    // nor on the slot reference passed in.
    MyDayEditorModel* model = m_model;
    SlotRowModel::Inputs in;
    in.slot = slot;
    in.effectiveTime = m_model->effectiveTime(slot);
    in.selectedWeekday = m_model->selectedWeekday();
    in.selectionMode = m_model->selectionMode();
    in.isSelected = m_model->selectedIds().contains(id);
    // Later: each changes the list the row stands in.
    in.onEnterSelection = [model, id] {
        QTimer::singleShot(0, model, [model, id] { model->enterSelection(id); });
    };
    in.onToggleSelection = [model, id] {
        QTimer::singleShot(0, model, [model, id] { model->toggleSelection(id); });
    };
    in.onDelete = [model, id] {
        QTimer::singleShot(0, model, [model, id] { model->deleteSlot(id); });
    };
    return in;
}

// Brings the list in line with the model's visible slots, then sets the editing state on all rows,
// new or kept.
void MyDayEditorSheet::rebuildRows() {
    const QList<DayStructureSlot> visible = m_model->visibleSlots();
    QStringList ids;
    for (const DayStructureSlot& slot : visible)
        ids.append(slot.id);
    // Compares ids and their order, not contents. Going from a, b, c to a, c or to b, a, c
    // recreates all rows; a changed time in b leaves the ids equal and only passes new inputs, so
    // the views survive.
    if (ids != m_shownIds) {
        // Clearing deletes the items and the row views set on them, so pointers to earlier rows
        // are invalid from here on.
        m_list->clear();
        for (const DayStructureSlot& slot : visible) {
            auto* item = new QListWidgetItem(m_list);
            auto* view = new SlotRowView(m_model->makeRow(rowInputs(slot)));
            // The list does not measure widgets set on its items, so each item is given its height
            // here and adjusted by fitRow() when the row reports a new one.
            item->setSizeHint(view->sizeHint());
            m_list->setItemWidget(item, view);
            connect(view, &SlotRowView::heightChanged, m_list,
                    [list = m_list, view] { StructureRowChrome::fitRow(list, view); });
        }
        m_shownIds = ids;
    } else {
        for (int i = 0; i < visible.size(); ++i) {
            // Equal ids mean that list position i still shows visible[i], so index alone is enough
            // to pair them.
            if (auto* view = qobject_cast<SlotRowView*>(m_list->itemWidget(m_list->item(i))))
                view->setInputs(rowInputs(visible[i]));
        }
    }
    // Selection wins over editing: with both set in the model, the rows are not in edit state and
    // dragging is off.
    const bool editing = m_model->editing() && !m_model->selectionMode();
    for (int i = 0; i < m_list->count(); ++i) {
        if (auto* view = qobject_cast<SlotRowView*>(m_list->itemWidget(m_list->item(i))))
            view->setEditing(editing);
    }
    // Internal moves are what lead to the rowsMoved handler in the constructor, so order can
    // change by drag only while editing.
    m_list->setDragDropMode(editing ? QAbstractItemView::InternalMove
                                    : QAbstractItemView::NoDragDrop);
}

// Writes the full state each time instead of tracking what changed, so it may be called repeatedly
// and from any trigger. It only reads from the model, apart from asking it to make the starter and
// the rows.
void MyDayEditorSheet::apply() {
    const bool selecting = m_model->selectionMode();
    m_scaffold->titleLabel()->setText(m_model->title());
    m_close->setVisible(!selecting);
    m_cancel->setVisible(selecting);
    m_done->setVisible(selecting);
    m_edit->setVisible(m_model->showsEditToggle());
    m_edit->setText(m_model->editing() ? tr("Done") : tr("Edit"));
    m_strip->setFields({m_model->allSlots(), m_model->selectedWeekday(), WeekdayStrip::weekdays()});
    switch (m_model->mainArea()) {
    case MyDayEditorModel::MainArea::loading:
        m_main->setCurrentWidget(m_loading);
        break;
    case MyDayEditorModel::MainArea::firstRun:
        // The starter is built on first need and kept across later calls, so a refresh doesn't
        // reset it. m_starter is a QPointer and turns null if the view is destroyed, in which case
        // a new one is made.
        if (!m_starter) {
            m_starter = new FirstRunStarterView(m_model->makeFirstRunStarter());
            static_cast<QScrollArea*>(m_starterPage)->setWidget(m_starter);
        }
        m_main->setCurrentWidget(m_starterPage);
        break;
    case MyDayEditorModel::MainArea::list:
        m_main->setCurrentWidget(m_listPage);
        break;
    }
    const std::optional<QString>& error = m_model->errorText();
    m_error->setVisible(error.has_value());
    m_error->setText(error.value_or(QString()));
    // Runs whichever page is showing, so the list is already current when the main area switches
    // to it.
    rebuildRows();
    m_addRow->setVisible(!selecting);
    m_typesRow->setVisible(!selecting);
    m_selectionBar->setVisible(selecting);
    // With nothing selected the delete button stays in the bar but is disabled and drawn in the
    // quiet colour.
    const bool anySelected = !m_model->selectedIds().isEmpty();
    m_delete->setText(m_model->deleteLabel());
    m_delete->setEnabled(anySelected);
    DayPainting::styleButton(m_delete,
                             anySelected ? PulseColor::PulseBad : PulseColor::PulseInkQuiet,
                             ThemedColor(), ThemedColor(), 0);
    const std::optional<QString> toast = m_model->toastText();
    // The toast comes up from the bottom edge with a fade, and goes back down.
    CardTransition::fadeVisible(m_toast->parentWidget(), toast.has_value(), 250, 12);
    m_toastText->setText(toast.value_or(QString()));
}
