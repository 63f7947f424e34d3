#pragma once

#include "chat/ChatScreenModel.h"
#include "chat/views/StreamErrorPill.h"
#include "day/DayScreens.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class ChatComposerArea;
class ChatDayCardPresenter;
class ChatImagePicker;
class ChatListFollower;
class ChatMessageList;
class ChatNoticesView;
class ChatOverlayPresenter;
class PasteableComposerField;
class QShortcut;
class QToolButton;
class ReplyPill;

// The chat screen of one day: the message list (kept in step by its
// follower, with the day card above the messages), the bottom stack (error
// pills, queued messages, reply pill, composer) and the notices over it, and
// the sheets it opens over itself. It lays those parts out around its
// ChatScreenModel, which it owns and hands to each of them.
class ChatView : public QWidget {
    Q_OBJECT

public:
    // The view owns its model. `picker` null: the file dialog.
    explicit ChatView(std::unique_ptr<ChatScreenModel> model, ChatImagePicker* picker = nullptr,
                      int topContentInset = 0, QWidget* parent = nullptr);
    ~ChatView() override;

    ChatScreenModel& model() const { return *m_model; }
    ChatMessageList* list() const { return m_list; }
    PasteableComposerField* field() const;
    QToolButton* slotButton() const;
    QWidget* notices() const;
    ReplyPill* replyPill() const;
    // The shown day's history-load and turn error pills; null when none.
    StreamErrorPill* hydrationPill() const;
    StreamErrorPill* streamPill() const;
    // Fades the top `height` pixels of the messages into the background
    // (0: no fade).
    void setTopFade(int height);

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // Everything at once: on construction and when the colours change.
    void refresh();

    ChatScreenModel* m_model;
    ChatMessageList* m_list;
    ChatListFollower* m_follower;
    ChatDayCardPresenter* m_dayCard;
    ChatComposerArea* m_composer;
    ChatNoticesView* m_notices;
    ChatOverlayPresenter* m_overlays;
    QShortcut* m_stopShortcut;
};
