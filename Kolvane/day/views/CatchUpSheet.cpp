/*
 * Puts a fixed frame around the catch-up model: caption, scroll area, step and batch buttons and
 * an undo toast are made once, while apply() swaps a single content view in and out as the model
 * changes. Cards answer through callbacks into the model, and the model's changed signal brings
 * the next view. The checkup form takes another path: an active checkup id pushes it as a page on
 * the scaffold's navigation stack. Showing the sheet seeds the model, and the destructor tells it
 * that the sheet has closed.
 */
#include "day/views/CatchUpSheet.h"

#include "day/views/CatchUpCardButton.h"
#include "day/views/CatchUpCheckupCard.h"
#include "day/views/CatchUpTrainingCard.h"
#include "day/views/DayPainting.h"
#include "day/views/SlotUndoToast.h"
#include "health/views/TrainingTypeListSheet.h"
#include "ui/Appearance.h"
#include "ui/KeyboardPolicy.h"
#include "ui/ModalBarSlot.h"
#include "ui/ModalScaffold.h"
#include "ui/PulseFont.h"
#include "ui/PulseLabel.h"

#include <QAbstractButton>
#include <QDialog>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// A task that finishes at once, for the skip callback when the model has gone: the form still gets
// something it can await.
QCoro::Task<> nothingToDo() {
    co_return;
}

// A filled circle with a check: the answered line's and the end view's mark.
class CheckBadge : public QWidget {
public:
    CheckBadge(int side, QWidget* parent)
        : QWidget(parent) {
        setFixedSize(side, side);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(PulsePalette::color(PulseColor::PulseGood));
        painter.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
        // Mark and stroke scale with the circle. At side 34 the inset is 9.52, leaving a square of
        // 14.96 for the check, with a stroke of 34 / 12 = 2.83. Below side 24 the stroke stays at
        // 2.
        const qreal inset = width() * 0.28;
        DayPainting::checkmark(painter, QRectF(rect()).adjusted(inset, inset, -inset, -inset),
                               Qt::white, std::max(2.0, width() / 12.0));
    }
};

class SheetChevronButton : public QAbstractButton {
public:
    explicit SheetChevronButton(QWidget* parent)
        : QAbstractButton(parent) {
        setObjectName(QStringLiteral("CatchUpBack"));
        setFixedSize(44, 44);
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(CatchUpSheet::tr("Back"));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        DayPainting::chevron(
            painter, QRectF(rect()).center(), 10,
            PulsePalette::color(isEnabled() ? PulseColor::PulseInk : PulseColor::PulseInkQuiet),
            90);
    }
};

class SheetNextButton : public QAbstractButton {
public:
    explicit SheetNextButton(QWidget* parent)
        : QAbstractButton(parent) {
        setObjectName(QStringLiteral("CatchUpNext"));
        setText(CatchUpSheet::tr("Next"));
        setAccessibleName(text());
        setMinimumSize(44, 44);
        setCursor(Qt::PointingHandCursor);
    }
    // The text plus 8 pixels, but never narrower than 44: a 30 pixel text gives 44, a 50 pixel one
    // gives 58.
    QSize sizeHint() const override {
        return {std::max(44, QFontMetrics(PulseFont::regular14()).horizontalAdvance(text()) + 8),
                44};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setFont(PulseFont::regular14());
        painter.setPen(
            PulsePalette::color(isEnabled() ? PulseColor::PulseBlue : PulseColor::PulseInkQuiet));
        painter.drawText(rect(), Qt::AlignCenter, text());
    }
};

// The page pushed for the checkup form: a back item over the form.
class CheckupPage : public QWidget {
public:
    CheckupPage(QWidget* form, std::function<void()> onBack, QWidget* parent)
        : QWidget(parent) {
        setObjectName(QStringLiteral("CatchUpCheckupPage"));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        QWidget* back = ModalBarSlot::back(std::move(onBack)).makeItem(this);
        auto* bar = new QHBoxLayout;
        bar->setContentsMargins(8, 4, 8, 0);
        bar->addWidget(back);
        bar->addStretch(1);
        layout->addLayout(bar);
        // The form arrives without a parent; from here the page owns it, so deleting the page
        // deletes the form too.
        form->setParent(this);
        layout->addWidget(form, 1);
    }
};

} // namespace

CatchUpSheet::CatchUpSheet(std::unique_ptr<CatchUpSheetModel> sheetModel, Factories factories,
                           QWidget* parent)
    : QWidget(parent)
    , m_factories(std::move(factories))
    , m_model(sheetModel.release()) {
    // The sheet owns the model as a Qt child. Children are deleted after the destructor's body has
    // run, so the model is still there for the closed() call.
    m_model->setParent(this);
    setObjectName(QStringLiteral("CatchUpSheet"));
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    QFont captionFont = PulseFont::monoBold10();
    captionFont.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
    m_caption = PulseLabel::label({}, captionFont, PulseColor::PulseInkQuiet, body);
    m_caption->setObjectName(QStringLiteral("CatchUpCaption"));
    m_caption->setContentsMargins(16, 12, 16, 0);
    column->addWidget(m_caption);

    m_scroll = new QScrollArea(body);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_contentHost = new QWidget(m_scroll);
    m_contentHost->setAutoFillBackground(false);
    m_contentLayout = new QVBoxLayout(m_contentHost);
    m_contentLayout->setContentsMargins(0, 0, 0, 0);
    // Views are inserted at index 0, ahead of this stretch, which keeps a short one at the top of
    // the scroll area.
    m_contentLayout->addStretch(1);
    m_scroll->setWidget(m_contentHost);
    // The page background shows through (setWidget turned filling on).
    m_contentHost->setAutoFillBackground(false);
    column->addWidget(m_scroll, 1);

    m_controls = new QWidget(body);
    auto* controls = new QVBoxLayout(m_controls);
    controls->setContentsMargins(0, 0, 0, 12);
    controls->setSpacing(8);
    auto* stepRow = new QHBoxLayout;
    stepRow->setContentsMargins(16, 0, 16, 0);
    m_back = new SheetChevronButton(m_controls);
    m_next = new SheetNextButton(m_controls);
    stepRow->addWidget(m_back);
    stepRow->addStretch(1);
    stepRow->addWidget(m_next);
    controls->addLayout(stepRow);
    auto* batchRow = new QHBoxLayout;
    batchRow->setContentsMargins(16, 0, 16, 0);
    m_batch = new CatchUpCardButton(CatchUpCardButton::Look::primary, tr("All of it, as planned"),
                                    m_controls);
    m_batch->setObjectName(QStringLiteral("CatchUpBatch"));
    // Replaces the 52 that the primary look set in its constructor.
    m_batch->setFixedHeight(50);
    batchRow->addWidget(m_batch);
    controls->addLayout(batchRow);
    column->addWidget(m_controls);

    ModalScaffold::Config config;
    config.title = tr("Catch up");
    config.titleDisplayMode = TitleDisplayMode::inlineTitle;
    config.leading = ModalBarSlot::none();
    // Callbacks given to other widgets hold the model through a QPointer. The model is a child of
    // the sheet just as they are and may be destroyed before them, so each callback checks first.
    const QPointer<CatchUpSheetModel> model(m_model);
    config.trailing = ModalBarSlot::close([model] {
        if (model)
            model->dismiss();
    });
    config.detents = {PresentationDetent::large};
    config.dragIndicator = Visibility::visible;
    config.wrapsNavigationStack = true;
    m_scaffold = new ModalScaffold(config, body, nullptr, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scaffold);

    // The toast is a child of the sheet outside its layout, so that it can float over the
    // scaffold; placeToast() has to position it by hand.
    m_toast = new SlotUndoToast({}, this);
    m_toast->hide();
    connect(m_toast, &SlotUndoToast::undoRequested, m_model, &CatchUpSheetModel::undoToast);

    connect(m_back, &QAbstractButton::clicked, m_model, &CatchUpSheetModel::back);
    connect(m_next, &QAbstractButton::clicked, m_model, &CatchUpSheetModel::next);
    connect(m_batch, &QAbstractButton::clicked, this, [this] { m_model->answerAllAsPlanned(); });
    connect(m_model, &CatchUpSheetModel::changed, this, &CatchUpSheet::apply);
    connect(m_model, &CatchUpSheetModel::activeCheckupChanged, this, &CatchUpSheet::checkupChanged);
    Appearance::current().followColorScheme(this, [this] { apply(); });
    apply();
}

CatchUpSheet::~CatchUpSheet() {
    // However the sheet was closed, the day is loaded again.
    m_model->closed();
}

QString CatchUpSheet::captionText() const {
    return m_caption->text();
}

void CatchUpSheet::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Runs on each showing, so a sheet that is hidden and shown again calls seed() again.
    m_model->seed();
}

void CatchUpSheet::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeToast();
}

namespace {

// A new card eases in over a quarter second as the sheet moves between slots.
void easeIn(QWidget* card) {
    // No fade for a view built while its host is not visible, as in the constructor, or when
    // motion is reduced: the view then simply stands there at full opacity.
    if (!card->parentWidget() || !card->parentWidget()->isVisible() ||
        Appearance::current().reduceMotion())
        return;
    auto* fade = new QGraphicsOpacityEffect(card);
    fade->setOpacity(0);
    card->setGraphicsEffect(fade);
    auto* motion = new QVariantAnimation(card);
    motion->setStartValue(0.0);
    motion->setEndValue(1.0);
    motion->setDuration(250);
    motion->setEasingCurve(QEasingCurve::OutCubic);
    QObject::connect(motion, &QVariantAnimation::valueChanged, fade,
                     [fade](const QVariant& value) { fade->setOpacity(value.toReal()); });
    // The effect is taken off at the end so that the card paints directly again. The comparison
    // leaves alone an effect that someone else has set meanwhile. Effect and animation belong to
    // the card, so a card deleted halfway takes both with it.
    QObject::connect(motion, &QVariantAnimation::finished, card, [card, fade] {
        if (card->graphicsEffect() == fade)
            card->setGraphicsEffect(nullptr);
    });
    motion->start(QAbstractAnimation::DeleteWhenStopped);
}

} // namespace

void CatchUpSheet::placeToast() {
    // Leaves 16 pixels on each side and 14 below. In a sheet of 390 by 800, a toast 48 high gets x
    // 16, width 358 and y 738. The lower bound keeps the width from going negative in a sheet
    // narrower than 32.
    const int width = std::max(0, this->width() - 32);
    const int height = m_toast->sizeHint().height();
    m_toast->setGeometry(16, this->height() - 14 - height, width, height);
    m_toast->raise();
}

void CatchUpSheet::moveToast(bool in) {
    // Deleting a running animation does not emit finished, so the end handler of a cut-off exit
    // can't hide a toast that is now coming in. The old effect goes next, and placeToast() undoes
    // any half-way position.
    delete m_toastMotion;
    m_toast->setGraphicsEffect(nullptr);
    placeToast();
    if (!isVisible() || Appearance::current().reduceMotion()) {
        m_toast->setVisible(in);
        return;
    }
    // A quick, lightly damped spring: in from below the sheet's bottom edge.
    auto* fade = new QGraphicsOpacityEffect(m_toast);
    m_toast->setGraphicsEffect(fade);
    m_toast->show();
    // Read after placeToast(), so this is the resting place and not some point of the motion just
    // cut off.
    const int rest = m_toast->y();
    const int away = height();
    auto* motion = new QVariantAnimation(this);
    motion->setStartValue(in ? 0.0 : 1.0);
    motion->setEndValue(in ? 1.0 : 0.0);
    motion->setDuration(300);
    QEasingCurve spring(in ? QEasingCurve::OutBack : QEasingCurve::InCubic);
    spring.setOvershoot(0.6);
    motion->setEasingCurve(spring);
    const QPointer<SlotUndoToast> toast(m_toast);
    connect(motion, &QVariantAnimation::valueChanged, this,
            [toast, fade, rest, away](const QVariant& value) {
                if (!toast)
                    return;
                // With rest 738 and away 800, a value of 0 puts the toast at 800, 0.5 at 769 and 1
                // at 738. The entrance curve overshoots: 1.05 would give 735, slightly above rest.
                // Opacity has no room beyond 1, hence the clamp.
                const qreal shown = value.toReal();
                fade->setOpacity(std::clamp(shown, 0.0, 1.0));
                toast->move(toast->x(), qRound(rest + (away - rest) * (1 - shown)));
            });
    // The toast is placed once more at the end, because the sheet or the toast's text may have
    // changed during the 300 milliseconds.
    connect(motion, &QVariantAnimation::finished, this, [this, in] {
        m_toast->setGraphicsEffect(nullptr);
        m_toast->setVisible(in);
        placeToast();
    });
    m_toastMotion = motion;
    // Lets apply() tell an entrance from an exit while m_toastMotion is set.
    m_toastGoingIn = in;
    motion->start(QAbstractAnimation::DeleteWhenStopped);
}

void CatchUpSheet::apply() {
    m_caption->setText(m_model->progressCaption());
    const bool all = m_model->allAnswered();
    m_controls->setVisible(!all);
    m_back->setEnabled(m_model->canGoBack());
    m_next->setEnabled(m_model->canGoNext());
    // The batch button needs at least two unanswered meals; a single one is answered on its own
    // card.
    m_batch->setVisible(m_model->unansweredMealSlots().size() >= 2);
    m_batch->setEnabled(!m_model->batchInFlight());
    m_batch->setBusy(m_model->batchInFlight());
    rebuildContent();

    if (const auto& toast = m_model->toast()) {
        m_toast->setFields({toast->text, m_model->undoing()});
        // A hidden toast, or one on its way out, slides in. One already coming in is left to
        // finish, since a restart would make it jump. One at rest is only placed again, as new
        // text can change its height.
        if (m_toast->isHidden() || (m_toastMotion && !m_toastGoingIn))
            moveToast(true);
        else if (!m_toastMotion)
            placeToast();
    } else if (!m_toast->isHidden() && !(m_toastMotion && !m_toastGoingIn)) {
        // Reached for a toast at rest or still coming in; an exit already under way is not started
        // over.
        moveToast(false);
    }
}

void CatchUpSheet::rebuildContent() {
    const std::optional<DaySlotInstance> slot = m_model->currentSlot();
    // The key of what should be on screen: slot, answered or not, and the end view. Answering slot
    // "a" turns {a, false, false} into {a, true, false}, which differs and so swaps the card for
    // the answered view. With neither a slot nor the end state it stays empty and nothing is
    // shown.
    std::optional<Built> wanted;
    if (m_model->allAnswered())
        wanted = Built{QString(), false, true};
    else if (slot)
        wanted = Built{slot->slotId, m_model->answered().contains(slot->slotId), false};
    // An equal key keeps the widget, so a changed signal in the middle of a request doesn't throw
    // away the card that is waiting for it.
    if (wanted == m_built) {
        // The same card: only what the reloaded day changes reaches it.
        if (auto* meal = qobject_cast<CatchUpMealCard*>(m_content); meal && slot)
            meal->model().setEntries(m_model->entriesFor(*slot));
        return;
    }
    m_built = wanted;
    if (m_content) {
        // The old card may be the one whose callback got us here.
        m_contentLayout->removeWidget(m_content);
        // Hidden right away, because deleteLater() leaves the old view alive until control returns
        // to the event loop.
        m_content->hide();
        m_content->deleteLater();
        m_content = nullptr;
    }
    if (!wanted)
        return;
    // The end view is tested first because it needs no slot. The other two dereference `slot`,
    // which is set whenever `wanted` came from the second branch above.
    if (wanted->allAnswered)
        m_content = makeEndView();
    else if (wanted->answered)
        m_content = makeAnsweredView(*slot);
    else
        m_content = makeCard(*slot);
    m_contentLayout->insertWidget(0, m_content);
    easeIn(m_content);
    // An answered checkup is left out, so stepping back to one does not open its form again.
    if (slot && !wanted->answered && !wanted->allAnswered &&
        slot->slotType == DaySlotType::checkup) {
        // The form opens once the card is on screen, not in the middle of
        // building it.
        QTimer::singleShot(0, m_model, &CatchUpSheetModel::cardShown);
    }
}

QWidget* CatchUpSheet::makeCard(const DaySlotInstance& slot) {
    const QPointer<CatchUpSheetModel> model(m_model);
    const QString slotId = slot.slotId;
    // The slot id is copied into the callbacks, so an answer that arrives after the sheet has
    // moved on is still booked to the slot it was given for. onAnswered carries the text and the
    // undo, while onSettled only marks the slot.
    const auto onAnswered = [model, slotId](const QString& text, CatchUpCards::Undo undo) {
        if (model)
            model->recordAnswer(slotId, text, std::move(undo));
    };
    const auto onSettled = [model, slotId] {
        if (model)
            model->markAnswered(slotId);
    };
    switch (slot.slotType) {
    case DaySlotType::checkup: {
        auto* card = new CatchUpCheckupCard({slot}, m_contentHost);
        connect(card, &CatchUpCheckupCard::openRequested, m_model,
                [model = m_model, slotId] { model->openCheckup(slotId); });
        return card;
    }
    case DaySlotType::training:
        return new CatchUpTrainingCard(
            m_model->makeTrainingCard(
                {slot, m_model->trainingSuggestion(), m_model->date(), onAnswered, onSettled}),
            m_factories.trainingTypeList, m_contentHost);
    case DaySlotType::meal:
    // A slot of unknown type gets the meal card as well, instead of leaving the sheet without
    // content.
    case DaySlotType::unknown:
        break;
    }
    CatchUpMealCardModel::Inputs inputs{slot,
                                        m_model->entriesFor(slot),
                                        m_model->date(),
                                        onAnswered,
                                        onSettled,
                                        [model](const QString& text) {
                                            if (model)
                                                model->addSomething(text);
                                        }};
    return new CatchUpMealCard(m_model->makeMealCard(std::move(inputs)), m_factories.deviationSheet,
                               m_contentHost);
}

// Has nothing to press; the step buttons stay visible below as long as some slot is unanswered.
QWidget* CatchUpSheet::makeAnsweredView(const DaySlotInstance& slot) {
    auto* view = new QWidget(m_contentHost);
    view->setObjectName(QStringLiteral("CatchUpAnsweredView"));
    auto* layout = new QVBoxLayout(view);
    layout->setContentsMargins(16, 32, 16, 32);
    layout->setSpacing(12);
    layout->addWidget(new CheckBadge(34, view), 0, Qt::AlignHCenter);
    auto* text = PulseLabel::label(slot.name + QStringLiteral(" answered"), PulseFont::regular17(),
                                   PulseColor::PulseInkSoft, view);
    text->setAlignment(Qt::AlignCenter);
    layout->addWidget(text);
    return view;
}

QWidget* CatchUpSheet::makeEndView() {
    auto* view = new QWidget(m_contentHost);
    view->setObjectName(QStringLiteral("CatchUpEndView"));
    auto* layout = new QVBoxLayout(view);
    layout->setContentsMargins(16, 48, 16, 16);
    layout->setSpacing(12);
    layout->addWidget(new CheckBadge(44, view), 0, Qt::AlignHCenter);
    auto* title =
        PulseLabel::label(tr("Day settled"), PulseFont::bold22(), PulseColor::PulseInk, view);
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);
    auto* line = PulseLabel::label(tr("Every slot is answered."), PulseFont::regular14(),
                                   PulseColor::PulseInkSoft, view);
    line->setAlignment(Qt::AlignCenter);
    layout->addWidget(line);
    layout->addSpacing(12);
    // apply() hides the step and batch buttons in this state, so the way out is this button or the
    // bar's close item, and both call dismiss().
    auto* done = new CatchUpCardButton(CatchUpCardButton::Look::primary, tr("Done"), view);
    done->setObjectName(QStringLiteral("CatchUpDone"));
    layout->addWidget(done);
    const QPointer<CatchUpSheetModel> model(m_model);
    connect(done, &QAbstractButton::clicked, view, [model] {
        if (model)
            model->dismiss();
    });
    // Return anywhere in the sheet is "Done" now: the card that had the
    // focus has gone.
    KeyboardPolicy::setPrimaryAction(this, done);
    return view;
}

// Matches the pushed page to the model's active checkup id: no id takes the page down, an id
// without a page pushes one, and a page already up is left alone.
void CatchUpSheet::checkupChanged() {
    QStackedWidget* stack = m_scaffold->navigationStack();
    const std::optional<QString>& active = m_model->activeCheckupSlotId();
    if (!active) {
        if (m_checkupPage) {
            // The stack turns back to its first page before the form's page is removed.
            // removeWidget() neither deletes nor hides the page, so both are done by hand.
            stack->setCurrentIndex(0);
            QWidget* page = m_checkupPage;
            m_checkupPage = nullptr;
            stack->removeWidget(page);
            page->hide();
            page->deleteLater(); // it may be the page whose button got us here
        }
        return;
    }
    if (m_checkupPage)
        return;
    std::optional<DaySlotInstance> slot;
    for (const DaySlotInstance& candidate : m_model->slotList()) {
        if (candidate.slotId == *active) {
            slot = candidate;
            break;
        }
    }
    const QPointer<CatchUpSheetModel> model(m_model);
    const QString slotId = *active;
    QWidget* form = nullptr;
    if (slot) {
        CheckupFormSheet::Fields fields;
        fields.date = m_model->date();
        fields.slotKey = slot->checkupSlotKey;
        fields.slotName = slot->name;
        fields.onSaved = m_model->dayReloader();
        CheckupFormSheet::CatchUpConfig catchUp;
        // This lambda passes a task on and is not a coroutine itself. A coroutine lambda keeps its
        // captures in the lambda object, which could be gone by the time it resumes.
        catchUp.onSkip = [model, slotId]() -> QCoro::Task<> {
            if (!model)
                return nothingToDo();
            return model->skipCheckupSlot(slotId);
        };
        catchUp.onComplete = [model, slotId] {
            if (model)
                model->settleCheckup(slotId);
        };
        fields.catchUp = catchUp;
        form = m_factories.checkupForm ? m_factories.checkupForm(fields, nullptr)
                                       : new CheckupFormSheet(fields);
        // The factory may return any widget; only a real CheckupFormSheet has closeRequested, and
        // that dismisses the whole sheet, not just this page.
        if (auto* sheet = qobject_cast<CheckupFormSheet*>(form))
            connect(sheet, &CheckupFormSheet::closeRequested, m_model, &CatchUpSheetModel::dismiss);
    }
    // A factory that returns null ends up here too, and the page still has its back item.
    if (!form)
        form = new QWidget; // no slot has that id: an empty page
    auto* page = new CheckupPage(
        form,
        [model] {
            // Back only tells the model; the page comes down in the branch above, once the active
            // id is cleared.
            if (model)
                model->leaveCheckupForm();
        },
        stack);
    m_checkupPage = page;
    // The page must be in the stack before setCurrentWidget() can select it.
    stack->addWidget(page);
    stack->setCurrentWidget(page);
}
