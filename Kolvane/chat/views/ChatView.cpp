/*
 * Assembles the chat screen: the message list above the composer, the notices floating over both,
 * and helpers that follow the list, handle the day card and open sheets. All of them work on one
 * screen model, which the view takes over as a child. The constructor builds the parts and then
 * calls refresh(), which brings each of them in line with the model; a change of colour scheme
 * does so again. Showing and resizing only report the appearance and put the notices back in
 * place.
 */
#include "chat/views/ChatView.h"

#include "chat/views/ChatComposerArea.h"
#include "chat/views/ChatComposerCard.h"
#include "chat/views/ChatDayCardPresenter.h"
#include "chat/views/ChatErrorPills.h"
#include "chat/views/ChatListFollower.h"
#include "chat/views/ChatMessageList.h"
#include "chat/views/ChatNoticesView.h"
#include "chat/views/ChatOverlayPresenter.h"
#include "ui/Appearance.h"
#include "ui/PulsePalette.h"

#include <QPainter>
#include <QShortcut>
#include <QVBoxLayout>

ChatView::ChatView(std::unique_ptr<ChatScreenModel> model, ChatImagePicker* picker,
                   int topContentInset, QWidget* parent)
    : QWidget(parent) {
    // The screen fills all of itself, so what lies behind it is not drawn
    // first: its list repaints on every flush of a streamed answer.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Ownership moves from the unique_ptr to Qt's parent and child tree, so m_model must not be
    // deleted by hand.
    m_model = model.release();
    m_model->setParent(this);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_list = new ChatMessageList(m_model, &m_model->images(), m_model->imageDirectory(),
                                 m_model->opener(), this);
    m_list->setTopInset(topContentInset);
    // The stretch of 1 gives the list all spare height, so the composer keeps its own height at
    // the bottom and the list shrinks as it grows.
    column->addWidget(m_list, 1);
    m_composer = new ChatComposerArea(*m_model, this);
    column->addWidget(m_composer);
    // Left out of the column, so it takes no room from the list, and created after the list and
    // composer so that it stacks above them. Its position has to be set through place().
    m_notices = new ChatNoticesView(*m_model, this);

    m_follower = new ChatListFollower(*m_model, m_list);
    m_dayCard = new ChatDayCardPresenter(*m_model, m_list);
    m_overlays = new ChatOverlayPresenter(*m_model, picker, this);

    // Escape stops a streaming answer as the Stop control does, or else
    // dismisses the notice of a transcription to retry; otherwise it is left
    // to whatever holds the chat (a sheet closes on it).
    m_stopShortcut = new QShortcut(QKeySequence(Qt::Key_Escape), this, nullptr, nullptr,
                                   Qt::WidgetWithChildrenShortcut);
    // An enabled shortcut would swallow Escape even with nothing to stop or dismiss, so it starts
    // off and followSlot turns it on when there is a use for it.
    m_stopShortcut->setEnabled(false);
    connect(m_stopShortcut, &QShortcut::activated, this, [this] {
        if (m_model->composer().slot() == ChatComposerModel::Slot::stop)
            m_model->composer().stopAssistant();
        else
            m_model->notices().dismissTranscribeRetry();
    });
    const auto followSlot = [this] {
        m_stopShortcut->setEnabled(m_model->composer().slot() == ChatComposerModel::Slot::stop ||
                                   m_model->notices().transcribeRetryVisible());
    };
    // The three signals share one signature, so a single loop connects them. Each may change which
    // control the composer's slot shows, so the slot is read afresh every time.
    for (auto signal : {&ChatComposerModel::draftChanged, &ChatComposerModel::imagesChanged,
                        &ChatComposerModel::controlsChanged})
        connect(&m_model->composer(), signal, this, followSlot);
    connect(&m_model->notices(), &ChatNoticesModel::noticesChanged, this, followSlot);

    Appearance::current().followColorScheme(this, [this] {
        // The composer takes its new colours before the refresh, in the same order as at the end
        // of the constructor.
        m_composer->recolor();
        refresh();
    });
    m_follower->dayChanged();
    m_composer->recolor();
    refresh();
}

ChatView::~ChatView() = default;

// This and the accessors below reach through the composer without null tests, which holds because
// the constructor creates it before anyone can call them.
PasteableComposerField* ChatView::field() const {
    return m_composer->card()->field();
}

QToolButton* ChatView::slotButton() const {
    return m_composer->card()->slotButton();
}

QWidget* ChatView::notices() const {
    return m_notices;
}

ReplyPill* ChatView::replyPill() const {
    return m_composer->replyPill();
}

StreamErrorPill* ChatView::hydrationPill() const {
    return m_composer->errors()->hydrationPill();
}

StreamErrorPill* ChatView::streamPill() const {
    return m_composer->errors()->streamPill();
}

void ChatView::setTopFade(int height) {
    m_list->setTopFade(height);
}

void ChatView::refresh() {
    m_follower->refresh();
    m_dayCard->refresh();
    m_composer->refresh();
    m_stopShortcut->setEnabled(m_model->composer().slot() == ChatComposerModel::Slot::stop);
    m_notices->refresh();
    // The presenter's signals report only changes, so this call also opens a sheet whose flag was
    // already up when the view was built.
    m_overlays->present();
    m_list->refreshVisibleRows();
    update();
}

void ChatView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    m_model->appeared();
    // The notices are placed here as well as on resize, since the view may be shown with no change
    // of size.
    m_notices->place();
    m_follower->appeared();
}

void ChatView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_notices->place();
}

// The whole area must be filled on each paint: with WA_OpaquePaintEvent set, Qt does not clear it
// first, and an unpainted part would show leftover pixels.
void ChatView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), PulsePalette::color(PulseColor::PulseBg));
}
