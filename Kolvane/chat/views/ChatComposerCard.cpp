/*
 * Builds the message composer and keeps it in step with the chat models. User input goes from the
 * widgets to the models, whose change signals run the refresh methods that write the state back;
 * guards in the draft and focus paths stop that circle from feeding itself. The field, the
 * controls row, the live-dictation row and the recording bar all exist from the start, and
 * refreshVoice picks which are visible. The constructor connects everything but neither fills nor
 * colours it, so refresh and recolor must be called once the card exists.
 */
#include "chat/views/ChatComposerCard.h"

#include "chat/ChatScreenModel.h"
#include "chat/views/PasteableComposerField.h"
#include "chat/views/RecordingComposerBar.h"
#include "ui/KeyboardPolicy.h"
#include "ui/PulseFont.h"
#include "ui/PulsePalette.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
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
    // Lets one button change its role, as the send and stop slot does. The update is needed
    // because the glyph is painted by hand.
    void setGlyph(const QString& glyph) {
        m_glyph = glyph;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool filled = m_glyph == u"send" || m_glyph == u"stop";
        // Inset by 1 pixel so the outline isn't cut off. For the 38 pixel button this gives a 36
        // pixel circle centred on (19, 19), and the glyph offsets below count from that centre.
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
        // Only the glyph fades when the button is disabled; the circle keeps its full colour.
        if (!isEnabled())
            ink.setAlphaF(0.4);
        painter.drawEllipse(circle);
        const QPointF c = circle.center();
        QPen pen(ink, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        painter.setPen(pen);
        // Clears the circle's fill so that the outlined glyphs, such as the microphone, stay
        // hollow.
        painter.setBrush(Qt::NoBrush);
        if (m_glyph == u"send") {
            painter.drawLine(c + QPointF(0, 7), c + QPointF(0, -7));
            painter.drawPolyline(
                QPolygonF({c + QPointF(-6, -1), c + QPointF(0, -7), c + QPointF(6, -1)}));
        } else if (m_glyph == u"stop") {
            // The stop square is the one solid glyph, so it swaps the pen for a brush.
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
            // Qt counts angles in sixteenths of a degree, counterclockwise from three o'clock.
            // From 200 the arc sweeps 140 degrees to 340, passing 270 at the bottom, which draws
            // the cradle under the microphone.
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

ComposerButton* circleButton(const QString& glyph, const QString& name, QWidget* parent) {
    return new ComposerButton(glyph, name, parent);
}

// A thumbnail may go while its own remove button is still handling the click
// that made it go: hidden now, deleted once that is over.
void retire(QWidget* widget) {
    // A layout's stretch item has no widget, so clearing the strip passes null here.
    if (!widget)
        return;
    widget->hide();
    widget->deleteLater();
}

// Sets the text roles together so that the same helper serves both the label and the text field.
// The placeholder stays muted whatever colour is asked for, and the transparent base lets the
// card's own painted surface show through.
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

ChatComposerCard::ChatComposerCard(ChatScreenModel& model, QWidget* parent)
    : QWidget(parent)
    , m_model(model) {
    setObjectName(QStringLiteral("composerCard"));
    ChatComposerModel* composer = &m_model.composer();
    auto* card = new QVBoxLayout(this);
    card->setContentsMargins(0, 0, 0, 0);
    card->setSpacing(0);

    m_attachments = new QWidget(this);
    auto* strip = new QHBoxLayout(m_attachments);
    strip->setContentsMargins(12, 8, 12, 0);
    strip->setSpacing(8);
    card->addWidget(m_attachments);

    m_field = new PasteableComposerField(this);
    m_field->setFont(PulseFont::makeSystem(15, QFont::Normal));
    m_field->setAccessibleName(tr("Message"));
    // What the user was at goes away under a click (a retry pill, a card's
    // button): the keys typed next go here.
    KeyboardPolicy::setFocusHome(m_field);
    connect(m_field, &PasteableComposerField::imagesPasted, this,
            [this](const QList<QImage>& images) {
                m_model.composer().addImages(ChatComposerModel::ImageList::pasted, images);
            });
    // The filter sees Return and focus changes before the field does; see eventFilter.
    m_field->installEventFilter(this);
    auto* fieldBox = new QVBoxLayout();
    fieldBox->setContentsMargins(12, 8, 12, 0);
    fieldBox->addWidget(m_field);
    card->addLayout(fieldBox);
    connect(m_field, &QPlainTextEdit::textChanged, this, [this] {
        // Text put in by refreshDraft came from the model and must not be written back to it as if
        // the user had typed it.
        if (!m_syncingDraft)
            m_model.composer().setDraft(m_field->toPlainText());
    });

    m_controls = new QWidget(this);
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
    connect(m_micButton, &QToolButton::clicked, &m_model.dictation(),
            &ChatDictationModel::startVoiceDictation);
    m_slotButton = circleButton(QStringLiteral("send"), tr("Send"), m_controls);
    // The slot is read at the moment of the click, so one connection serves both roles of the
    // button.
    connect(m_slotButton, &QToolButton::clicked, this, [this] {
        if (m_model.composer().slot() == ChatComposerModel::Slot::stop)
            m_model.composer().stopAssistant();
        else
            m_model.composer().sendDraft();
    });
    controls->addWidget(m_planButton);
    controls->addWidget(m_attachButton);
    controls->addWidget(m_estimateButton);
    controls->addStretch(1);
    controls->addWidget(m_micButton);
    controls->addWidget(m_slotButton);
    card->addWidget(m_controls);

    m_realtime = new QWidget(this);
    auto* realtime = new QHBoxLayout(m_realtime);
    realtime->setContentsMargins(14, 4, 8, 8);
    m_realtimeLabel = new QLabel(m_realtime);
    m_realtimeLabel->setFont(PulseFont::heavy14());
    realtime->addWidget(m_realtimeLabel, 1);
    auto* discard = circleButton(QStringLiteral("xmark"), tr("Discard recording"), m_realtime);
    connect(discard, &QToolButton::clicked, this, [this] { m_model.voice().cancelRealtime(); });
    auto* keep = circleButton(QStringLiteral("stop"), tr("Stop and keep"), m_realtime);
    connect(keep, &QToolButton::clicked, this, [this] { m_model.voice().stopRealtime(); });
    realtime->addWidget(discard);
    realtime->addWidget(keep);
    card->addWidget(m_realtime);

    // Default fields are enough here, since refreshVoice fills in the real ones whenever the bar
    // is shown.
    RecordingComposerBar::Fields recording;
    m_recordingBar = new RecordingComposerBar(recording, this);
    // The same cancel control covers two stages: once transcription is under way it drops that,
    // and before then it drops the recording itself.
    connect(m_recordingBar, &RecordingComposerBar::cancelRequested, this, [this] {
        if (m_model.voice().transcribePhase() == ChatVoice::TranscribePhase::transcribing)
            m_model.voice().clearTranscription();
        else
            m_model.voice().cancelRecording();
    });
    connect(m_recordingBar, &RecordingComposerBar::stopRequested, this,
            [this] { m_model.voice().stopAndTranscribe(); });
    card->addWidget(m_recordingBar);

    // Typing arrives here as well, by way of setDraft. refreshDraft then finds equal text and
    // leaves the field alone, while the controls are read again from the model.
    connect(composer, &ChatComposerModel::draftChanged, this, [this] {
        refreshDraft();
        refreshControls();
    });
    connect(composer, &ChatComposerModel::imagesChanged, this, [this] {
        refreshAttachments();
        refreshControls();
    });
    connect(composer, &ChatComposerModel::inputFocusChanged, this, &ChatComposerCard::refreshFocus);
    connect(composer, &ChatComposerModel::controlsChanged, this,
            &ChatComposerCard::refreshControls);
    // Attachments are refreshed too because their strip is hidden while voice input is busy.
    connect(&m_model.dictation(), &ChatDictationModel::stateChanged, this, [this] {
        refreshVoice();
        refreshAttachments();
    });
}

// Applies the palette to what holds a copy of its colours. The round buttons and the card surface
// look their colours up on each paint and need no more than a repaint.
void ChatComposerCard::recolor() {
    tint(m_field, PulseColor::PulseInk);
    tint(m_realtimeLabel, PulseColor::PulseInkSoft);
    // The radius of 19 is half the button's fixed height of 38, which gives it round ends.
    m_planButton->setStyleSheet(
        QStringLiteral("QToolButton{background:%1;border:1px solid %2;border-radius:19px;"
                       "padding:0 14px;color:%3;font-weight:800;}"
                       "QToolButton:focus{border:1px solid %2;outline:none;}"
                       "QToolButton:disabled{color:%4;}")
            .arg(PulsePalette::color(PulseColor::PulseSurface2).name(),
                 PulsePalette::color(PulseColor::PulseLine).name(),
                 PulsePalette::color(PulseColor::PulseBlue).name(),
                 PulsePalette::color(PulseColor::PulseInkMute).name()));
    // The key built by refreshAttachments has at least its three separators, so an empty string
    // can't match it and the next call rebuilds the strip.
    m_attachmentsShown.clear();
    update();
}

// Safe to repeat often: the draft, focus and attachment steps each compare first and do nothing
// when they already match the model.
void ChatComposerCard::refresh() {
    refreshDraft();
    refreshFocus();
    refreshVoice();
    refreshControls();
    refreshAttachments();
}

void ChatComposerCard::paintEvent(QPaintEvent*) {
    // A rounded glass-like surface with an outline.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(PulsePalette::color(PulseColor::PulseGlassBorder), 1));
    painter.setBrush(PulsePalette::color(PulseColor::PulseSurface));
    // The half pixel inset keeps the 1 pixel outline inside the widget's edge.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 26, 26);
}

// Handles Return and reports focus on behalf of the text field. Focus events are only observed and
// go on to the field, which still needs them for its cursor.
bool ChatComposerCard::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_field) {
        if (event->type() == QEvent::KeyPress) {
            // The desktop form of a field without a submit action: Return
            // sends through the Send control's own path and guard, and
            // Shift+Return starts a new line.
            const auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                // Inserting through the cursor replaces a selection and fires textChanged, so the
                // new line reaches the draft like typed text.
                if (key->modifiers() & Qt::ShiftModifier)
                    m_field->textCursor().insertText(QStringLiteral("\n"));
                else if (m_model.composer().slot() == ChatComposerModel::Slot::send &&
                         m_slotButton->isVisible() && m_slotButton->isEnabled())
                    m_model.composer().sendDraft();
                // Return is swallowed even when nothing was sent. The button's isVisible also
                // turns false when its parent row is hidden, so Return can't send while dictation
                // or recording has replaced the controls.
                return true;
            }
        }
        if (event->type() == QEvent::FocusIn)
            m_model.composer().setInputFocused(true);
        else if (event->type() == QEvent::FocusOut)
            m_model.composer().setInputFocused(false);
    }
    return QWidget::eventFilter(watched, event);
}

void ChatComposerCard::refreshDraft() {
    const QString& draft = m_model.composer().draft();
    // Setting equal text would still move the cursor and drop the undo history on every keystroke,
    // because each edit comes back here through draftChanged.
    if (m_field->toPlainText() != draft) {
        // setPlainText emits textChanged before it returns, so the flag has to be up around the
        // call.
        m_syncingDraft = true;
        m_field->setPlainText(draft);
        m_field->moveCursor(QTextCursor::End);
        m_syncingDraft = false;
    }
}

void ChatComposerCard::refreshFocus() {
    // Ends the circle between model and widget: a focus event sets the model, the model signals,
    // and this finds both sides equal.
    if (m_model.composer().inputFocused() != m_field->hasFocus()) {
        // Focus moves after the current event, as the field asks it to.
        const bool focus = m_model.composer().inputFocused();
        // The wanted state is captured now and applied from the event loop. If the model changes
        // again before then, that change queues its own call after this one, so the last request
        // wins.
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

// Chooses the visible parts from two conditions. When idle, the field and controls show; when live
// dictation is on and voice isn't busy, the field stays and the dictation row replaces the
// controls; when voice is busy, the recording bar replaces both the field and the controls.
void ChatComposerCard::refreshVoice() {
    ChatDictationModel& dictation = m_model.dictation();
    ChatVoice& voice = dictation.voice();
    const bool listening = voice.realtimePhase() != ChatVoice::RealtimePhase::idle;
    const bool voiceBusy = dictation.isVoiceBusy();
    m_controls->setVisible(!listening && !voiceBusy);
    m_realtime->setVisible(listening);
    // Every phase but finalizing reads "Listening", including idle, when the row is hidden anyway.
    m_realtimeLabel->setText(voice.realtimePhase() == ChatVoice::RealtimePhase::finalizing
                                 ? tr("Finishing")
                                 : tr("Listening"));
    m_field->setVisible(!voiceBusy);
    m_recordingBar->setVisible(voiceBusy);
    if (voiceBusy) {
        RecordingComposerBar::Fields recording;
        recording.level = voice.level();
        recording.elapsedMs = voice.elapsedMs();
        // Transcribing is tested first and wins over whatever the recorder reports; paused comes
        // next, and recording is the fallback.
        recording.phase = voice.transcribePhase() == ChatVoice::TranscribePhase::transcribing
                              ? RecordingComposerBar::BarPhase::transcribing
                          : voice.recorderState() == ChatVoice::RecorderState::paused
                              ? RecordingComposerBar::BarPhase::paused
                              : RecordingComposerBar::BarPhase::recording;
        m_recordingBar->setFields(recording);
    }
}

void ChatComposerCard::refreshControls() {
    ChatComposerModel& composer = m_model.composer();
    m_field->setPlaceholderText(composer.placeholder());
    const auto plan = composer.planPrompt();
    // The button shows only when there is a prompt to offer; whether it can be pressed is a
    // separate answer from the model.
    m_planButton->setVisible(plan.has_value());
    m_planButton->setEnabled(composer.planEnabled());
    switch (composer.slot()) {
    case ChatComposerModel::Slot::send:
        m_slotButton->setVisible(true);
        // The cast holds because circleButton, which made this button, always creates a
        // ComposerButton.
        static_cast<ComposerButton*>(m_slotButton)->setGlyph(QStringLiteral("send"));
        m_slotButton->setAccessibleName(tr("Send"));
        // The button is reused, so without this the description set for stop would still be read
        // out for send.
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
        // Hiding the button also blocks sending by Return, since eventFilter checks its
        // visibility.
        m_slotButton->setVisible(false);
        break;
    }
}

void ChatComposerCard::refreshAttachments() {
    // Rebuilt only when the images change, not on every refresh of the screen
    // (a streamed answer refreshes it on each flush).
    const ChatComposerModel& composer = m_model.composer();
    const bool voiceBusy = m_model.dictation().isVoiceBusy();
    // The key records what the strip shows. Picked images with cache keys 5 and 9 and nothing else
    // give "|5,9,||". The separators keep the lists apart, so an image that moves to another list
    // changes the key. The busy prefix is needed because the strip's visibility is set only after
    // the early return below.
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
    // takeAt hands over ownership of the layout item but not of its widget, so the two are
    // disposed of separately. The loop also takes the trailing stretch, which is added afresh
    // below.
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
            // As a child of the thumbnail the button is destroyed with it, which is why retire
            // delays the deletion until the click is over.
            auto* remove = new QToolButton(thumb);
            remove->setText(QStringLiteral("✕"));
            remove->setAccessibleName(tr("Remove attachment"));
            remove->setGeometry(42, 0, 18, 18);
            // The captured index stays right because a changed image list gives a new key and
            // rebuilds the strip with new indexes.
            connect(remove, &QToolButton::clicked, this,
                    [this, list, i] { m_model.composer().removeImage(list, i); });
            strip->addWidget(thumb);
            ++count;
        }
    }
    // Keeps the thumbnails together at the leading edge.
    strip->addStretch(1);
    m_attachments->setVisible(count > 0 && !voiceBusy);
}
