#pragma once

#include "chat/views/ChatNoticeStack.h"

class ChatScreenModel;

// The chat screen's notices, centred over the top of its parent: a reply
// ready on another day (on a chat that stands alone), a recording that did
// not start, a transcription to retry or that caught nothing, and a message
// sent as a barcode with its undo. It lays out from the screen model's
// notices and calls their commands.
class ChatNoticesView : public ChatNoticeStack {
    Q_OBJECT

public:
    explicit ChatNoticesView(ChatScreenModel& model, QWidget* parent);

    void refresh();
    // Centred at the top of the parent, at most its width less 28 points.
    void place();

private:
    ChatScreenModel& m_model;
};
