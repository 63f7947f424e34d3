/*
 * Keeps a column of slot rows, a footer and an undo toast in step with one queue model. Signals
 * about rows and footer only record what changed; a zero timer then runs one flush(), which
 * rebuilds those parts from the model's current queue. rowWidget() builds a row by its kind and
 * wires taps, drops and card results back to the model. Toast changes are applied at once, and the
 * toast moves onto an enclosing scroll area if there is one. Rows go in at layout index 0 and the
 * footer at 1, and the rebuilds depend on that.
 */
#include "day/views/SlotQueueView.h"

#include "day/SlotCardModels.h"
#include "day/views/ActiveSlotHeader.h"
#include "day/views/AnsweredSlotRow.h"
#include "day/views/DayCompleteCard.h"
#include "day/views/DayPainting.h"
#include "day/views/LaterSlotRow.h"
#include "day/views/MealDeviationSheet.h"
#include "day/views/SlotRowButtonStyle.h"
#include "day/views/SlotUndoToast.h"
#include "day/views/UnscheduledGroupRow.h"
#include "day/views/UpNextCheckupCard.h"
#include "day/views/UpNextMealCard.h"
#include "day/views/UpNextTrainingCard.h"
#include "ui/PulseEyebrow.h"
#include "ui/PulseFont.h"
#include "ui/PulseLabel.h"
#include "ui/TemplateImage.h"

#include <QAbstractScrollArea>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// A slot row that takes plan entries dropped on it.
class SlotDropRow : public QWidget {
public:
    SlotDropRow(std::function<bool(const QStringList&)> onDrop, QWidget* parent)
        : QWidget(parent)
        , m_onDrop(std::move(onDrop)) {
        setAcceptDrops(true);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
    }

protected:
    void dragEnterEvent(QDragEnterEvent* event) override {
        // Qt sends the later moves and the drop only to a widget that accepted the enter event, so
        // a foreign drag ends here.
        if (SlotQueueView::acceptsDrop(event->source(), event->mimeData()))
            event->acceptProposedAction();
    }
    void dragMoveEvent(QDragMoveEvent* event) override {
        if (SlotQueueView::acceptsDrop(event->source(), event->mimeData()))
            event->acceptProposedAction();
    }
    void dropEvent(QDropEvent* event) override {
        if (!SlotQueueView::acceptsDrop(event->source(), event->mimeData()))
            return;
        // The payload is a single id in UTF-8; it is wrapped in a list of one because the handler
        // takes a list.
        const QStringList items{QString::fromUtf8(
            event->mimeData()->data(QString::fromLatin1(UpNextMealCard::entryMimeType)))};
        // Left unaccepted when the handler returns false, so the drag's source learns that nothing
        // was taken.
        if (m_onDrop(items))
            event->acceptProposedAction();
    }

private:
    std::function<bool(const QStringList&)> m_onDrop;
};

// "Edit my day".
class EditDayRow : public QAbstractButton {
public:
    explicit EditDayRow(std::function<void()> onTap, QWidget* parent)
        : QAbstractButton(parent) {
        setObjectName(QStringLiteral("EditDayRow"));
        setMinimumHeight(44);
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_Hover);
        setAccessibleName(SlotQueueView::tr("Edit my day"));
        setAccessibleDescription(SlotQueueView::tr("Opens the day structure editor."));
        connect(this, &QAbstractButton::clicked, this, [onTap = std::move(onTap)] {
            // The callback may be unset, and calling an empty std::function throws.
            if (onTap)
                onTap();
        });
    }
    QSize sizeHint() const override { return {320, 44}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        SlotRowButtonStyle::paintBackground(painter, *this);
        const QRectF area = QRectF(rect()).adjusted(16, 0, -16, 0);
        const QColor quiet = PulsePalette::color(PulseColor::PulseInkQuiet);
        TemplateImage::paint(painter, DayPainting::iconPath(QStringLiteral("gearshape")),
                             QRectF(area.left(), area.center().y() - 8, 16, 16), quiet);
        painter.setFont(PulseFont::makeSystem(14, QFont::Normal));
        painter.setPen(quiet);
        // The icon covers x = 16 to 32 and the text starts at 16 + 28 = 44, which leaves a gap of
        // 12.
        painter.drawText(area.adjusted(28, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft,
                         SlotQueueView::tr("Edit my day"));
        DayPainting::chevron(painter, QPointF(area.right() - 6, area.center().y()), 9, quiet, -90);
    }
};

// Puts a child into a new box whose layout supplies the margins. The child then belongs to the box
// and is deleted with it, unless it is given another parent first, as rebuildFooter() does with
// the day-complete card.
QWidget* padded(QWidget* child, int left, int top, int right, int bottom, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(left, top, right, bottom);
    layout->setSpacing(0);
    child->setParent(box);
    layout->addWidget(child);
    return box;
}

} // namespace

SlotQueueView::SlotQueueView(std::unique_ptr<SlotQueueModel> model, CoachMarkTipTarget coachMarks,
                             QWidget* parent)
    : QWidget(parent)
    , m_model(model.release())
    , m_coachMarks(std::move(coachMarks)) {
    setObjectName(QStringLiteral("SlotQueueView"));
    m_model->setParent(this);
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 8, 0, 8);
    m_layout->setSpacing(0);
    m_toast = new SlotUndoToast({}, this);
    connect(m_toast, &SlotUndoToast::undoRequested, this, [this] { m_model->undoToast(); });
    // The box is what gets shown, hidden and moved, so the toast keeps its padding wherever it
    // goes.
    m_toastBox = padded(m_toast, 16, 12, 16, 0, this);
    m_toastBox->hide();
    m_layout->addWidget(m_toastBox);
    connect(m_model, &SlotQueueModel::rowsReset, this, [this] {
        m_resetPending = true;
        scheduleFlush();
    });
    connect(m_model, &SlotQueueModel::rowChanged, this, [this](const QString& slotId) {
        // A set, so a row that changes several times before the flush is built only once.
        m_changedRows.insert(slotId);
        scheduleFlush();
    });
    connect(m_model, &SlotQueueModel::footerChanged, this, [this] {
        m_footerPending = true;
        scheduleFlush();
    });
    connect(m_model, &SlotQueueModel::toastChanged, this, &SlotQueueView::applyToast);
    // Rows must come before the footer. With just the toast box in the layout, rows go to 0 and
    // the footer to 1, which gives rows, footer, toast; the other way round, the toast would end
    // up between the two.
    rebuildRows();
    rebuildFooter();
    applyToast();
}

bool SlotQueueView::acceptsDrop(const QObject* source, const QMimeData* data) {
    return source != nullptr && data != nullptr &&
           data->hasFormat(QString::fromLatin1(UpNextMealCard::entryMimeType));
}

// Requests made before the timer fires share one flush: three changed rows and a footer change in
// one turn cost a single pass.
void SlotQueueView::scheduleFlush() {
    if (m_flushQueued)
        return;
    m_flushQueued = true;
    // With this view as the timer's context, the call is dropped if the view is destroyed first.
    QTimer::singleShot(0, this, [this] { flush(); });
}

void SlotQueueView::flush() {
    m_flushQueued = false;
    // A reset builds every row from the current queue, so the rows noted one by one need no work
    // of their own.
    if (m_resetPending) {
        rebuildRows();
    } else {
        for (const QString& slotId : std::as_const(m_changedRows)) {
            // The id is turned into an index only now, since rows may have moved or gone since the
            // signal. An index outside the built widgets is skipped.
            const int index = m_model->rowIndex(slotId);
            if (index >= 0 && index < m_rowWidgets.size())
                rebuildRow(index);
        }
    }
    m_resetPending = false;
    m_changedRows.clear();
    if (m_footerPending)
        rebuildFooter();
    m_footerPending = false;
}

void SlotQueueView::rebuildRows() {
    if (m_rows) {
        // The old rows live on until the event loop deletes them. Hidden, they take no room in the
        // layout, so old and new are not seen together.
        m_rows->hide();
        m_rows->deleteLater();
    }
    m_rows = new QWidget(this);
    auto* rows = new QVBoxLayout(m_rows);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    m_rowWidgets.clear();
    for (const SlotQueue::Row& row : m_model->queue().rows) {
        QWidget* widget = rowWidget(row, m_rows);
        rows->addWidget(widget);
        // Appended in queue order, so that an index into the model's rows also finds the widget;
        // rebuildRow() relies on this.
        m_rowWidgets.append(widget);
    }
    m_layout->insertWidget(0, m_rows);
}

// Swaps one row's widget in place. The index must be valid both in m_rowWidgets and in the model's
// rows, and the cast holds because rebuildRows() gives m_rows a QVBoxLayout.
void SlotQueueView::rebuildRow(int index) {
    QWidget* old = m_rowWidgets.at(index);
    auto* rows = static_cast<QVBoxLayout*>(m_rows->layout());
    QWidget* widget = rowWidget(m_model->queue().rows.at(index), m_rows);
    // Inserted while the old row is still in the layout, since its position marks the spot: with
    // the old row at 2, the new one takes 2 and the old one slides to 3 until it is removed.
    rows->insertWidget(rows->indexOf(old), widget);
    m_rowWidgets[index] = widget;
    rows->removeWidget(old);
    old->hide();
    old->setParent(nullptr);
    old->deleteLater();
}

void SlotQueueView::rebuildFooter() {
    const SlotQueue& queue = m_model->queue();
    // The day-complete card stays while the day stays complete, so that a
    // celebration survives a reload.
    if (m_dayComplete)
        m_dayComplete->setParent(this);
    // By now a kept day-complete card hangs on this view, so deleting the old footer does not take
    // it along.
    if (m_footer) {
        m_footer->hide();
        m_footer->deleteLater();
    }
    m_footer = new QWidget(this);
    auto* footer = new QVBoxLayout(m_footer);
    footer->setContentsMargins(0, 0, 0, 0);
    footer->setSpacing(0);
    const SlotQueueModel::Callbacks& callbacks = m_model->callbacks();
    if (queue.dayComplete) {
        if (!m_dayComplete) {
            m_dayComplete = new DayCompleteCard({queue.streak, queue.targetsHit, m_model->date()},
                                                m_model->cards().dayComplete(),
                                                m_model->cards().repeatTomorrow(), this);
            // Connected only when the card is made. A reused card keeps its connection, and a
            // second one would run the callback twice for each request.
            connect(m_dayComplete, &DayCompleteCard::planTomorrowRequested, m_model, [this] {
                if (m_model->callbacks().onPlanTomorrow)
                    m_model->callbacks().onPlanTomorrow();
            });
        }
        // Below the last slot row, above the unscheduled entries.
        footer->addWidget(padded(m_dayComplete, 16, 12, 16, 0, m_footer));
        // Changing a widget's parent hides it, so a card carried over from the old footer has to
        // be shown again.
        m_dayComplete->show();
    } else if (m_dayComplete) {
        m_dayComplete->deleteLater();
        // Cleared at once, as the QPointer would stay set until the deferred deletion and a
        // rebuild before that would take the dying card for a live one.
        m_dayComplete = nullptr;
    }
    if (!queue.unscheduledEntries.isEmpty()) {
        auto* unscheduled = new UnscheduledGroupRow({queue.unscheduledEntries}, m_footer);
        // An unset callback is not connected at all, so a tap never calls an empty function.
        if (callbacks.onEntryTap)
            connect(unscheduled, &UnscheduledGroupRow::entryTapped, this, callbacks.onEntryTap);
        footer->addWidget(padded(unscheduled, 16, 12, 16, 0, m_footer));
    }
    if (queue.editDayRow)
        footer->addWidget(new EditDayRow(callbacks.onEditDay, m_footer));
    // Index 1 is right after the rows and ahead of an old footer that still waits for its
    // deletion.
    m_layout->insertWidget(1, m_footer);
}

SlotQueueView::~SlotQueueView() {
    // A pinned toast lives on the scroll area, not on this view.
    if (m_toastBox->parentWidget() != this)
        delete m_toastBox;
}

void SlotQueueView::applyToast() {
    const auto& toast = m_model->toast();
    if (toast)
        m_toast->setFields({toast->text, m_model->undoing()});
    // Pinned after the text is set, because pinToast() takes the height from the box's size hint.
    if (toast)
        pinToast();
    m_toastBox->setVisible(toast.has_value());
}

void SlotQueueView::pinToast() {
    // Looked up at each toast until an area is found, since the view may be placed in one after it
    // was built. Without one, the box stays in the layout at the end of the queue.
    if (!m_toastArea) {
        for (QWidget* up = parentWidget(); up; up = up->parentWidget()) {
            if (auto* area = qobject_cast<QAbstractScrollArea*>(up)) {
                m_toastArea = area;
                break;
            }
        }
        if (!m_toastArea)
            return;
        // The box leaves the layout and becomes a child of the area itself, not of the scrolled
        // content, so it does not scroll away. The filter on the viewport then lets it follow a
        // resize.
        m_layout->removeWidget(m_toastBox);
        m_toastBox->setParent(m_toastArea);
        m_toastArea->viewport()->installEventFilter(this);
    }
    const QRect visible = m_toastArea->viewport()->geometry();
    const int height = m_toastBox->sizeHint().height();
    // QRect::bottom() is top + height - 1, hence the + 1. With a viewport from 0 to 599 and a box
    // 60 high, y is 599 + 1 - 60 - 12 = 528, so the box ends at 588, 12 above the lower edge.
    m_toastBox->setGeometry(visible.left(), visible.bottom() + 1 - height - 12, visible.width(),
                            height);
    // The viewport is a sibling under the same area and would otherwise be able to cover the box.
    m_toastBox->raise();
}

bool SlotQueueView::eventFilter(QObject* watched, QEvent* event) {
    // A hidden box is left alone, as applyToast() pins it again before showing it. The event is
    // passed on in either case.
    if (m_toastArea && watched == m_toastArea->viewport() && event->type() == QEvent::Resize &&
        m_toastBox->isVisible())
        pinToast();
    return QWidget::eventFilter(watched, event);
}

QWidget* SlotQueueView::rowWidget(const SlotQueue::Row& row, QWidget* parent) {
    ++m_rowsBuilt;
    // Copied, because the lambdas below run long after this call and must not hold a reference
    // into the model's queue.
    const DaySlotInstance slot = row.slot;
    const SlotCardModels& cards = m_model->cards();
    auto* box = new SlotDropRow(
        [this, slot](const QStringList& items) { return m_model->handleDrop(items, slot); },
        parent);
    // SlotDropRow turns drops on for itself; the row's own flag has the last word.
    box->setAcceptDrops(row.acceptsDrops);
    auto* layout = static_cast<QVBoxLayout*>(box->layout());
    // Shared by the folded and the answered kind, which are built alike and differ only in what a
    // tap does.
    const auto answeredRow = [&](auto onTap) {
        auto* answered = new AnsweredSlotRow({slot, row.detail, row.completion}, box);
        connect(answered, &AnsweredSlotRow::tapped, this, std::move(onTap));
        return answered;
    };
    switch (row.kind) {
    case SlotQueue::RowKind::activeCheckupHeader: {
        layout->setContentsMargins(0, 8, 0, 8);
        auto* header = new ActiveSlotHeader({slot, true, true}, box);
        connect(header, &ActiveSlotHeader::tapped, this, [this, slot] {
            // The callback is read when the header is tapped, not when the row is built, and may
            // be unset.
            if (m_model->callbacks().onStartCheckup)
                m_model->callbacks().onStartCheckup(slot);
        });
        layout->addWidget(header);
        layout->addWidget(padded(checkupCard(row, box), 16, 8, 16, 0, box));
        break;
    }
    case SlotQueue::RowKind::activeFolded:
        layout->addWidget(answeredRow([this, slot] { m_model->tapActiveHeader(slot); }));
        break;
    case SlotQueue::RowKind::activeOpen: {
        layout->setContentsMargins(0, 8, 0, 8);
        auto* header = new ActiveSlotHeader({slot, row.expanded, false}, box);
        connect(header, &ActiveSlotHeader::tapped, this,
                [this, slot] { m_model->tapActiveHeader(slot); });
        layout->addWidget(header);
        // A closed row ends with its header: no card and no card model is made for it.
        if (!row.expanded)
            break;
        // A row without card data falls back to a default Card, so the reads below need no further
        // check.
        const SlotQueue::Card inputs = row.card.value_or(SlotQueue::Card());
        QWidget* card = nullptr;
        const auto callbacks = m_model->callbacks();
        // A card's request can end after the card, and even this queue, went.
        const QPointer<SlotQueueModel> model(m_model);
        const auto onAnswered = [model](const QString& text, SlotQueueModel::Undo undo) {
            if (model)
                model->cardAnswered(text, std::move(undo));
        };
        const auto onSkipped = [model, slot](SlotQueueModel::Undo undo) {
            if (model)
                model->cardSkipped(slot, std::move(undo));
        };
        // Only training slots get the training card; every other type that reaches this point gets
        // the meal card.
        if (slot.slotType == DaySlotType::training) {
            UpNextTrainingCard::Fields fields;
            fields.slot = slot;
            fields.trainingSuggestion = inputs.trainingSuggestion;
            fields.loggedTraining = inputs.loggedTraining;
            fields.availableTargetTypes = inputs.availableTargetTypes;
            fields.activeTargetType = inputs.activeTargetType;
            fields.date = m_model->date();
            // Takes copies from fields, which must happen before they are moved into the card. Its
            // name hides the QPointer called model within this block, but onAnswered and onSkipped
            // have already captured theirs.
            UpNextTrainingModel::Inputs model{
                slot,       fields.trainingSuggestion, fields.loggedTraining, fields.date,
                onAnswered, callbacks.onRefresh};
            std::unique_ptr<SlotSkipButtonModel> skip;
            // Skipping is offered only while no training is logged; otherwise the card is handed a
            // null skip model.
            if (fields.loggedTraining.isEmpty())
                skip = cards.slotSkip({slot, fields.availableTargetTypes, fields.activeTargetType,
                                       fields.date, onSkipped, [] {}});
            std::unique_ptr<UpNextTrainingModel> training = cards.upNextTraining(std::move(model));
            // The chips not logged yet outlive this card's rebuilds.
            training->carryOn(m_model->trainingChoice(slot.slotId));
            card = new UpNextTrainingCard(std::move(fields), std::move(training), std::move(skip),
                                          cards.trainingTypeList(), box);
        } else {
            UpNextMealCardModel::Inputs in;
            in.slot = slot;
            in.entries = row.entries;
            in.availableTargetTypes = inputs.availableTargetTypes;
            in.activeTargetType = inputs.activeTargetType;
            in.date = m_model->date();
            in.onAnswered = onAnswered;
            in.onSkipped = onSkipped;
            in.onEntryTap = callbacks.onEntryTap;
            // The card's callback carries no slot, so the slot is bound here.
            in.onLogMeal = [callbacks, slot] {
                if (callbacks.onLogMeal)
                    callbacks.onLogMeal(slot);
            };
            in.onComposerSeed = callbacks.onComposerSeed;
            in.onDeviationSaved = [model] {
                if (model)
                    model->cardChanged();
            };
            in.onFoodAdded = callbacks.onRefresh;
            // Passed without a move, because its fields are read again for the skip model below.
            std::unique_ptr<UpNextMealCardModel> meal = cards.upNextMeal(in);
            std::unique_ptr<SlotSkipButtonModel> skip;
            if (meal->showsSkip())
                skip = cards.slotSkip({slot, in.availableTargetTypes, in.activeTargetType, in.date,
                                       onSkipped, [] {}});
            card =
                new UpNextMealCard(std::move(meal), std::move(skip),
                                   {cards.addFoodRow(),
                                    MealDeviationSheet::factory<UpNextMealCard::DeviationRequest>(
                                        cards.mealDeviations()),
                                    m_coachMarks},
                                   box);
        }
        layout->addWidget(padded(card, 16, 0, 16, 0, box));
        break;
    }
    case SlotQueue::RowKind::answered:
        layout->addWidget(answeredRow([this, slot] { m_model->tapRow(slot); }));
        break;
    case SlotQueue::RowKind::later: {
        // The label is part of the row that carries the flag, so rebuilding that row brings the
        // label back with it.
        if (row.laterLabel) {
            auto* label = PulseEyebrow{PulseColor::PulseInkQuiet}.label(tr("LATER"), box);
            label->setObjectName(QStringLiteral("LaterLabel"));
            label->setContentsMargins(16, 12, 16, 4);
            layout->addWidget(label);
        }
        auto* later = new LaterSlotRow({slot, row.mealKcal}, box);
        connect(later, &LaterSlotRow::tapped, this, [this, slot] { m_model->tapRow(slot); });
        layout->addWidget(later);
        break;
    }
    }
    return box;
}

QWidget* SlotQueueView::checkupCard(const SlotQueue::Row& row, QWidget* parent) {
    const DaySlotInstance slot = row.slot;
    const SlotQueue::Card inputs = row.card.value_or(SlotQueue::Card());
    UpNextCheckupCard::Fields fields;
    fields.slot = slot;
    fields.source = inputs.checkupSource;
    fields.completion = inputs.checkupCompletion;
    fields.availableTargetTypes = inputs.availableTargetTypes;
    fields.activeTargetType = inputs.activeTargetType;
    fields.date = m_model->date();
    std::unique_ptr<SlotSkipButtonModel> skip;
    // Asked before the fields are moved into the card. If derive() shows no skip, the card gets a
    // null skip model.
    if (UpNextCheckupCard::derive(fields).showsSkip)
        skip = m_model->cards().slotSkip(
            {slot, fields.availableTargetTypes, fields.activeTargetType, fields.date,
             [model = QPointer<SlotQueueModel>(m_model), slot](SlotQueueModel::Undo undo) {
                 if (model)
                     model->cardSkipped(slot, std::move(undo));
             },
             [] {}});
    auto* card = new UpNextCheckupCard(std::move(fields), std::move(skip), parent);
    connect(card, &UpNextCheckupCard::startRequested, this, [this, slot] {
        if (m_model->callbacks().onStartCheckup)
            m_model->callbacks().onStartCheckup(slot);
    });
    return card;
}
