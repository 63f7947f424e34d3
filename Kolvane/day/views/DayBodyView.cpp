/*
 * Builds the day screen around the chat and keeps it in step with DayScreenModel. A model change
 * queues one apply(), which takes a single Fields snapshot and passes it to the column, the input
 * bar and the reply banner. Clicks mostly travel the other way, into model methods, while some
 * sheet requests go straight to the host. The column is compared with what it was last built for,
 * so a reload of the same day can keep its cards. The amount and catch-up sheets open and close on
 * model signals of their own, and their end is reported back to the model.
 */
#include "day/views/DayBodyView.h"

#include "day/ChatHeaderModel.h"
#include "day/DayTypeChipModel.h"
#include "day/views/AmountEditSheet.h"
#include "day/views/BlankDayChecklistCard.h"
#include "day/views/CardTransition.h"
#include "day/views/CatchUpBannerView.h"
#include "day/views/CatchUpSheet.h"
#include "day/views/ChatHeader.h"
#include "day/views/DayPainting.h"
#include "day/views/DayStructureSetupCard.h"
#include "day/views/MealDeviationSheet.h"
#include "day/views/MorningForkCard.h"
#include "day/views/PastDayHistoryView.h"
#include "day/views/RepeatTomorrowCard.h"
#include "day/views/SlotQueueView.h"
#include "day/views/TargetSuggestionCard.h"
#include "ui/Appearance.h"
#include "ui/PulseFont.h"
#include "ui/SheetOverlay.h"
#include "ui/TemplateImage.h"
#include "ui/TransientBanner.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

namespace {

// The column: at most 640 px wide, centred in the scroll area.
class DayColumn : public QWidget {
public:
    explicit DayColumn(QWidget* parent)
        : QWidget(parent) {}
};

// The name serves as both object name and accessible name; the plan button replaces the second one
// afterwards.
QPushButton* iconButton(const QString& icon, const QString& name, QWidget* parent) {
    auto* button = new QPushButton(parent);
    button->setObjectName(name);
    button->setAccessibleName(name);
    button->setFixedSize(38, 38);
    button->setCursor(Qt::PointingHandCursor);
    // The icon is rendered to pixels in the current ink colour, so a scheme change has to render
    // it again, not just repaint it. The same closure therefore does the first styling and every
    // later one.
    const auto restyle = [button, icon] {
        const QImage image = TemplateImage::render(DayPainting::iconPath(icon), QSizeF(17, 17),
                                                   PulsePalette::color(PulseColor::PulseInkSoft),
                                                   button->devicePixelRatioF());
        button->setIcon(QPixmap::fromImage(image));
        DayPainting::styleButton(button, PulseColor::PulseInkSoft, PulseColor::PulseGlassTint,
                                 PulseColor::PulseGlassBorder, 19);
    };
    restyle();
    Appearance::current().followColorScheme(button, restyle);
    button->setIconSize(QSize(17, 17));
    return button;
}

// The input bar's rounded glass background.
class InputBar : public QWidget {
public:
    explicit InputBar(QWidget* parent)
        : QWidget(parent) {
        Appearance::current().followColorScheme(this);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // These insets equal the layout margins set in makeInputBar() (14, 8, 14, 12), which keeps
        // the prompt and the buttons inside the painted glass. Change both together.
        DayPainting::card(painter, QRectF(rect()).adjusted(14, 8, -14, -12), 26,
                          PulseColor::PulseGlassTint, PulseColor::PulseGlassBorder);
    }
};

} // namespace

DayBodyView::DayBodyView(DayScreenHost* host, DayStateStore* dayState,
                         CoachMarkTipTarget coachMarks, bool inSplitLayout, DayScreens screens,
                         QWidget* parent)
    : QWidget(parent)
    , m_screens(screens)
    , m_dayState(dayState)
    , m_coachMarks(std::move(coachMarks))
    , m_inSplitLayout(inSplitLayout) {
    setObjectName(QStringLiteral("DayBodyView"));
    // This must come before any model is made: the models are created through m_screens and would
    // otherwise get it without a scheduler.
    if (!m_screens.hasScheduler()) {
        m_ownScheduler = std::make_unique<TimerScheduler>();
        m_screens = m_screens.withScheduler(m_ownScheduler.get());
    }
    m_host = host;
    // The model leaves its unique_ptr and becomes a child of the view, but the destructor still
    // deletes it by hand because it has to go earlier than children normally do.
    m_model = m_screens.dayScreen(m_host, dayState).release();
    m_model->setParent(this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_header = new ChatHeader(m_screens.chatHeader(host, dayState),
                              m_screens.dayTypeChips(dayState, host->viewedDate()), this);
    connect(m_header, &ChatHeader::sheetRequested, this,
            [this](DayScreenHost::Sheet sheet) { m_host->openSheet(sheet); });
    layout->addWidget(m_header);
    // Starts hidden with a count of zero; apply() sets the real count and decides whether it
    // shows.
    auto* banner = new CatchUpBannerView({0}, this);
    connect(banner, &CatchUpBannerView::tapped, this, [this] { m_model->openCatchUp(); });
    m_catchUpBanner = banner;
    m_catchUpBanner->hide();
    layout->addWidget(m_catchUpBanner);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("DayColumnScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Made without a parent because setWidget() below hands it to the scroll area.
    auto* viewport = new QWidget;
    viewport->setAutoFillBackground(false);
    auto* centre = new QHBoxLayout(viewport);
    centre->setContentsMargins(0, 0, 0, 0);
    m_column = new DayColumn(viewport);
    m_column->setObjectName(QStringLiteral("DayColumn"));
    m_column->setMaximumWidth(maxColumnWidth);
    centre->addWidget(m_column);
    m_columnLayout = new QVBoxLayout(m_column);
    m_columnLayout->setContentsMargins(0, 14, 0, 14);
    m_columnLayout->setSpacing(12);
    // The stretch stays the last item and takes the spare height, which holds the cards at the
    // top. rebuildColumn() relies on it when it inserts at count() - 1.
    m_columnLayout->addStretch(1);
    m_scroll->setWidget(viewport);
    // The column shows the screen's own background; the scroll area would
    // otherwise fill its widget with the window colour.
    viewport->setAutoFillBackground(false);
    m_scroll->viewport()->setAutoFillBackground(false);
    layout->addWidget(m_scroll, 1);

    // Beside the chat the bar is not built at all until the window narrows.
    if (!inSplitLayout)
        addInputBar();

    // The reply banner is in no layout. It floats over the other children, and placeBanner() gives
    // it its geometry.
    m_banner = new TransientBanner(
        {QString(), QStringLiteral("bubble.left.fill"), PulseColor::PulseBlue}, this);
    m_banner->setObjectName(QStringLiteral("ReplyBanner"));
    m_banner->setCursor(Qt::PointingHandCursor);
    // Clicks on the banner are picked up in eventFilter().
    m_banner->installEventFilter(this);
    m_banner->hide();

    // Only the general change signal is deferred and merged; the two sheet signals are handled as
    // soon as they arrive.
    connect(m_model, &DayScreenModel::changed, this, &DayBodyView::scheduleApply);
    connect(m_model, &DayScreenModel::amountEditChanged, this, &DayBodyView::amountEditChanged);
    connect(m_model, &DayScreenModel::catchUpOpenChanged, this, &DayBodyView::catchUpChanged);
    Appearance::current().followColorScheme(this);
    // The first apply runs directly, so the screen is filled when the constructor returns. It
    // needs all the widgets above, the banner included.
    apply();
}

// Child widgets are normally deleted by the QWidget base destructor, which runs after the members
// are gone, m_ownScheduler among them. That is why the deletions here are explicit, and why the
// model goes last, after the cards and sheets that call it.
DayBodyView::~DayBodyView() {
    // The cards, the model and the amount sheet hold tickets of the
    // scheduler, which may be this view's own: they go before it does. The
    // sheet lies in the shell's sheet layer, which outlives this view.
    delete m_column;
    m_column = nullptr;
    if (m_amountSheet) {
        // Deleting the dialog emits destroyed(), which is connected to closeAmountEdit(). Cutting
        // the connection first keeps the teardown from calling back into the model.
        m_amountSheet->disconnect(this);
        delete m_amountSheet.data();
    }
    // Both sheet pointers are QPointers, so a sheet that was already deleted elsewhere reads as
    // null and the delete does nothing.
    delete m_catchUpSheet;
    delete m_model;
    m_model = nullptr;
}

// Null when there is no main card and also when the card is of another kind; rebuildColumn() uses
// that as its test.
SlotQueueView* DayBodyView::slotQueue() const {
    return qobject_cast<SlotQueueView*>(m_mainCard);
}

// Besides returning the bar, this sets m_prompt, m_plan and m_unreadDot. applyInputBar() takes a
// null m_prompt to mean that no bar has been built. The texts and visibility that depend on the
// day are left to that method.
QWidget* DayBodyView::makeInputBar() {
    auto* bar = new InputBar(this);
    bar->setObjectName(QStringLiteral("DayInputBar"));
    // The glass is painted 14 px in from each side, so 640 + 28 = 668 px of widget gives at most
    // 640 px of glass, the same as the column's limit.
    bar->setMaximumWidth(maxColumnWidth + 28);
    auto* layout = new QVBoxLayout(bar);
    layout->setContentsMargins(14, 8, 14, 12);
    layout->setSpacing(0);
    m_prompt = new QPushButton(bar);
    m_prompt->setObjectName(QStringLiteral("PromptButton"));
    m_prompt->setFlat(true);
    m_prompt->setMinimumHeight(36);
    m_prompt->setCursor(Qt::IBeamCursor);
    m_prompt->setFont(PulseFont::makeSystem(15, QFont::Normal));
    m_prompt->setAccessibleName(tr("Open chat"));
    m_prompt->setAccessibleDescription(tr("Opens the conversation to type or send a message."));
    // The style sheet is filled with the colours of the moment, so it is built again whenever the
    // scheme changes.
    const auto restylePrompt = [this] {
        DayPainting::styleButton(m_prompt, PulseColor::PulseInkMute, ThemedColor::clear(),
                                 ThemedColor::clear(), 0,
                                 QStringLiteral("text-align: left; padding: 8px 12px 0 12px;"));
    };
    restylePrompt();
    Appearance::current().followColorScheme(m_prompt, restylePrompt);
    connect(m_prompt, &QPushButton::clicked, this, [this] { m_model->openChatFromBar(); });
    layout->addWidget(m_prompt);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(8, 0, 8, 8);
    row->setSpacing(8);
    m_plan =
        iconButton(QStringLiteral("wand.and.stars"), QStringLiteral("PlanComposerButton"), bar);
    m_plan->setAccessibleName(tr("Plan my meals"));
    m_plan->setAccessibleDescription(tr("Puts a planning request in the message box."));
    connect(m_plan, &QPushButton::clicked, this, [this] { m_model->planFromBar(); });
    // The dot is a child of the plan button, so it can be seen only while that button is shown.
    m_unreadDot = new QWidget(m_plan);
    m_unreadDot->setObjectName(QStringLiteral("UnreadDot"));
    // Works out to x = 32, y = 0: the top right corner of the 38 px button.
    m_unreadDot->setGeometry(38 - 7 + 1, -1 + 1, 7, 7);
    const auto restyleDot = [this] {
        m_unreadDot->setStyleSheet(QStringLiteral("background: %1; border-radius: 3px;")
                                       .arg(PulsePalette::color(PulseColor::PulseBlue).name()));
    };
    restyleDot();
    Appearance::current().followColorScheme(m_unreadDot, restyleDot);
    auto* image = iconButton(QStringLiteral("photo.on.rectangle"), tr("Attach image"), bar);
    connect(image, &QPushButton::clicked, this, [this] { m_model->attachImage(); });
    auto* estimate = iconButton(QStringLiteral("fork.knife"), tr("Add a food estimate"), bar);
    connect(estimate, &QPushButton::clicked, this, [this] { m_model->addEstimate(); });
    auto* voice = iconButton(QStringLiteral("mic.fill"), tr("Start voice recording"), bar);
    connect(voice, &QPushButton::clicked, this, [this] { m_model->startVoice(); });
    row->addWidget(m_plan);
    row->addWidget(image);
    row->addWidget(estimate);
    row->addStretch(1);
    row->addWidget(voice);
    layout->addLayout(row);
    return bar;
}

// Appends to the view's own layout, so the constructor must have installed that layout and added
// the scroll area before calling this.
void DayBodyView::addInputBar() {
    m_bar = makeInputBar();
    // Last in the screen's column, under the day's cards.
    static_cast<QVBoxLayout*>(layout())->addWidget(m_bar);
}

// The bar is built at most once, the first time it is needed. After that, switching layouts only
// shows or hides it, so its widgets and their connections stay.
void DayBodyView::setInSplitLayout(bool inSplitLayout) {
    m_inSplitLayout = inSplitLayout;
    if (!inSplitLayout && !m_bar) {
        addInputBar();
        // A new bar has no prompt text yet and would stay blank until the next model change, so it
        // is filled here.
        applyInputBar(m_model->fields());
    }
    if (m_bar)
        m_bar->setVisible(!inSplitLayout);
}

// Merges a burst of changes: three signals in one turn of the event loop lead to one apply(),
// which reads the model after all three.
void DayBodyView::scheduleApply() {
    if (m_applyQueued)
        return;
    m_applyQueued = true;
    // With the view as context object, the timer call is dropped if the view is destroyed first.
    QTimer::singleShot(0, this, [this] { apply(); });
}

// A timer that was already queued is not cancelled; it still fires and applies the model once
// more.
void DayBodyView::applyNow() {
    apply();
}

void DayBodyView::apply() {
    // Cleared before the work starts, so a change raised while applying queues another pass
    // instead of being lost.
    m_applyQueued = false;
    const DayScreenModel::Fields fields = m_model->fields();
    static_cast<CatchUpBannerView*>(m_catchUpBanner)->setFields({fields.catchUpCount});
    m_catchUpBanner->setVisible(fields.catchUpBanner);
    rebuildColumn(fields);
    applyInputBar(fields);
    // The date decides whether the banner shows; the text alone does not.
    if (fields.bannerDate) {
        m_banner->setFields(
            {fields.bannerText, QStringLiteral("bubble.left.fill"), PulseColor::PulseBlue});
        m_banner->setAccessibleName(fields.bannerText + tr(". Click to switch."));
        m_banner->show();
        // An input bar added later is a newer sibling and would lie above the banner, so the
        // banner is raised each time. It is placed after its text is set because its size depends
        // on the text.
        m_banner->raise();
        placeBanner();
    } else {
        m_banner->hide();
    }
}

void DayBodyView::applyInputBar(const DayScreenModel::Fields& fields) {
    // Beside the chat there may be no bar yet; setInSplitLayout() fills it in when it builds one.
    if (!m_prompt)
        return;
    m_prompt->setText(fields.promptHint);
    m_plan->setVisible(fields.planPrompt.has_value());
    m_unreadDot->setVisible(fields.unread);
    m_plan->setAccessibleDescription(fields.unread ? tr("New reply waiting") : QString());
}

// Creates the card for the kind the model picked, as a child of the column, and wires its actions.
// It neither stores the card nor puts it in the layout; rebuildColumn() does both. Null means the
// column has no main card.
QWidget* DayBodyView::makeMainCard(const DayScreenModel::Fields& fields) {
    const QString date = m_host->viewedDate();
    const std::optional<DayState>& state = m_model->state();
    switch (fields.mainCard) {
    case DayScreenModel::MainCard::none:
        return nullptr;
    case DayScreenModel::MainCard::slotQueue: {
        SlotQueueModel::Callbacks callbacks;
        callbacks.onRefresh = [this] { m_model->refresh(); };
        callbacks.onStartCheckup = [this](const DaySlotInstance& slot) {
            m_model->startCheckup(slot);
        };
        callbacks.onEditDay = [this] { m_model->editDay(); };
        callbacks.onPlanTomorrow = [this] { m_model->planTomorrow(); };
        callbacks.onEntryTap = [this](const AmountEditContext& context) {
            m_model->entryTapped(context);
        };
        callbacks.onLogMeal = [this](const DaySlotInstance& slot) { m_model->logMeal(slot); };
        callbacks.onComposerSeed = [this](const QString& text) { m_model->composerSeed(text); };
        std::unique_ptr<SlotQueueModel> queue = m_screens.slotQueue(m_dayState, date, callbacks);
        // The queue gets its first slots before the view exists; later reloads go through
        // SlotQueueView::setSlots() in rebuildColumn().
        queue->setSlots(fields.slotList);
        return new SlotQueueView(std::move(queue), m_coachMarks, m_column);
    }
    case DayScreenModel::MainCard::pastHistory:
        // Dereferences the state, so the model may pick this kind only when a day state is
        // present.
        return new PastDayHistoryView(*state, date, m_column);
    case DayScreenModel::MainCard::daySetup: {
        auto* card = new DayStructureSetupCard(m_column);
        connect(card, &DayStructureSetupCard::setUpRequested, this,
                [this] { m_host->openSheet(DayScreenHost::Sheet::daySetup); });
        // The date is captured by value: dismissing applies to the day the card was made for, even
        // if the host views another day by then.
        connect(card, &DayStructureSetupCard::dismissed, this,
                [this, date] { m_model->dismissSetup(date); });
        return card;
    }
    case DayScreenModel::MainCard::morningFork: {
        auto* card = new MorningForkCard(m_screens.morningFork(m_dayState, date), m_column);
        connect(card, &MorningForkCard::planMyDayRequested, m_model, &DayScreenModel::planMyDay);
        connect(card, &MorningForkCard::dismissed, m_model, &DayScreenModel::dismissFork);
        return card;
    }
    case DayScreenModel::MainCard::checklist: {
        const RelativeDay relation = fields.relation;
        auto* card = new BlankDayChecklistCard(fields.gaps, fields.isFutureDay, m_column);
        connect(card, &BlankDayChecklistCard::gapTapped, this,
                [this, relation](DayGap gap) { m_model->gapTapped(gap, relation); });
        return card;
    }
    }
    // A kind without a case above ends here and is treated as no card.
    return nullptr;
}

// Compares the new fields with m_built and replaces only the parts that differ. The layout order
// is target suggestion, main card, repeat card, stretch.
void DayBodyView::rebuildColumn(const DayScreenModel::Fields& fields) {
    const QString date = m_host->viewedDate();
    // Filled by position, so the order must match the members of Built.
    Built built{
        date,         fields.mainCard, fields.gaps, fields.targetSuggestion, fields.repeatCard,
        fields.ready, m_model->state()};
    // False on the first run, which also guards the m_built accesses in the keep tests below. A
    // day that goes from loading to ready counts as changed, even with the same date.
    const bool sameDay = m_built && m_built->date == date && m_built->ready == built.ready;
    // Wraps a card in a box with 14 px side margins. The layout holds the box, not the card, so
    // removing a card means removing its parent widget.
    const auto padded = [this](QWidget* child) {
        child->setContentsMargins(0, 0, 0, 0);
        auto* box = new QWidget(m_column);
        auto* layout = new QHBoxLayout(box);
        layout->setContentsMargins(14, 0, 14, 0);
        layout->addWidget(child);
        return box;
    };

    // Target suggestion.
    const bool suggestionChanged =
        !m_built || m_built->targetSuggestion != built.targetSuggestion ||
        (built.targetSuggestion &&
         m_built->state->pendingTargetSuggestion != built.state->pendingTargetSuggestion);
    // The date plays no part here: a suggestion that is equal on both days keeps its card. The
    // states are compared only when both builds had a suggestion, so each must then hold a state.
    if (suggestionChanged) {
        delete m_targetSuggestion;
        m_targetSuggestion = nullptr;
        if (built.targetSuggestion) {
            // Unlike m_mainCard and m_repeat, this member holds the padded box itself, so deleting
            // it removes the card as well.
            m_targetSuggestion = padded(new TargetSuggestionCard(
                m_model->targetSuggestionModel(*built.state->pendingTargetSuggestion)));
            m_columnLayout->insertWidget(0, m_targetSuggestion);
        }
    }

    // Main card: kept for a reload of the same day when the rule picks the
    // same kind; a slot queue then takes the new slots.
    const bool keepMain = sameDay && m_built->mainCard == built.mainCard &&
                          (built.mainCard == DayScreenModel::MainCard::slotQueue ||
                           (m_built->gaps == built.gaps && m_built->state == built.state));
    // The other kinds are built from the gaps and the state and are not updated here, so a
    // difference in either replaces them. A reload with a new state thus keeps a slot queue but
    // rebuilds a checklist.
    if (keepMain) {
        if (SlotQueueView* queue = slotQueue())
            queue->setSlots(fields.slotList);
    } else {
        // The set-up, morning and checklist cards come and go with the card
        // transition; the other main cards simply swap.
        const auto transitions = [](DayScreenModel::MainCard kind) {
            return kind == DayScreenModel::MainCard::daySetup ||
                   kind == DayScreenModel::MainCard::morningFork ||
                   kind == DayScreenModel::MainCard::checklist;
        };
        if (m_mainCard) {
            QWidget* box = m_mainCard->parentWidget();
            // Cleared first so that mainCard() and slotQueue() no longer return the outgoing card.
            m_mainCard = nullptr;
            // m_built still describes the old column here, so this asks about the card that
            // leaves, while the test further down asks about the one that enters.
            if (m_built && transitions(m_built->mainCard))
                CardTransition::leave(box);
            box->hide();
            // Deferred deletion keeps the card alive until control is back in the event loop, in
            // case one of its own callbacks led here. Until then the hidden box takes no room in
            // the layout.
            box->deleteLater();
        }
        if (QWidget* card = makeMainCard(fields)) {
            m_mainCard = card;
            QWidget* box = padded(card);
            // The suggestion, when there is one, holds index 0, so the main card goes to 1,
            // otherwise to 0.
            m_columnLayout->insertWidget(m_targetSuggestion ? 1 : 0, box);
            if (transitions(built.mainCard))
                CardTransition::enter(box);
        }
    }

    // Repeat tomorrow.
    const bool keepRepeat = sameDay && m_built->repeatCard == built.repeatCard;
    if (!keepRepeat) {
        if (m_repeat) {
            QWidget* box = m_repeat->parentWidget();
            m_repeat = nullptr;
            box->hide();
            box->deleteLater();
        }
        if (built.repeatCard) {
            // Made without a parent; the layout inside padded() gives it one.
            m_repeat = new RepeatTomorrowCard(m_screens.repeatTomorrow(m_dayState, date));
            connect(m_repeat, &RepeatTomorrowCard::planTomorrowRequested, m_model,
                    &DayScreenModel::planTomorrow);
            // count() - 1 is the place just before the closing stretch.
            m_columnLayout->insertWidget(m_columnLayout->count() - 1, padded(m_repeat));
        }
    }
    // Stored last, because all the comparisons above need the previous build.
    m_built = built;
}

// Brings the amount sheet in line with the model: no context closes it, a context opens it.
void DayBodyView::amountEditChanged() {
    const auto& context = m_model->amountEdit();
    if (!context) {
        if (m_amountSheet)
            m_amountSheet->close();
        return;
    }
    // A sheet that is already open stays as it is, even if the context has changed.
    if (m_amountSheet)
        return;
    auto* sheet = new AmountEditSheet(m_model->makeAmountEdit());
    connect(sheet, &AmountEditSheet::wrongFoodRequested, this, [this] { m_model->wrongFood(); });
    // A sheet of the window, sized to the sheet.
    QDialog* dialog =
        SheetOverlay::present(sheet, this, QStringLiteral("AmountEditDialog"), QSize(360, 260));
    dialog->setWindowTitle(context->foodName);
    connect(sheet, &AmountEditSheet::closeRequested, dialog, &QDialog::close);
    connect(dialog, &QDialog::finished, this, [this] { m_model->closeAmountEdit(); });
    // Covers a dialog that is deleted without finishing. One that finishes and is then deleted
    // reports twice, so closeAmountEdit() must bear a second call.
    connect(dialog, &QObject::destroyed, this, [this] { m_model->closeAmountEdit(); });
    m_amountSheet = dialog;
}

void DayBodyView::catchUpChanged() {
    if (!m_model->catchUpOpen()) {
        if (m_catchUpSheet)
            m_catchUpSheet->close();
        return;
    }
    if (m_catchUpSheet)
        return;
    // A sheet of the window: the panel is known only once it shows, and the
    // sheet's own end closes it.
    auto panel = std::make_shared<QPointer<QDialog>>();
    // The close callback is needed before the dialog exists, so it shares a pointer that is filled
    // after present(). Being a QPointer, it is null until then and again once the dialog is
    // deleted.
    auto* sheet = new CatchUpSheet(
        m_screens.catchUp(
            m_dayState, m_host->viewedDate(),
            [this](const QString& text) { m_model->addSomething(text); },
            [panel] {
                if (*panel)
                    (*panel)->close();
            }),
        {CheckupFormSheet::factory(m_screens, m_dayState),
         MealDeviationSheet::factory<MealDeviationRequest>(m_screens.mealDeviations()),
         m_screens.trainingTypeList()});
    QDialog* dialog =
        SheetOverlay::present(sheet, this, QStringLiteral("CatchUpDialog"), QSize(420, 640));
    *panel = dialog;
    connect(dialog, &QDialog::finished, this, [this] { m_model->closeCatchUp(); });
    m_catchUpSheet = dialog;
}

void DayBodyView::placeBanner() {
    const QSize hint = m_banner->sizeHint();
    // Leaves at least 16 px on each side. In a view 400 px wide, a hint of 500 gives a width of
    // 368 at x = 16, and a hint of 200 stays 200 at x = 100.
    const int width = qMin(hint.width(), this->width() - 32);
    m_banner->setGeometry((this->width() - width) / 2, 8, width, m_banner->heightForWidth(width));
}

void DayBodyView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (m_banner->isVisible())
        placeBanner();
}

bool DayBodyView::eventFilter(QObject* watched, QEvent* event) {
    // Acts on the release, whichever mouse button it was, and consumes the event, so the banner
    // itself never sees it.
    if (watched == m_banner && event->type() == QEvent::MouseButtonRelease) {
        m_model->tapBanner();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
