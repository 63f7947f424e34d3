/*
 * Stacks the parts at the bottom of the chat screen and links the reply pill and microphone bar to
 * the screen model. Signals from the model lead to refreshReply and refreshMicBar, while taps on
 * the two go back to the model. The constructor does not call refresh or recolor, so the owner has
 * to do so for the first fill.
 */
#include "chat/views/ChatComposerArea.h"

#include "chat/ChatScreenModel.h"
#include "chat/views/ChatComposerCard.h"
#include "chat/views/ChatErrorPills.h"
#include "chat/views/ChatMotion.h"
#include "chat/views/ComposerExtrasView.h"
#include "chat/views/MessageQueueStack.h"
#include "chat/views/MicPermissionDeniedBar.h"
#include "chat/views/ReplyPill.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

namespace {

// The reply pill fades and grows as it comes and goes.
const ChatMotion::Move replyPillMove{180, 0.96, 0, QEasingCurve::OutCubic, true};

} // namespace

ChatComposerArea::ChatComposerArea(ChatScreenModel& model, QWidget* parent)
    : QWidget(parent)
    , m_model(model) {
    auto* bottom = new QVBoxLayout(this);
    bottom->setContentsMargins(0, 12, 0, 0);
    bottom->setSpacing(0);

    m_errors = new ChatErrorPills(m_model, this);
    bottom->addWidget(m_errors);
    m_queue = new MessageQueueStack(m_model.queue(), this);
    bottom->addWidget(m_queue);
    m_replyPill = new ReplyPill(this);
    connect(m_replyPill, &ReplyPill::tapped, this, [this] {
        // The tap does nothing when no reply is staged, as can happen while the pill is still on
        // its way out.
        if (const auto& reply = m_model.stagedReply())
            m_model.bubbles().scrollToOriginal(reply->messageId, reply->partIndex);
    });
    connect(m_replyPill, &ReplyPill::cleared, this,
            [this] { m_model.composer().clearStagedReply(); });
    // Starts hidden to match m_replyWanted being false, so the first staged reply counts as a
    // change and plays the entrance.
    m_replyPill->hide();
    auto* replyRow = new QHBoxLayout();
    replyRow->setContentsMargins(14, 0, 14, 8);
    replyRow->addWidget(m_replyPill);
    bottom->addLayout(replyRow);
    bottom->addWidget(new ComposerExtrasView(m_model, this));

    m_micBar = new MicPermissionDeniedBar(this);
    connect(m_micBar, &MicPermissionDeniedBar::tapped, this,
            [this] { m_model.dictation().openMicSettings(); });
    auto* micRow = new QHBoxLayout();
    micRow->setContentsMargins(14, 0, 14, 6);
    micRow->addWidget(m_micBar);
    bottom->addLayout(micRow);

    m_card = new ChatComposerCard(m_model, this);
    auto* cardRow = new QHBoxLayout();
    cardRow->setContentsMargins(14, 0, 14, 12);
    cardRow->addWidget(m_card);
    bottom->addLayout(cardRow);

    connect(&m_model.dictation(), &ChatDictationModel::stateChanged, this,
            &ChatComposerArea::refreshMicBar);
    connect(&m_model, &ChatScreenModel::stagedReplyChanged, this, &ChatComposerArea::refreshReply);
}

void ChatComposerArea::recolor() {
    m_card->recolor();
    m_queue->refresh();
    m_errors->recolor();
}

void ChatComposerArea::refresh() {
    m_card->refresh();
    refreshMicBar();
    refreshReply();
    m_errors->refresh();
}

void ChatComposerArea::refreshMicBar() {
    m_micBar->setVisible(m_model.dictation().micPermissionBarShown());
}

void ChatComposerArea::refreshReply() {
    const auto& reply = m_model.stagedReply();
    // Set only while a reply exists, so a departing pill keeps its last text. A reply replaced by
    // another updates the text in place with no new animation.
    if (reply)
        m_replyPill->setReply(*reply);
    // Compares with the last wanted state, not with the pill's visibility, because the pill stays
    // visible while it leaves. Repeated refreshes therefore don't restart the animation.
    if (reply.has_value() != m_replyWanted) {
        // The composer stack eases the pill in and out as the staged reply
        // comes and goes.
        m_replyWanted = reply.has_value();
        if (m_replyWanted) {
            m_replyPill->show();
            ChatMotion::enter(m_replyPill, replyPillMove);
        } else {
            QPointer<ChatComposerArea> self = this;
            ChatMotion::leave(m_replyPill, replyPillMove, [self] {
                // A new reply may have been staged before the exit ended, and hiding the pill then
                // would lose it. The QPointer covers this area being destroyed in the meantime.
                if (self && !self->m_replyWanted)
                    self->m_replyPill->hide();
            });
        }
    }
}
