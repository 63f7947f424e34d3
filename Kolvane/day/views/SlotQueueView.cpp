#include "day/views/SlotQueueView.h"

#include "day/DayStateStore.h"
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
        const QStringList items{QString::fromUtf8(
            event->mimeData()->data(QString::fromLatin1(UpNextMealCard::entryMimeType)))};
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
        painter.drawText(area.adjusted(28, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft,
                         SlotQueueView::tr("Edit my day"));
        DayPainting::chevron(painter, QPointF(area.right() - 6, area.center().y()), 9, quiet, -90);
    }
};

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

SlotQueueView::SlotQueueView(QList<DaySlotInstance> slotList, DayStateStore* dayState, QString date,
                             SlotQueueModel::Callbacks callbacks, CoachMarkStore* coachMarks,
                             Services services, QWidget* parent)
    : QWidget(parent)
    , m_slots(std::move(slotList))
    , m_dayState(dayState)
    , m_coachMarks(coachMarks)
    , m_services(services)
    , m_model(dayState, services.api, services.clock, services.scheduler, std::move(date),
              std::move(callbacks)) {
    setObjectName(QStringLiteral("SlotQueueView"));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 8, 0, 8);
    m_layout->setSpacing(0);
    m_rows = new QWidget(this);
    m_layout->addWidget(m_rows);
    m_toast = new SlotUndoToast({}, this);
    m_layout->addWidget(padded(m_toast, 16, 12, 16, 0, this));
    connect(&m_model, &SlotQueueModel::changed, this, &SlotQueueView::scheduleRebuild);
    connect(dayState, &DayStateStore::stateChanged, this, &SlotQueueView::scheduleRebuild);
    rebuild();
}

bool SlotQueueView::acceptsDrop(const QObject* source, const QMimeData* data) {
    return source != nullptr && data != nullptr &&
           data->hasFormat(QString::fromLatin1(UpNextMealCard::entryMimeType));
}

void SlotQueueView::setSlots(const QList<DaySlotInstance>& slotList) {
    m_slots = slotList;
    scheduleRebuild();
}

void SlotQueueView::scheduleRebuild() {
    // Later, not inside the click or signal that asked for it: the rows that
    // go may be the ones still handling it.
    if (m_rebuildQueued)
        return;
    m_rebuildQueued = true;
    QTimer::singleShot(0, this, [this] { rebuild(); });
}

QWidget* SlotQueueView::rowWidget(const SlotQueue::Row& row, QWidget* parent) {
    const DaySlotInstance slot = row.slot;
    auto* box = new SlotDropRow(
        [this, slot](const QStringList& items) { return m_model.handleDrop(items, slot); }, parent);
    box->setAcceptDrops(row.acceptsDrops);
    auto* layout = static_cast<QVBoxLayout*>(box->layout());
    const auto answeredRow = [&](std::function<void()> onTap) {
        return new AnsweredSlotRow({slot, row.detail, row.completion, std::move(onTap)}, box);
    };
    switch (row.kind) {
    case SlotQueue::RowKind::activeCheckupHeader: {
        layout->setContentsMargins(0, 8, 0, 8);
        layout->addWidget(new ActiveSlotHeader({slot, true, true,
                                                [this, slot] {
                                                    if (m_model.callbacks().onStartCheckup)
                                                        m_model.callbacks().onStartCheckup(slot);
                                                }},
                                               box));
        layout->addWidget(padded(checkupCard(slot, box), 16, 8, 16, 0, box));
        break;
    }
    case SlotQueue::RowKind::activeFolded:
        layout->addWidget(answeredRow([this, slot] { m_model.tapActiveHeader(slot); }));
        break;
    case SlotQueue::RowKind::activeOpen: {
        layout->setContentsMargins(0, 8, 0, 8);
        layout->addWidget(new ActiveSlotHeader(
            {slot, row.expanded, false, [this, slot] { m_model.tapActiveHeader(slot); }}, box));
        if (!row.expanded)
            break;
        const std::optional<DayState> state =
            m_dayState ? m_dayState->state() : std::optional<DayState>();
        QWidget* card = nullptr;
        const auto callbacks = m_model.callbacks();
        // A card's request can end after the card, and even this queue, went.
        const QPointer<SlotQueueView> self(this);
        const auto onAnswered = [self](const QString& text, SlotQueueModel::Undo undo) {
            if (self)
                self->m_model.cardAnswered(text, std::move(undo));
        };
        const auto onSkipped = [self, slot](SlotQueueModel::Undo undo) {
            if (self)
                self->m_model.cardSkipped(slot, std::move(undo));
        };
        if (slot.slotType == DaySlotType::training) {
            UpNextTrainingCard::Fields fields;
            fields.slot = slot;
            if (state) {
                fields.trainingSuggestion = state->trainingSuggestion;
                fields.loggedTraining = state->training.value_or(QList<DayTrainingEntry>());
                fields.availableTargetTypes = state->availableTargetTypes;
                fields.activeTargetType = state->activeTargetType;
            }
            fields.date = m_model.date();
            fields.onAnswered = onAnswered;
            fields.onSkipped = onSkipped;
            fields.onSlotChanged = callbacks.onRefresh;
            fields.api = m_services.api;
            fields.clock = m_services.clock;
            card = new UpNextTrainingCard(std::move(fields), box);
        } else {
            UpNextMealCard::Fields fields;
            fields.slot = slot;
            fields.entries = row.entries;
            if (state) {
                fields.availableTargetTypes = state->availableTargetTypes;
                fields.activeTargetType = state->activeTargetType;
            }
            fields.date = m_model.date();
            fields.onAnswered = onAnswered;
            fields.onSkipped = onSkipped;
            fields.onEntryTap = callbacks.onEntryTap;
            fields.onLogMeal = [callbacks, slot] {
                if (callbacks.onLogMeal)
                    callbacks.onLogMeal(slot);
            };
            fields.onComposerSeed = callbacks.onComposerSeed;
            fields.onDeviationSaved = [this] { m_model.cardChanged(); };
            fields.onFoodAdded = callbacks.onRefresh;
            fields.coachMarks = m_coachMarks;
            fields.api = m_services.api;
            fields.food = m_services.food;
            fields.imagePicker = m_services.imagePicker;
            fields.openDeviation =
                MealDeviationSheet::factory<UpNextMealCard::DeviationRequest>(m_services.api);
            card = new UpNextMealCard(std::move(fields), box);
        }
        layout->addWidget(padded(card, 16, 0, 16, 0, box));
        break;
    }
    case SlotQueue::RowKind::answered:
        layout->addWidget(answeredRow([this, slot] { m_model.tapRow(slot); }));
        break;
    case SlotQueue::RowKind::later: {
        if (row.laterLabel) {
            auto* label = new PulseLabel(tr("LATER"), box);
            label->setObjectName(QStringLiteral("LaterLabel"));
            PulseEyebrow{PulseColor::PulseInkQuiet}.apply(label);
            label->setContentsMargins(16, 12, 16, 4);
            layout->addWidget(label);
        }
        layout->addWidget(
            new LaterSlotRow({slot, row.mealKcal, [this, slot] { m_model.tapRow(slot); }}, box));
        break;
    }
    }
    return box;
}

QWidget* SlotQueueView::checkupCard(const DaySlotInstance& slot, QWidget* parent) {
    const std::optional<DayState> state =
        m_dayState ? m_dayState->state() : std::optional<DayState>();
    UpNextCheckupCard::Fields fields;
    fields.slot = slot;
    fields.completion = DayCheckupCompletion::untouched();
    if (state) {
        if (state->checkupFieldDefs)
            fields.source = state->checkupFieldDefs->source;
        if (state->checkupToday)
            fields.completion = DayCheckupToday::completionForSlot(slot.checkupSlotKey,
                                                                   state->checkupToday->slots_);
        fields.availableTargetTypes = state->availableTargetTypes;
        fields.activeTargetType = state->activeTargetType;
    }
    fields.date = m_model.date();
    fields.onStart = [this, slot] {
        if (m_model.callbacks().onStartCheckup)
            m_model.callbacks().onStartCheckup(slot);
    };
    fields.onSkipped = [self = QPointer<SlotQueueView>(this), slot](SlotQueueModel::Undo undo) {
        if (self)
            self->m_model.cardSkipped(slot, std::move(undo));
    };
    fields.api = m_services.api;
    return new UpNextCheckupCard(std::move(fields), parent);
}

void SlotQueueView::rebuild() {
    m_rebuildQueued = false;
    const SlotQueue queue = m_model.derive(m_slots);
    // The rows are rebuilt from the queue; the day-complete card and the
    // toast stay, so that a celebration or a running undo survives a reload.
    if (m_dayComplete)
        m_dayComplete->setParent(this);
    m_rows->hide();
    m_rows->deleteLater();
    m_rows = new QWidget(this);
    auto* rows = new QVBoxLayout(m_rows);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    for (const SlotQueue::Row& row : queue.rows)
        rows->addWidget(rowWidget(row, m_rows));
    if (queue.dayComplete) {
        if (!m_dayComplete) {
            DayCompleteCard::Fields fields;
            fields.streak = queue.streak;
            fields.targetsHit = queue.targetsHit;
            fields.dayState = m_dayState;
            fields.date = m_model.date();
            fields.onPlanTomorrow = m_model.callbacks().onPlanTomorrow;
            m_dayComplete = new DayCompleteCard(fields, m_services.api, m_services.clock,
                                                m_services.defaults, m_services.scheduler, this);
        }
    } else if (m_dayComplete) {
        m_dayComplete->deleteLater();
        m_dayComplete = nullptr;
    }
    if (!queue.unscheduledEntries.isEmpty()) {
        rows->addWidget(
            padded(new UnscheduledGroupRow(
                       {queue.unscheduledEntries, m_model.callbacks().onEntryTap}, m_rows),
                   16, 12, 16, 0, m_rows));
    }
    if (queue.editDayRow)
        rows->addWidget(new EditDayRow(m_model.callbacks().onEditDay, m_rows));
    m_layout->insertWidget(0, m_rows);
    if (m_dayComplete) {
        // Below the last slot row, above the unscheduled entries.
        rows->insertWidget(int(queue.rows.size()), padded(m_dayComplete, 16, 12, 16, 0, m_rows));
        m_dayComplete->show();
    }
    const auto& toast = m_model.toast();
    m_toast->parentWidget()->setVisible(toast.has_value());
    if (toast)
        m_toast->setFields({toast->text, m_model.undoing(), [this] { m_model.undoToast(); }});
}
