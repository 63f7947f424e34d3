#pragma once

#include "chat/views/ChatView.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class CatchUpBannerView;
class ChatHeader;
class DayScreenHost;
class QPropertyAnimation;

// The chat screen on its own, as the guest demo hosts it: the chat header on
// top, the catch-up banner under it while today waits for answers, and the
// chat screen in its standalone mode (it loads the day's history itself,
// retries an interrupted turn when the app becomes active, shows the
// reply-ready notice and the repeat-tomorrow card). The banner's tap opens
// the catch-up sheet, a window-modal dialog.
class StandaloneChatView : public QWidget {
    Q_OBJECT

public:
    // The view owns its model, which is made standalone (Options::isStandalone),
    // and the header's host, which it keeps as a child.
    StandaloneChatView(std::unique_ptr<ChatScreenModel> model, DayScreenHost* host,
                       ChatImagePicker* picker = nullptr, QWidget* parent = nullptr);

    ChatView* chat() const { return m_chat; }
    ChatHeader* header() const { return m_header; }
    CatchUpBannerView* banner() const { return m_banner; }
    QWidget* catchUpDialog() const { return m_catchUpDialog; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();
    void showBanner(bool shown);
    void presentCatchUp();

    ChatView* m_chat;
    ChatHeader* m_header;
    CatchUpBannerView* m_banner;
    QPropertyAnimation* m_bannerAnimation;
    bool m_bannerShown = false;
    QPointer<QWidget> m_catchUpDialog;
};
