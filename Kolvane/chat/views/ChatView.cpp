#include "chat/views/ChatView.h"

#include "chat/ChatDayModel.h"
#include "chat/ChatImageFolder.h"
#include "chat/ChatStreamingStore.h"
#include "chat/views/ChatImagePicker.h"
#include "chat/views/ChatMessageList.h"
#include "chat/views/ChatMotion.h"
#include "chat/views/ChatNoticeStack.h"
#include "chat/views/ComposerExtrasView.h"
#include "chat/views/HighlightFlash.h"
#include "chat/views/ImageViewerSheet.h"
#include "chat/views/MessageBubble.h"
#include "chat/views/MessageImages.h"
#include "chat/views/MessageQueueStack.h"
#include "chat/views/MicPermissionDeniedBar.h"
#include "chat/views/PasteableComposerField.h"
#include "chat/views/RecordingComposerBar.h"
#include "chat/views/ReplyPill.h"
#include "chat/views/StreamErrorPill.h"
#include "day/views/AmountEditSheet.h"
#include "day/views/BlankDayChecklistCard.h"
#include "day/views/MorningForkCard.h"
#include "day/views/SlotQueueView.h"
#include "ui/Appearance.h"
#include "ui/PulseFont.h"
#include "ui/PulsePalette.h"
#include "ui/TransientBanner.h"

#include <QAudioDevice>
#include <QDialog>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QMediaDevices>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// A round control of the composer, its glyph drawn in the palette's colours:
// "send" and "stop" filled blue, the others on the glass surface.
class ComposerButton : public QToolButton {
public:
    ComposerButton(QString glyph, const QString& name, QWidget* parent)
        : QToolButton(parent)
        , m_glyph(std::move(glyph)) {
        setAccessibleName(name);
        setToolTip(name);
        setFixedSize(38, 38);
        setCursor(Qt::PointingHandCursor);
    }
    void setGlyph(const QString& glyph) {
        m_glyph = glyph;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool filled = m_glyph == u"send" || m_glyph == u"stop";
        const QRectF circle = QRectF(rect()).adjusted(1, 1, -1, -1);
        QColor ink = PulsePalette::color(PulseColor::PulseInkSoft);
        if (filled) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(PulsePalette::color(PulseColor::PulseBlue));
            ink = Qt::white;
        } else {
            painter.setPen(QPen(PulsePalette::color(PulseColor::PulseGlassBorder), 1));
            painter.setBrush(PulsePalette::color(PulseColor::PulseSurface2));
        }
        if (!isEnabled())
            ink.setAlphaF(0.4);
        painter.drawEllipse(circle);
        const QPointF c = circle.center();
        QPen pen(ink, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        if (m_glyph == u"send") {
            painter.drawLine(c + QPointF(0, 7), c + QPointF(0, -7));
            painter.drawPolyline(
                QPolygonF({c + QPointF(-6, -1), c + QPointF(0, -7), c + QPointF(6, -1)}));
        } else if (m_glyph == u"stop") {
            painter.setPen(Qt::NoPen);
            painter.setBrush(ink);
            painter.drawRoundedRect(QRectF(c - QPointF(5.5, 5.5), QSizeF(11, 11)), 2, 2);
        } else if (m_glyph == u"plus") {
            painter.drawLine(c + QPointF(-7, 0), c + QPointF(7, 0));
            painter.drawLine(c + QPointF(0, -7), c + QPointF(0, 7));
        } else if (m_glyph == u"xmark") {
            painter.drawLine(c + QPointF(-5, -5), c + QPointF(5, 5));
            painter.drawLine(c + QPointF(-5, 5), c + QPointF(5, -5));
        } else if (m_glyph == u"mic") {
            painter.drawRoundedRect(QRectF(c.x() - 3.5, c.y() - 9, 7, 12), 3.5, 3.5);
            painter.drawArc(QRectF(c.x() - 7, c.y() - 5, 14, 12), 200 * 16, 140 * 16);
            painter.drawLine(c + QPointF(0, 7), c + QPointF(0, 9.5));
        } else if (m_glyph == u"estimate") {
            painter.drawRoundedRect(QRectF(c.x() - 9, c.y() - 6, 18, 13), 3, 3);
            painter.drawEllipse(c + QPointF(0, 0.5), 3.8, 3.8);
        }
    }

private:
    QString m_glyph;
};

// A notice, pill or thumbnail may go while its own button is still handling
// the click that made it go: hidden now, deleted once that is over.
void retire(QWidget* widget) {
    if (!widget)
        return;
    widget->hide();
    widget->deleteLater();
}

ComposerButton* circleButton(const QString& glyph, const QString& name, QWidget* parent) {
    return new ComposerButton(glyph, name, parent);
}

void tint(QWidget* widget, PulseColor color) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, PulsePalette::color(color));
    palette.setColor(QPalette::ButtonText, PulsePalette::color(color));
    palette.setColor(QPalette::Text, PulsePalette::color(color));
    palette.setColor(QPalette::PlaceholderText, PulsePalette::color(PulseColor::PulseInkMute));
    palette.setColor(QPalette::Base, Qt::transparent);
    widget->setPalette(palette);
}

} // namespace

namespace {

// The error pills come in with a short spring-like slide from below and go
// with a fade while the stack closes up; the reply pill fades and grows.
const ChatMotion::Move errorPillIn{350, 0.95, 16,
                                   [] {
                                       QEasingCurve curve(QEasingCurve::OutBack);
                                       curve.setOvershoot(0.8);
                                       return curve;
                                   }(),
                                   true};
const ChatMotion::Move errorPillOut{180, 0.95, 0, QEasingCurve::OutCubic, true};
const ChatMotion::Move replyPillMove{180, 0.96, 0, QEasingCurve::OutCubic, true};

} // namespace

ChatView::ChatView(const Services& services, ChatScreenModel::Options options, int topContentInset,
                   QWidget* parent)
    : QWidget(parent) {
    ChatScreenModel::Services screen = services.screen;
    if (!screen.scheduler) {
        m_ownScheduler = std::make_unique<TimerScheduler>();
        screen.scheduler = m_ownScheduler.get();
    }
    if (!screen.voice) {
        auto voice = std::make_unique<StandInChatVoice>();
        // No permission to read on this platform: the microphone is refused
        // only when there is none.
        voice->micProbe = [] { return QMediaDevices::audioInputs().isEmpty(); };
        screen.voice = voice.get();
        m_ownVoice = std::move(voice);
    }
    m_picker = services.picker;
    if (!m_picker) {
        m_ownPicker = std::make_unique<FileDialogImagePicker>();
        m_picker = m_ownPicker.get();
    }
    m_model = new ChatScreenModel(screen, std::move(options), this);
    m_screenServices = screen;
    m_food = services.food;
    m_images = new MessageImages(screen.api, services.imageFolder, services.imageCache, this);
    m_imageCache = services.imageCache;

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_list = new ChatMessageList(
        m_model, m_images, services.imageFolder ? services.imageFolder->directory() : QString(),
        services.opener, this);
    m_list->setTopInset(topContentInset);
    column->addWidget(m_list, 1);

    auto* bottom = new QVBoxLayout();
    bottom->setContentsMargins(0, 12, 0, 0);
    bottom->setSpacing(0);
    column->addLayout(bottom);

    m_errors = new QWidget(this);
    m_errorRows = new QVBoxLayout(m_errors);
    m_errorRows->setContentsMargins(14, 0, 14, 0);
    m_errorRows->setSpacing(8);
    bottom->addWidget(m_errors);
    layoutErrors();
    m_queue = new MessageQueueStack(&m_model->chat(), this);
    bottom->addWidget(m_queue);
    m_replyPill = new ReplyPill(
        [this] {
            if (const auto& reply = m_model->chat().stagedReply())
                m_model->scrollToOriginal(reply->messageId, reply->partIndex);
        },
        [this] { m_model->clearStagedReply(); }, this);
    m_replyPill->hide();
    auto* replyRow = new QHBoxLayout();
    replyRow->setContentsMargins(14, 0, 14, 8);
    replyRow->addWidget(m_replyPill);
    bottom->addLayout(replyRow);
    bottom->addWidget(new ComposerExtrasView(m_model, screen, this));
    buildComposer(bottom);

    auto* notices = new ChatNoticeStack(this);
    connect(notices, &ChatNoticeStack::resized, this, &ChatView::placeNotices);
    m_notices = notices;

    connect(m_model, &ChatScreenModel::changed, this, &ChatView::refresh);
    connect(m_model, &ChatScreenModel::scrollRequested, this, [this](const QString& anchor) {
        m_list->scrollToAnchor(anchor, /*animated=*/true);
        QTimer::singleShot(ChatScreenModel::scrollRequestMs, m_model,
                           &ChatScreenModel::scrollRequestHandled);
    });
    // The field took focus: the end comes into view once the keyboard
    // focus has settled.
    connect(m_model, &ChatScreenModel::scrollToBottomRequested, this, [this] {
        m_list->scrollToBottom(true, 50);
        m_list->scrollToBottom(true, 300);
    });
    connect(&m_model->chat(), &ChatStreamingStore::currentDateChanged, this, &ChatView::dayChanged);
    connect(m_images, &MessageImages::loaded, m_list, &ChatMessageList::refreshVisibleRows);
    connect(new HighlightFlash(m_model), &HighlightFlash::changed, m_list, [this] {
        for (MessageBubble* bubble : m_list->findChildren<MessageBubble*>())
            bubble->applyHighlight();
    });
    auto recolor = [this] {
        tint(m_field, PulseColor::PulseInk);
        tint(m_realtimeLabel, PulseColor::PulseInkSoft);
        m_planButton->setStyleSheet(
            QStringLiteral("QToolButton{background:%1;border:1px solid %2;border-radius:19px;"
                           "padding:0 14px;color:%3;font-weight:800;}"
                           "QToolButton:focus{border:1px solid %2;outline:none;}"
                           "QToolButton:disabled{color:%4;}")
                .arg(PulsePalette::color(PulseColor::PulseSurface2).name(),
                     PulsePalette::color(PulseColor::PulseLine).name(),
                     PulsePalette::color(PulseColor::PulseBlue).name(),
                     PulsePalette::color(PulseColor::PulseInkMute).name()));
        m_queue->refresh();
        for (StreamErrorPill* pill : {m_hydrationPill.data(), m_streamPill.data()})
            if (pill)
                pill->setFields(pill->fields());
        m_attachmentsShown.clear();
        refresh();
        m_list->refreshVisibleRows();
    };
    Appearance::current().followColorScheme(this, recolor);
    dayChanged();
    recolor();
    refresh();
}

ChatView::~ChatView() = default;

void ChatView::buildComposer(QVBoxLayout* bottom) {
    m_micBar = new MicPermissionDeniedBar([this] { m_model->openMicSettings(); }, this);
    auto* micRow = new QHBoxLayout();
    micRow->setContentsMargins(14, 0, 14, 6);
    micRow->addWidget(m_micBar);
    bottom->addLayout(micRow);

    m_card = new QWidget(this);
    m_card->setObjectName(QStringLiteral("composerCard"));
    auto* cardRow = new QHBoxLayout();
    cardRow->setContentsMargins(14, 0, 14, 12);
    cardRow->addWidget(m_card);
    bottom->addLayout(cardRow);
    auto* card = new QVBoxLayout(m_card);
    card->setContentsMargins(0, 0, 0, 0);
    card->setSpacing(0);

    m_attachments = new QWidget(m_card);
    auto* strip = new QHBoxLayout(m_attachments);
    strip->setContentsMargins(12, 8, 12, 0);
    strip->setSpacing(8);
    card->addWidget(m_attachments);

    m_field = new PasteableComposerField(m_card);
    m_field->setFont(PulseFont::makeSystem(15, QFont::Normal));
    m_field->setAccessibleName(tr("Message"));
    m_field->setOnPasteImages([this](const QList<QImage>& images) {
        m_model->addImages(ChatScreenModel::ImageList::pasted, images);
    });
    m_field->installEventFilter(this);
    auto* fieldBox = new QVBoxLayout();
    fieldBox->setContentsMargins(12, 8, 12, 0);
    fieldBox->addWidget(m_field);
    card->addLayout(fieldBox);
    connect(m_field, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_syncingDraft)
            m_model->setDraft(m_field->toPlainText());
    });

    m_controls = new QWidget(m_card);
    auto* controls = new QHBoxLayout(m_controls);
    controls->setContentsMargins(8, 4, 8, 8);
    controls->setSpacing(8);
    m_planButton = new QToolButton(m_controls);
    m_planButton->setText(tr("Plan"));
    m_planButton->setAccessibleName(tr("Plan"));
    m_planButton->setFixedHeight(38);
    m_planButton->setCursor(Qt::PointingHandCursor);
    connect(m_planButton, &QToolButton::clicked, m_model, &ChatScreenModel::seedPlanPrompt);
    m_attachButton = circleButton(QStringLiteral("plus"), tr("Attach image"), m_controls);
    connect(m_attachButton, &QToolButton::clicked, m_model, &ChatScreenModel::openFileImporter);
    m_estimateButton =
        circleButton(QStringLiteral("estimate"), tr("Estimate food from photo"), m_controls);
    connect(m_estimateButton, &QToolButton::clicked, m_model, &ChatScreenModel::openEstimate);
    m_micButton = circleButton(QStringLiteral("mic"), tr("Voice input"), m_controls);
    connect(m_micButton, &QToolButton::clicked, m_model, &ChatScreenModel::startVoiceDictation);
    m_slotButton = circleButton(QStringLiteral("send"), tr("Send"), m_controls);
    connect(m_slotButton, &QToolButton::clicked, this, [this] {
        if (m_model->composerSlot() == ChatScreenModel::ComposerSlot::stop)
            m_model->stopAssistant();
        else
            m_model->sendDraft();
    });
    controls->addWidget(m_planButton);
    controls->addWidget(m_attachButton);
    controls->addWidget(m_estimateButton);
    controls->addStretch(1);
    controls->addWidget(m_micButton);
    controls->addWidget(m_slotButton);
    card->addWidget(m_controls);

    m_realtime = new QWidget(m_card);
    auto* realtime = new QHBoxLayout(m_realtime);
    realtime->setContentsMargins(14, 4, 8, 8);
    m_realtimeLabel = new QLabel(m_realtime);
    m_realtimeLabel->setFont(PulseFont::heavy14());
    realtime->addWidget(m_realtimeLabel, 1);
    auto* discard = circleButton(QStringLiteral("xmark"), tr("Discard recording"), m_realtime);
    connect(discard, &QToolButton::clicked, this, [this] { m_model->voice().cancelRealtime(); });
    auto* keep = circleButton(QStringLiteral("stop"), tr("Stop and keep"), m_realtime);
    connect(keep, &QToolButton::clicked, this, [this] { m_model->voice().stopRealtime(); });
    realtime->addWidget(discard);
    realtime->addWidget(keep);
    card->addWidget(m_realtime);

    RecordingComposerBar::Fields recording;
    m_recordingBar = new RecordingComposerBar(recording, m_card);
    card->addWidget(m_recordingBar);
}

void ChatView::dayChanged() {
    ChatDayModel* old = m_dayModel;
    m_dayModel =
        new ChatDayModel(&m_model->chat().transcript(), m_model->chat().currentDate(), this);
    m_list->setDayModel(m_dayModel);
    delete old;
    m_watched = {};
}

void ChatView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    m_model->appeared();
    placeNotices();
    // On first appearance the list settles at its end.
    m_list->scrollToBottom(false, 50);
    m_list->scrollToBottom(false, 250);
}

// Scrolling follows the conversation: each new message or part, a turn
// starting or ending, the reply about to begin, the field taking focus and a
// day's history arriving bring the end into view, some after short delays so
// that rows laid out meanwhile are included.
void ChatView::applyScrollRules() {
    ChatStreamingStore& chat = m_model->chat();
    const QList<UIMessage> messages = chat.currentMessages();
    Watched now;
    now.messageCount = int(messages.size());
    now.lastPartCount = messages.isEmpty() ? 0 : int(messages.last().parts.size());
    now.inFlight = chat.inFlight();
    now.awaitingReply = m_model->isAwaitingReply();
    now.hydrating = chat.isHydrating();
    const Watched before = std::exchange(m_watched, now);
    if (before.messageCount < 0)
        return; // the first look only records
    if (now.messageCount != before.messageCount || now.lastPartCount != before.lastPartCount ||
        now.inFlight != before.inFlight)
        m_list->scrollToBottom(true, 0);
    if (now.awaitingReply && !before.awaitingReply) {
        m_list->scrollToBottom(true, 50);
        m_list->scrollToBottom(true, 200);
    }
    if (!now.hydrating && before.hydrating) {
        for (const int delay : {50, 200, 500})
            m_list->scrollToBottom(false, delay);
    }
}

void ChatView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeNotices();
}

void ChatView::placeNotices() {
    m_notices->layout()->activate();
    const QSize hint = m_notices->layout()->sizeHint();
    const int w = std::max(0, std::min(width() - 28, std::max(hint.width(), 200)));
    m_notices->setGeometry((width() - w) / 2, 0, w, hint.height());
    m_notices->raise();
}

void ChatView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), PulsePalette::color(PulseColor::PulseBg));
    // The composer card: a rounded glass-like surface with an outline.
    const QRectF card = QRectF(m_card->geometry()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(PulsePalette::color(PulseColor::PulseGlassBorder), 1));
    painter.setBrush(PulsePalette::color(PulseColor::PulseSurface));
    painter.drawRoundedRect(card, 26, 26);
}

bool ChatView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window() && event->type() == QEvent::Resize && m_viewerDialog &&
        m_viewerDialog->parentWidget() == window()) {
        m_viewerDialog->setGeometry(window()->rect());
    } else if (watched == m_field) {
        if (event->type() == QEvent::FocusIn)
            m_model->setInputFocused(true);
        else if (event->type() == QEvent::FocusOut)
            m_model->setInputFocused(false);
    }
    return QWidget::eventFilter(watched, event);
}

void ChatView::refresh() {
    ChatStreamingStore& chat = m_model->chat();
    m_list->setLoading(chat.isHydrating());
    m_list->setTyping(m_model->isAwaitingReply());
    refreshDayCard();
    applyScrollRules();

    if (m_field->toPlainText() != m_model->draft()) {
        m_syncingDraft = true;
        m_field->setPlainText(m_model->draft());
        m_field->moveCursor(QTextCursor::End);
        m_syncingDraft = false;
    }
    m_field->setPlaceholderText(m_model->composerPlaceholder());
    if (m_model->inputFocused() != m_field->hasFocus()) {
        // Focus moves after the current event, as the field asks it to.
        const bool focus = m_model->inputFocused();
        QMetaObject::invokeMethod(
            m_field,
            [field = QPointer<PasteableComposerField>(m_field), focus] {
                if (!field)
                    return;
                if (focus)
                    field->setFocus();
                else
                    field->clearFocus();
            },
            Qt::QueuedConnection);
    }

    const bool listening = m_model->voice().realtimePhase() != ChatVoice::RealtimePhase::idle;
    m_controls->setVisible(!listening && !m_model->isVoiceBusy());
    m_realtime->setVisible(listening);
    m_realtimeLabel->setText(
        m_model->voice().realtimePhase() == ChatVoice::RealtimePhase::finalizing ? tr("Finishing")
                                                                                 : tr("Listening"));
    const bool voiceBusy = m_model->isVoiceBusy();
    m_field->setVisible(!voiceBusy);
    m_recordingBar->setVisible(voiceBusy);
    if (voiceBusy) {
        ChatVoice& voice = m_model->voice();
        RecordingComposerBar::Fields recording;
        recording.level = voice.level();
        recording.elapsedMs = voice.elapsedMs();
        recording.phase = voice.transcribePhase() == ChatVoice::TranscribePhase::transcribing
                              ? RecordingComposerBar::BarPhase::transcribing
                          : voice.recorderState() == ChatVoice::RecorderState::paused
                              ? RecordingComposerBar::BarPhase::paused
                              : RecordingComposerBar::BarPhase::recording;
        QPointer<ChatScreenModel> model = m_model;
        recording.onCancel = [model] {
            if (!model)
                return;
            if (model->voice().transcribePhase() == ChatVoice::TranscribePhase::transcribing)
                model->voice().clearTranscription();
            else
                model->voice().cancelRecording();
        };
        recording.onStop = [model] {
            if (model)
                model->voice().stopAndTranscribe();
        };
        m_recordingBar->setFields(recording);
    }
    const auto plan = m_model->planPrompt();
    m_planButton->setVisible(plan.has_value());
    m_planButton->setEnabled(!chat.inFlight());
    switch (m_model->composerSlot()) {
    case ChatScreenModel::ComposerSlot::send:
        m_slotButton->setVisible(true);
        static_cast<ComposerButton*>(m_slotButton)->setGlyph(QStringLiteral("send"));
        m_slotButton->setAccessibleName(tr("Send"));
        break;
    case ChatScreenModel::ComposerSlot::stop:
        m_slotButton->setVisible(true);
        static_cast<ComposerButton*>(m_slotButton)->setGlyph(QStringLiteral("stop"));
        m_slotButton->setAccessibleName(tr("Stop assistant"));
        m_slotButton->setAccessibleDescription(
            tr("Cancels the current response. Queued messages will not auto-send."));
        break;
    case ChatScreenModel::ComposerSlot::none:
        m_slotButton->setVisible(false);
        break;
    }
    m_micBar->setVisible(m_model->micPermissionBarShown());
    const auto& reply = chat.stagedReply();
    if (reply)
        m_replyPill->setReply(*reply);
    if (reply.has_value() != m_replyWanted) {
        // The composer stack eases the pill in and out as the staged reply
        // comes and goes.
        m_replyWanted = reply.has_value();
        if (m_replyWanted) {
            m_replyPill->show();
            ChatMotion::enter(m_replyPill, replyPillMove);
        } else {
            QPointer<ChatView> self = this;
            ChatMotion::leave(m_replyPill, replyPillMove, [self] {
                if (self && !self->m_replyWanted)
                    self->m_replyPill->hide();
            });
        }
    }
    refreshAttachments();
    refreshErrors();
    refreshNotices();
    presentSheets();
    m_list->refreshVisibleRows();
    update();
}

// The day card is made again only when its kind changes; the slot queue
// takes new slots in place.
void ChatView::refreshDayCard() {
    using Kind = ChatScreenModel::DayCard::Kind;
    const ChatScreenModel::DayCard card = m_model->dayCard();
    if (card.kind == m_dayCardKind) {
        auto* queue = qobject_cast<SlotQueueView*>(m_list->dayCard());
        if (queue && card.slotList != m_dayCardSlots)
            queue->setSlots(card.slotList);
        m_dayCardSlots = card.slotList;
        return;
    }
    m_dayCardKind = card.kind;
    m_dayCardSlots = card.slotList;
    DayStateStore* dayState = m_model->dayState();
    const QString date = m_model->chat().currentDate();
    QPointer<ChatScreenModel> model = m_model;
    QWidget* widget = nullptr;
    switch (card.kind) {
    case Kind::none:
        break;
    case Kind::slotQueue: {
        SlotQueueModel::Callbacks callbacks;
        callbacks.onRefresh = [dayState = QPointer<DayStateStore>(dayState), date] {
            if (dayState)
                dayState->load(date);
        };
        callbacks.onStartCheckup = [model](const DaySlotInstance& slot) {
            if (model)
                model->startCheckup(slot);
        };
        callbacks.onEditDay = [model] {
            if (model)
                model->editDay();
        };
        callbacks.onPlanTomorrow = [model] {
            if (model)
                model->planTomorrow();
        };
        callbacks.onEntryTap = [model](const AmountEditContext& context) {
            if (model)
                model->entryTapped(context);
        };
        widget = new SlotQueueView(card.slotList, dayState, date, callbacks, nullptr,
                                   {m_screenServices.api, m_screenServices.clock,
                                    m_screenServices.defaults, m_screenServices.scheduler, m_food,
                                    m_picker});
        break;
    }
    case Kind::morningFork:
        widget = new MorningForkCard({dayState, m_screenServices.api, m_screenServices.defaults,
                                      m_screenServices.clock, date,
                                      [model] {
                                          if (model)
                                              model->seedPlanPrompt();
                                      },
                                      [model] {
                                          if (model)
                                              model->dismissFork();
                                      }});
        break;
    case Kind::checklist:
        widget = new BlankDayChecklistCard(card.gaps, card.isFutureDay, [model](DayGap gap) {
            if (model)
                model->dayCardGapTapped(gap);
        });
        break;
    }
    // The slot queue grows in from a little less than the other cards.
    m_list->setDayCard(widget, card.kind == Kind::slotQueue ? 0.98 : 0.96);
}

void ChatView::refreshAttachments() {
    // Rebuilt only when the images change, not on every refresh of the screen
    // (a streamed answer refreshes it on each flush).
    QString key = m_model->isVoiceBusy() ? QStringLiteral("busy:") : QString();
    for (const auto list : {ChatScreenModel::ImageList::picked, ChatScreenModel::ImageList::camera,
                            ChatScreenModel::ImageList::pasted}) {
        key += QLatin1Char('|');
        for (const QImage& image : m_model->images(list))
            key += QString::number(image.cacheKey()) + QLatin1Char(',');
    }
    if (key == m_attachmentsShown)
        return;
    m_attachmentsShown = key;
    auto* strip = static_cast<QHBoxLayout*>(m_attachments->layout());
    while (QLayoutItem* item = strip->takeAt(0)) {
        retire(item->widget());
        delete item;
    }
    const QList<ChatScreenModel::ImageList> lists = {ChatScreenModel::ImageList::picked,
                                                     ChatScreenModel::ImageList::camera,
                                                     ChatScreenModel::ImageList::pasted};
    int count = 0;
    for (const auto list : lists) {
        const QList<QImage>& images = m_model->images(list);
        for (int i = 0; i < images.size(); ++i) {
            auto* thumb = new QLabel(m_attachments);
            thumb->setFixedSize(60, 60);
            thumb->setPixmap(QPixmap::fromImage(images[i].scaled(
                60, 60, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation)));
            thumb->setScaledContents(true);
            auto* remove = new QToolButton(thumb);
            remove->setText(QStringLiteral("✕"));
            remove->setAccessibleName(tr("Remove attachment"));
            remove->setGeometry(42, 0, 18, 18);
            connect(remove, &QToolButton::clicked, this,
                    [this, list, i] { m_model->removeImage(list, i); });
            strip->addWidget(thumb);
            ++count;
        }
    }
    strip->addStretch(1);
    m_attachments->setVisible(count > 0 && !m_model->isVoiceBusy());
}

void ChatView::refreshErrors() {
    ChatStreamingStore& chat = m_model->chat();
    const auto errorOf = [&](const QHash<QString, ChatStreamError>& errors) {
        const auto it = errors.constFind(chat.currentDate());
        return it == errors.constEnd() ? std::nullopt : std::optional<ChatStreamError>(*it);
    };
    showErrorPill(m_hydrationPill, errorOf(chat.hydrationErrorByDate()), true,
                  [this] { m_model->chat().retryHydration(); });
    showErrorPill(m_streamPill, errorOf(chat.streamErrorByDate()), false,
                  [this] { m_model->chat().resumeAfterError(); });
}

// A pill is kept while its day's error stays, updated in place, so the
// screen's frequent refreshes never replay its entrance.
void ChatView::showErrorPill(QPointer<StreamErrorPill>& pill,
                             const std::optional<ChatStreamError>& error, bool first,
                             std::function<void()> retry) {
    if (error && pill) {
        if (!(pill->fields().error == *error))
            pill->setFields({*error, std::move(retry)});
        return;
    }
    if (error) {
        pill = new StreamErrorPill({*error, std::move(retry)}, m_errors);
        if (first)
            m_errorRows->insertWidget(0, pill);
        else
            m_errorRows->addWidget(pill);
        layoutErrors();
        ChatMotion::enter(pill, errorPillIn);
        return;
    }
    if (!pill)
        return;
    QPointer<StreamErrorPill> gone = pill;
    pill = nullptr;
    QPointer<ChatView> self = this;
    ChatMotion::leave(gone, errorPillOut, [self, gone] {
        if (!self || !gone)
            return;
        self->m_errorRows->removeWidget(gone);
        retire(gone);
        self->layoutErrors();
    });
}

void ChatView::layoutErrors() {
    const bool any = m_errorRows->count() > 0;
    m_errors->setVisible(any);
    m_errorRows->setContentsMargins(14, 0, 14, any ? 8 : 0);
}

void ChatView::refreshNotices() {
    // Notices are kept by key, so that a refresh does not replay their entrance.
    QList<ChatNoticeStack::Notice> notices;
    auto banner = [&](const QString& text, const QString& icon, PulseColor tint,
                      std::function<void()> onTap) {
        notices.append(
            {icon + u'|' + text, [this, text, icon, tint, onTap](QWidget* parent) {
                 auto* view = new TransientBanner({text, icon, ThemedColor(tint)}, parent);
                 if (onTap) {
                     auto* button = new QPushButton(view);
                     button->setFlat(true);
                     button->setStyleSheet(QStringLiteral("background:transparent;border:none;"));
                     button->setCursor(Qt::PointingHandCursor);
                     button->setGeometry(0, 0, 2000, 200);
                     connect(button, &QPushButton::clicked, this, onTap);
                 }
                 return view;
             }});
    };
    if (m_model->isStandalone() && m_model->offDayCompletionVisibleDate())
        banner(m_model->replyReadyText(), QStringLiteral("bubble.left.fill"), PulseColor::PulseBlue,
               [this] { m_model->switchToOffDayCompletion(); });
    if (m_model->voiceErrorVisible())
        banner(tr("Couldn't start recording."), QStringLiteral("exclamationmark.triangle.fill"),
               PulseColor::PulseBad, {});
    if (m_model->transcribeRetryVisible())
        banner(tr("Couldn't transcribe — tap to retry."), QStringLiteral("arrow.clockwise"),
               PulseColor::PulseBad, [this] { m_model->retryTranscriptionFromNotice(); });
    if (m_model->transcribeEmptyVisible())
        banner(tr("Didn't catch that."), QStringLiteral("ear"), PulseColor::PulseInkSoft, {});
    if (m_model->sentAsBarcodeVisible()) {
        notices.append({QStringLiteral("barcode"), [this](QWidget* parent) {
                            auto* toast = new QWidget(parent);
                            toast->setObjectName(QStringLiteral("barcodeToast"));
                            toast->setAccessibleName(tr("Sent as barcode. Tap Undo to cancel."));
                            toast->setStyleSheet(
                                QStringLiteral("#barcodeToast{background:%1;border-radius:16px;}"
                                               "QLabel,QPushButton{color:white;}")
                                    .arg(PulsePalette::color(PulseColor::PulseBlueDeep).name()));
                            auto* row = new QHBoxLayout(toast);
                            row->setContentsMargins(12, 8, 12, 8);
                            auto* label = new QLabel(tr("Sent as barcode"), toast);
                            label->setFont(PulseFont::heavy14());
                            row->addWidget(label);
                            auto* undo = new QPushButton(tr("Undo"), toast);
                            undo->setFont(PulseFont::heavy14());
                            undo->setAccessibleName(tr("Undo"));
                            undo->setStyleSheet(
                                QStringLiteral("background:rgba(255,255,255,46);border-radius:10px;"
                                               "padding:2px 8px;color:white;"));
                            connect(undo, &QPushButton::clicked, m_model,
                                    &ChatScreenModel::undoBarcodeSend);
                            row->addWidget(undo);
                            return toast;
                        }});
    }
    static_cast<ChatNoticeStack*>(m_notices)->setNotices(notices);
    placeNotices();
}

void ChatView::importImages() {
    m_importerOpen = true;
    m_picker->pickImages(this, [self = QPointer<ChatView>(this)](const QStringList& files) {
        if (!self)
            return;
        self->m_importerOpen = false;
        QList<QImage> images;
        for (const QString& file : files) {
            QImage image(file);
            if (!image.isNull())
                images.append(image);
        }
        self->m_model->closeFileImporter();
        self->m_model->addImages(ChatScreenModel::ImageList::picked, images);
    });
}

void ChatView::presentSheets() {
    if (m_model->showFileImporter() && !m_importerOpen && !m_importerQueued) {
        // One importer at a time, opened after the event that asked for it;
        // every later refresh while it is open leaves it alone.
        m_importerQueued = true;
        QMetaObject::invokeMethod(
            this,
            [self = QPointer<ChatView>(this)] {
                if (!self)
                    return;
                self->m_importerQueued = false;
                if (self->m_model->showFileImporter() && !self->m_importerOpen)
                    self->importImages();
            },
            Qt::QueuedConnection);
    }
    if (m_model->cameraSheetVisible()) {
        // No camera here: say so and offer Cancel.
        auto* box = new QDialog(this);
        box->setWindowModality(Qt::WindowModal);
        box->setAttribute(Qt::WA_DeleteOnClose);
        auto* layout = new QVBoxLayout(box);
        layout->addWidget(new QLabel(tr("No camera is available."), box));
        auto* cancel = new QPushButton(tr("Cancel"), box);
        layout->addWidget(cancel);
        connect(cancel, &QPushButton::clicked, box, &QDialog::close);
        connect(box, &QDialog::finished, m_model, &ChatScreenModel::cameraCancelled);
        m_model->cameraCancelled();
        box->open();
    }
    if (m_model->amountEdit() && !m_amountDialog) {
        auto* dialog = new QDialog(this);
        dialog->setObjectName(QStringLiteral("AmountEditDialog"));
        dialog->setWindowModality(Qt::WindowModal);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        auto* layout = new QVBoxLayout(dialog);
        layout->setContentsMargins(0, 0, 0, 0);
        const AmountEditContext edited = *m_model->amountEdit();
        AmountEditSheet::Fields fields;
        fields.context = edited;
        fields.onSave = [this, edited](qint64 grams) { return m_model->saveAmount(edited, grams); };
        fields.onWrongFood = [this, edited] { m_model->wrongFood(edited); };
        fields.onRemove = [this, edited] { return m_model->removeEntry(edited); };
        fields.onClose = [dialog] { dialog->close(); };
        layout->addWidget(new AmountEditSheet(fields, dialog));
        connect(dialog, &QObject::destroyed, m_model, &ChatScreenModel::closeAmountEdit);
        m_amountDialog = dialog;
        dialog->open();
    } else if (!m_model->amountEdit() && m_amountDialog) {
        m_amountDialog->close();
    }
    if (m_model->viewerVisible() && !m_viewerDialog) {
        if (m_imageCache) {
            // A full-window page over the whole window, above everything.
            QWidget* top = window();
            ImageViewerSheet::Fields fields;
            fields.urls = m_model->viewerURLs();
            fields.selection = m_model->viewerIndex();
            QPointer<ChatScreenModel> model = m_model;
            fields.selectionChanged = [model](int index) {
                if (model)
                    model->setViewerIndex(index);
            };
            fields.dismiss = [model] {
                if (model)
                    model->closeViewer();
            };
            auto* sheet = new ImageViewerSheet(fields, m_imageCache, top);
            sheet->setObjectName(QStringLiteral("ImageViewer"));
            sheet->setAttribute(Qt::WA_DeleteOnClose);
            sheet->setGeometry(top->rect());
            top->installEventFilter(this); // the page follows the window's size
            sheet->show();
            sheet->raise();
            sheet->setFocus();
            m_viewerDialog = sheet;
        } else {
            auto* dialog = new QDialog(this);
            dialog->setObjectName(QStringLiteral("ImageViewer"));
            dialog->setWindowModality(Qt::WindowModal);
            dialog->setAttribute(Qt::WA_DeleteOnClose);
            auto* layout = new QVBoxLayout(dialog);
            auto* picture = new QLabel(dialog);
            picture->setAlignment(Qt::AlignCenter);
            const QString reference = m_model->viewerURLs().value(m_model->viewerIndex());
            if (const auto image = m_images->image(reference))
                picture->setPixmap(QPixmap::fromImage(*image).scaled(640, 640, Qt::KeepAspectRatio,
                                                                     Qt::SmoothTransformation));
            else
                picture->setText(tr("This image can't be shown."));
            layout->addWidget(picture);
            connect(dialog, &QObject::destroyed, m_model, &ChatScreenModel::closeViewer);
            m_viewerDialog = dialog;
            dialog->open();
        }
    } else if (!m_model->viewerVisible() && m_viewerDialog) {
        m_viewerDialog->close();
    }
}
