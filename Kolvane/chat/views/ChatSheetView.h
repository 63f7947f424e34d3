#pragma once

#include <QDateTime>
#include <QPointF>
#include <QWidget>

class AppStore;
class ChatStreamingStore;
class Clock;

// Hosts the chat screen as a sheet over the window (a header with the day's
// title, a close button and a drag down on the header that closes it) or as
// an embedded column; both with a fade at the top so that messages scrolling
// under the edge blend into the background.
class ChatSheetView : public QWidget {
    Q_OBJECT

public:
    static constexpr qreal dragStartDistance = 12;
    static constexpr qreal dragDismissDistance = 60;

    // `content` is the chat screen; the host takes it as a child. The title
    // names the chat's day against the `clock`'s today.
    ChatSheetView(ChatStreamingStore* chat, AppStore* app, const Clock& clock, QWidget* content,
                  bool embeddedInColumn, QWidget* parent = nullptr);

    // "Today", "Yesterday", "Tomorrow" or the short date, capitalised; `now`
    // comes from the caller's Clock.
    static QString title(const QString& dayKey, const QDateTime& now);
    // Whether a finished drag on the header closes the sheet.
    static bool dragDismisses(QPointF translation);
    int fadeHeight() const { return m_embedded ? 40 : 108; }

    QWidget* header() const { return m_header; }
    QWidget* content() const { return m_content; }
    // Ends text editing, then lowers the sheet flag.
    void dismiss();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void refreshTitle();
    void layoutChildren();

    ChatStreamingStore* m_chat;
    AppStore* m_app;
    const Clock& m_clock;
    QWidget* m_content;
    bool m_embedded;
    QWidget* m_fade;
    QWidget* m_header = nullptr;
    QWidget* m_titleLabel = nullptr;
    QPointF m_pressAt;
    bool m_pressing = false;
    bool m_dragging = false;
};
