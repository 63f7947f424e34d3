#include "chat/views/ChatView.h"

#include "chat/ChatStreamingStore.h"
#include "chat/MessageImages.h"
#include "chat/views/ChatImagePicker.h"
#include "chat/views/ChatMessageList.h"
#include "chat/views/ChatMotion.h"
#include "chat/views/ChatNoticeStack.h"
#include "chat/views/ComposerExtrasView.h"
#include "chat/views/HighlightFlash.h"
#include "chat/views/ImageViewerSheet.h"
#include "chat/views/MessageBubble.h"
#include "chat/views/MessageQueueStack.h"
#include "chat/views/MicPermissionDeniedBar.h"
#include "chat/views/PasteableComposerField.h"
#include "chat/views/RecordingComposerBar.h"
#include "chat/views/ReplyPill.h"
#include "chat/views/StreamErrorPill.h"
#include "day/DayScreens.h"
#include "day/views/AmountEditSheet.h"
#include "day/views/BlankDayChecklistCard.h"
#include "day/views/MorningForkCard.h"
#include "day/views/SlotQueueView.h"
#include "ui/Appearance.h"
#include "ui/CameraPicker.h"
#include "ui/PulseFont.h"
#include "ui/PulsePalette.h"
#include "ui/SheetOverlay.h"
#include "ui/TransientBanner.h"

#include <QDialog>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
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

ChatView::ChatView(std::unique_ptr<ChatScreenModel> model, ChatImagePicker* picker,
                   int topContentInset, QWidget* parent)
    : QWidget(parent) {
    m_picker = picker;
    if (!m_picker) {
        m_ownPicker = std::make_unique<FileDialogImagePicker>();
        m_picker = m_ownPicker.get();
    }
    m_model = model.release();
    m_model->setParent(this);
    m_images = &m_model->images();

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_list =
        new ChatMessageList(m_model, m_images, m_model->imageDirectory(), m_model->opener(), this);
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
    m_queue = new MessageQueueStack(m_model->queue(), this);
    bottom->addWidget(m_queue);
    m_replyPill = new ReplyPill(this);
    connect(m_replyPill, &ReplyPill::tapped, this, [this] {
        if (const auto& reply = m_model->stagedReply())
            m_model->bubbles().scrollToOriginal(reply->messageId, reply->partIndex);
    });
    connect(m_replyPill, &ReplyPill::cleared, this,
            [this] { m_model->composer().clearStagedReply(); });
    m_replyPill->hide();
    auto* replyRow = new QHBoxLayout();
    replyRow->setContentsMargins(14, 0, 14, 8);
    replyRow->addWidget(m_replyPill);
    bottom->addLayout(replyRow);
    bottom->addWidget(new ComposerExtrasView(*m_model, this));
    buildComposer(bottom);

    auto* notices = new ChatNoticeStack(this);
    connect(notices, &ChatNoticeStack::resized, this, &ChatView::placeNotices);
    m_notices = notices;

    // Each part of the screen follows its own model's signals: a streamed
    // delta reaches only the list's row (through the day model), nothing here.
    ChatComposerModel* composer = &m_model->composer();
    connect(composer, &ChatComposerModel::draftChanged, this, [this] {
        refreshDraft();
        refreshControls();
    });
    connect(composer, &ChatComposerModel::imagesChanged, this, [this] {
        refreshAttachments();
        refreshControls();
    });
    connect(composer, &ChatComposerModel::inputFocusChanged, this, &ChatView::refreshFocus);
    connect(composer, &ChatComposerModel::controlsChanged, this, &ChatView::refreshControls);
    connect(composer, &ChatComposerModel::sheetsChanged, this, &ChatView::presentSheets);
    // The field took focus: the end comes into view once the keyboard
    // focus has settled.
    connect(composer, &ChatComposerModel::scrollToBottomRequested, this, [this] {
        m_list->scrollToBottom(true, 50);
        m_list->scrollToBottom(true, 300);
    });
    connect(&m_model->dictation(), &ChatDictationModel::stateChanged, this, [this] {
        refreshVoice();
        refreshAttachments();
    });
    connect(&m_model->notices(), &ChatNoticesModel::noticesChanged, this,
            &ChatView::refreshNotices);
    ChatBubbleActions* bubbles = &m_model->bubbles();
    connect(bubbles, &ChatBubbleActions::bubbleInputsChanged, m_list,
            &ChatMessageList::refreshVisibleRows);
    connect(bubbles, &ChatBubbleActions::viewerChanged, this, &ChatView::presentSheets);
    connect(bubbles, &ChatBubbleActions::amountEditChanged, this, &ChatView::presentSheets);
    connect(bubbles, &ChatBubbleActions::scrollRequested, this, [this](const QString& anchor) {
        m_list->scrollToAnchor(anchor, /*animated=*/true);
        QTimer::singleShot(ChatBubbleActions::scrollRequestMs, &m_model->bubbles(),
                           &ChatBubbleActions::scrollRequestHandled);
    });
    connect(&m_model->dayCard(), &ChatDayCardModel::cardChanged, this, &ChatView::refreshDayCard);
    connect(m_model, &ChatScreenModel::dayModelChanged, this, &ChatView::dayChanged);
    connect(m_model, &ChatScreenModel::listStateChanged, this, &ChatView::refreshList);
    connect(m_model, &ChatScreenModel::errorsChanged, this, &ChatView::refreshErrors);
    connect(m_model, &ChatScreenModel::stagedReplyChanged, this, &ChatView::refreshReply);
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
    };
    Appearance::current().followColorScheme(this, recolor);
    dayChanged();
    recolor();
}

ChatView::~ChatView() = default;

void ChatView::buildComposer(QVBoxLayout* bottom) {
    ChatComposerModel* composer = &m_model->composer();
    m_micBar = new MicPermissionDeniedBar(this);
    connect(m_micBar, &MicPermissionDeniedBar::tapped, this,
            [this] { m_model->dictation().openMicSettings(); });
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
    connect(m_field, &PasteableComposerField::imagesPasted, this,
            [this](const QList<QImage>& images) {
                m_model->composer().addImages(ChatComposerModel::ImageList::pasted, images);
            });
    m_field->installEventFilter(this);
    auto* fieldBox = new QVBoxLayout();
    fieldBox->setContentsMargins(12, 8, 12, 0);
    fieldBox->addWidget(m_field);
    card->addLayout(fieldBox);
    connect(m_field, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_syncingDraft)
            m_model->composer().setDraft(m_field->toPlainText());
    });

    m_controls = new QWidget(m_card);
    auto* controls = new QHBoxLayout(m_controls);
    controls->setContentsMargins(8, 4, 8, 8);
    controls->setSpacing(8);
    m_planButton = new QToolButton(m_controls);
    m_planButton->setText(tr("Plan"));
    m_planButton->setAccessibleName(tr("Plan my meals"));
    m_planButton->setAccessibleDescription(tr("Puts a planning request in the message box."));
    m_planButton->setFixedHeight(38);
    m_planButton->setCursor(Qt::PointingHandCursor);
    connect(m_planButton, &QToolButton::clicked, composer, &ChatComposerModel::seedPlanPrompt);
    m_attachButton = circleButton(QStringLiteral("plus"), tr("Attach image"), m_controls);
    connect(m_attachButton, &QToolButton::clicked, composer, &ChatComposerModel::openFileImporter);
    m_estimateButton =
        circleButton(QStringLiteral("estimate"), tr("Add a food estimate (Beta)"), m_controls);
    connect(m_estimateButton, &QToolButton::clicked, composer, &ChatComposerModel::openEstimate);
    m_micButton = circleButton(QStringLiteral("mic"), tr("Start voice recording"), m_controls);
    connect(m_micButton, &QToolButton::clicked, &m_model->dictation(),
            &ChatDictationModel::startVoiceDictation);
    m_slotButton = circleButton(QStringLiteral("send"), tr("Send"), m_controls);
    connect(m_slotButton, &QToolButton::clicked, this, [this] {
        if (m_model->composer().slot() == ChatComposerModel::Slot::stop)
            m_model->composer().stopAssistant();
        else
            m_model->composer().sendDraft();
    });
    // Escape stops a streaming answer as the Stop control does; otherwise it
    // is left to whatever holds the chat (a sheet closes on it).
    m_stopShortcut = new QShortcut(QKeySequence(Qt::Key_Escape), this, nullptr, nullptr,
                                   Qt::WidgetWithChildrenShortcut);
    m_stopShortcut->setEnabled(false);
    connect(m_stopShortcut, &QShortcut::activated, this, [this] {
        if (m_model->composer().slot() == ChatComposerModel::Slot::stop)
            m_model->composer().stopAssistant();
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
    connect(m_recordingBar, &RecordingComposerBar::cancelRequested, this, [this] {
        if (m_model->voice().transcribePhase() == ChatVoice::TranscribePhase::transcribing)
            m_model->voice().clearTranscription();
        else
            m_model->voice().cancelRecording();
    });
    connect(m_recordingBar, &RecordingComposerBar::stopRequested, this,
            [this] { m_model->voice().stopAndTranscribe(); });
    card->addWidget(m_recordingBar);
}

void ChatView::dayChanged() {
    m_list->setDayModel(m_model->dayModel());
    m_watched = {};
    m_watched.messageCount = -1;
    refreshList();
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
    const ChatScreenModel::ListState& state = m_model->listState();
    Watched now;
    now.messageCount = state.messageCount;
    now.lastPartCount = state.lastPartCount;
    now.inFlight = state.inFlight;
    now.awaitingReply = state.awaitingReply;
    now.hydrating = state.hydrating;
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
        if (event->type() == QEvent::KeyPress) {
            // The desktop form of a field without a submit action: Return
            // sends through the Send control's own path and guard, and
            // Shift+Return starts a new line.
            const auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                if (key->modifiers() & Qt::ShiftModifier)
                    m_field->textCursor().insertText(QStringLiteral("\n"));
                else if (m_model->composer().slot() == ChatComposerModel::Slot::send &&
                         m_slotButton->isVisible() && m_slotButton->isEnabled())
                    m_model->composer().sendDraft();
                return true;
            }
        }
        if (event->type() == QEvent::FocusIn)
            m_model->composer().setInputFocused(true);
        else if (event->type() == QEvent::FocusOut)
            m_model->composer().setInputFocused(false);
    }
    return QWidget::eventFilter(watched, event);
}

// Everything at once: on construction and when the colours change.
void ChatView::refresh() {
    refreshList();
    refreshDayCard();
    refreshDraft();
    refreshFocus();
    refreshVoice();
    refreshControls();
    refreshReply();
    refreshAttachments();
    refreshErrors();
    refreshNotices();
    presentSheets();
    m_list->refreshVisibleRows();
    update();
}

void ChatView::refreshList() {
    const ChatScreenModel::ListState& state = m_model->listState();
    m_list->setLoading(state.hydrating);
    m_list->setTyping(state.awaitingReply);
    applyScrollRules();
}

void ChatView::refreshDraft() {
    const QString& draft = m_model->composer().draft();
    if (m_field->toPlainText() != draft) {
        m_syncingDraft = true;
        m_field->setPlainText(draft);
        m_field->moveCursor(QTextCursor::End);
        m_syncingDraft = false;
    }
}

void ChatView::refreshFocus() {
    if (m_model->composer().inputFocused() != m_field->hasFocus()) {
        // Focus moves after the current event, as the field asks it to.
        const bool focus = m_model->composer().inputFocused();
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
}

void ChatView::refreshVoice() {
    ChatDictationModel& dictation = m_model->dictation();
    ChatVoice& voice = dictation.voice();
    const bool listening = voice.realtimePhase() != ChatVoice::RealtimePhase::idle;
    const bool voiceBusy = dictation.isVoiceBusy();
    m_controls->setVisible(!listening && !voiceBusy);
    m_realtime->setVisible(listening);
    m_realtimeLabel->setText(voice.realtimePhase() == ChatVoice::RealtimePhase::finalizing
                                 ? tr("Finishing")
                                 : tr("Listening"));
    m_field->setVisible(!voiceBusy);
    m_recordingBar->setVisible(voiceBusy);
    if (voiceBusy) {
        RecordingComposerBar::Fields recording;
        recording.level = voice.level();
        recording.elapsedMs = voice.elapsedMs();
        recording.phase = voice.transcribePhase() == ChatVoice::TranscribePhase::transcribing
                              ? RecordingComposerBar::BarPhase::transcribing
                          : voice.recorderState() == ChatVoice::RecorderState::paused
                              ? RecordingComposerBar::BarPhase::paused
                              : RecordingComposerBar::BarPhase::recording;
        m_recordingBar->setFields(recording);
    }
    m_micBar->setVisible(dictation.micPermissionBarShown());
}

void ChatView::refreshControls() {
    ChatComposerModel& composer = m_model->composer();
    m_field->setPlaceholderText(composer.placeholder());
    const auto plan = composer.planPrompt();
    m_planButton->setVisible(plan.has_value());
    m_planButton->setEnabled(composer.planEnabled());
    m_stopShortcut->setEnabled(composer.slot() == ChatComposerModel::Slot::stop);
    switch (composer.slot()) {
    case ChatComposerModel::Slot::send:
        m_slotButton->setVisible(true);
        static_cast<ComposerButton*>(m_slotButton)->setGlyph(QStringLiteral("send"));
        m_slotButton->setAccessibleName(tr("Send"));
        m_slotButton->setAccessibleDescription(QString());
        break;
    case ChatComposerModel::Slot::stop:
        m_slotButton->setVisible(true);
        static_cast<ComposerButton*>(m_slotButton)->setGlyph(QStringLiteral("stop"));
        m_slotButton->setAccessibleName(tr("Stop assistant"));
        m_slotButton->setAccessibleDescription(
            tr("Cancels the current response. Queued messages will not auto-send."));
        break;
    case ChatComposerModel::Slot::none:
        m_slotButton->setVisible(false);
        break;
    }
}

void ChatView::refreshReply() {
    const auto& reply = m_model->stagedReply();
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
}

// The day card is made again only when its kind changes; the slot queue
// takes new slots in place.
void ChatView::refreshDayCard() {
    using Kind = ChatDayCardModel::Card::Kind;
    const ChatDayCardModel::Card card = m_model->dayCard().card();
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
    QPointer<ChatDayCardModel> model = &m_model->dayCard();
    QPointer<ChatBubbleActions> bubbles = &m_model->bubbles();
    QPointer<ChatComposerModel> composer = &m_model->composer();
    const DayScreens dayScreens = m_model->dayScreens();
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
        callbacks.onEntryTap = [bubbles](const AmountEditContext& context) {
            if (bubbles)
                bubbles->entryTapped(context);
        };
        auto queue = dayScreens.slotQueue(dayState, date, callbacks);
        queue->setSlots(card.slotList);
        widget = new SlotQueueView(std::move(queue), nullptr);
        break;
    }
    case Kind::morningFork: {
        auto* fork = new MorningForkCard(dayScreens.morningFork(dayState, date));
        QObject::connect(fork, &MorningForkCard::planMyDayRequested, &m_model->composer(),
                         &ChatComposerModel::seedPlanPrompt);
        QObject::connect(fork, &MorningForkCard::dismissed, &m_model->dayCard(),
                         &ChatDayCardModel::dismissFork);
        widget = fork;
        break;
    }
    case Kind::checklist: {
        auto* checklist = new BlankDayChecklistCard(card.gaps, card.isFutureDay);
        connect(checklist, &BlankDayChecklistCard::gapTapped, this, [model](DayGap gap) {
            if (model)
                model->gapTapped(gap);
        });
        widget = checklist;
    } break;
    }
    // The slot queue grows in from a little less than the other cards.
    m_list->setDayCard(widget, card.kind == Kind::slotQueue ? 0.98 : 0.96);
}

void ChatView::refreshAttachments() {
    // Rebuilt only when the images change, not on every refresh of the screen
    // (a streamed answer refreshes it on each flush).
    const ChatComposerModel& composer = m_model->composer();
    const bool voiceBusy = m_model->dictation().isVoiceBusy();
    QString key = voiceBusy ? QStringLiteral("busy:") : QString();
    for (const auto list :
         {ChatComposerModel::ImageList::picked, ChatComposerModel::ImageList::camera,
          ChatComposerModel::ImageList::pasted}) {
        key += QLatin1Char('|');
        for (const QImage& image : composer.images(list))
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
    const QList<ChatComposerModel::ImageList> lists = {ChatComposerModel::ImageList::picked,
                                                       ChatComposerModel::ImageList::camera,
                                                       ChatComposerModel::ImageList::pasted};
    int count = 0;
    for (const auto list : lists) {
        const QList<QImage>& images = composer.images(list);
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
                    [this, list, i] { m_model->composer().removeImage(list, i); });
            strip->addWidget(thumb);
            ++count;
        }
    }
    strip->addStretch(1);
    m_attachments->setVisible(count > 0 && !voiceBusy);
}

void ChatView::refreshErrors() {
    const std::optional<ChatStreamError> hydration = m_model->hydrationError();
    std::optional<ChatStreamError> stream = m_model->streamError();
    // The same failure met by loading the day and by its turn (offline) is
    // one pill: it retries the load, and the turn's own pill shows after
    // that only if the turn's error is still there.
    if (hydration && stream &&
        StreamErrorPill::message(*hydration) == StreamErrorPill::message(*stream))
        stream.reset();
    if (StreamErrorPill* made = showErrorPill(m_hydrationPill, hydration, true))
        connect(made, &StreamErrorPill::retryRequested, this,
                [this] { m_model->retryHydration(); });
    if (StreamErrorPill* made = showErrorPill(m_streamPill, stream, false))
        connect(made, &StreamErrorPill::retryRequested, this,
                [this] { m_model->resumeAfterError(); });
}

// A pill is kept while its day's error stays, updated in place, so the
// screen's frequent refreshes never replay its entrance.
StreamErrorPill* ChatView::showErrorPill(QPointer<StreamErrorPill>& pill,
                                         const std::optional<ChatStreamError>& error, bool first) {
    if (error && pill) {
        if (!(pill->fields().error == *error))
            pill->setFields({*error});
        return nullptr;
    }
    if (error) {
        pill = new StreamErrorPill({*error}, m_errors);
        if (first)
            m_errorRows->insertWidget(0, pill);
        else
            m_errorRows->addWidget(pill);
        layoutErrors();
        ChatMotion::enter(pill, errorPillIn);
        return pill;
    }
    if (!pill)
        return nullptr;
    QPointer<StreamErrorPill> gone = pill;
    pill = nullptr;
    // Its error is gone: while it fades out it retries nothing.
    disconnect(gone, &StreamErrorPill::retryRequested, nullptr, nullptr);
    gone->setAttribute(Qt::WA_TransparentForMouseEvents);
    gone->setFocusPolicy(Qt::NoFocus);
    QPointer<ChatView> self = this;
    ChatMotion::leave(gone, errorPillOut, [self, gone] {
        if (!self || !gone)
            return;
        self->m_errorRows->removeWidget(gone);
        retire(gone);
        self->layoutErrors();
    });
    return nullptr;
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
                      std::function<void()> onTap, const QString& accessibleName = {}) {
        notices.append(
            {icon + u'|' + text, [this, text, icon, tint, onTap, accessibleName](QWidget* parent) {
                 auto* view = new TransientBanner({text, icon, ThemedColor(tint)}, parent);
                 if (onTap) {
                     auto* button = new QPushButton(view);
                     button->setAccessibleName(accessibleName.isEmpty() ? text : accessibleName);
                     button->setFlat(true);
                     button->setStyleSheet(QStringLiteral("background:transparent;border:none;"));
                     button->setCursor(Qt::PointingHandCursor);
                     button->setGeometry(0, 0, 2000, 200);
                     connect(button, &QPushButton::clicked, this, onTap);
                 }
                 return view;
             }});
    };
    ChatNoticesModel& model = m_model->notices();
    if (m_model->isStandalone() && model.offDayCompletionVisibleDate())
        banner(
            model.replyReadyText(), QStringLiteral("bubble.left.fill"), PulseColor::PulseBlue,
            [this] { m_model->notices().switchToOffDayCompletion(); },
            model.replyReadyText() + tr(". Tap to switch."));
    if (model.voiceErrorVisible())
        banner(tr("Couldn't start recording."), QStringLiteral("exclamationmark.triangle.fill"),
               PulseColor::PulseBad, {});
    if (model.transcribeRetryVisible())
        banner(
            tr("Couldn't transcribe — tap to retry."), QStringLiteral("arrow.clockwise"),
            PulseColor::PulseBad, [this] { m_model->notices().retryTranscription(); },
            tr("Couldn't transcribe. Tap to retry."));
    if (model.transcribeEmptyVisible())
        banner(tr("Didn't catch that."), QStringLiteral("ear"), PulseColor::PulseInkSoft, {});
    if (model.sentAsBarcodeVisible()) {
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
                            connect(undo, &QPushButton::clicked, &m_model->dictation(),
                                    &ChatDictationModel::undoBarcodeSend);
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
        self->m_model->composer().closeFileImporter();
        self->m_model->composer().addImages(ChatComposerModel::ImageList::picked, images);
    });
}

void ChatView::presentSheets() {
    ChatComposerModel& composer = m_model->composer();
    ChatBubbleActions& bubbles = m_model->bubbles();
    if (composer.showFileImporter() && !m_importerOpen && !m_importerQueued) {
        // One importer at a time, opened after the event that asked for it;
        // every later refresh while it is open leaves it alone.
        m_importerQueued = true;
        QMetaObject::invokeMethod(
            this,
            [self = QPointer<ChatView>(this)] {
                if (!self)
                    return;
                self->m_importerQueued = false;
                if (self->m_model->composer().showFileImporter() && !self->m_importerOpen)
                    self->importImages();
            },
            Qt::QueuedConnection);
    }
    if (composer.cameraSheetVisible() && !m_camera) {
        // One camera at a time; its photo or its cancel closes the sheet.
        QPointer<ChatComposerModel> model(&composer);
        auto* camera = new CameraPicker({[model](const QImage& photo) {
                                             if (model)
                                                 model->cameraCaptured(photo);
                                         },
                                         [model] {
                                             if (model)
                                                 model->cameraCancelled();
                                         }},
                                        this);
        m_camera = camera;
        camera->open();
    }
    if (bubbles.amountEdit() && !m_amountDialog) {
        const AmountEditContext edited = *bubbles.amountEdit();
        AmountEditSheet::Fields fields;
        fields.context = edited;
        fields.onSave = [this, edited](qint64 grams) {
            return m_model->bubbles().saveAmount(edited, grams);
        };
        fields.onRemove = [this, edited] { return m_model->bubbles().removeEntry(edited); };
        auto* sheet = new AmountEditSheet(fields);
        connect(sheet, &AmountEditSheet::wrongFoodRequested, this,
                [this, edited] { m_model->bubbles().wrongFood(edited); });
        // A sheet of the window, not a window of its own.
        QDialog* dialog =
            SheetOverlay::present(sheet, this, QStringLiteral("AmountEditDialog"), QSize(360, 260));
        connect(sheet, &AmountEditSheet::closeRequested, dialog, &QDialog::close);
        connect(dialog, &QObject::destroyed, &bubbles, &ChatBubbleActions::closeAmountEdit);
        m_amountDialog = dialog;
    } else if (!bubbles.amountEdit() && m_amountDialog) {
        m_amountDialog->close();
    }
    if (bubbles.viewerVisible() && !m_viewerDialog) {
        if (ChatDecodedImages* decoded = m_model->decodedImages()) {
            // A full-window page over the whole window, above everything.
            QWidget* top = window();
            ImageViewerSheet::Fields fields;
            fields.urls = bubbles.viewerURLs();
            fields.selection = bubbles.viewerIndex();
            auto* sheet = new ImageViewerSheet(fields, decoded, top);
            connect(sheet, &ImageViewerSheet::selectionChanged, &bubbles,
                    &ChatBubbleActions::setViewerIndex);
            connect(sheet, &ImageViewerSheet::dismissRequested, &bubbles,
                    &ChatBubbleActions::closeViewer);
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
            const QString reference = bubbles.viewerURLs().value(bubbles.viewerIndex());
            if (const auto image = m_images->image(reference))
                picture->setPixmap(QPixmap::fromImage(*image).scaled(640, 640, Qt::KeepAspectRatio,
                                                                     Qt::SmoothTransformation));
            else
                picture->setText(tr("This image can't be shown."));
            layout->addWidget(picture);
            connect(dialog, &QObject::destroyed, &bubbles, &ChatBubbleActions::closeViewer);
            m_viewerDialog = dialog;
            dialog->open();
        }
    } else if (!bubbles.viewerVisible() && m_viewerDialog) {
        m_viewerDialog->close();
    }
}
