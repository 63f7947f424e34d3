#pragma once

#include "chat/ChatDayModel.h"

#include <QAbstractScrollArea>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QSize>

class ChatScreenModel;
class MessageBubble;
class MessageImages;
class QVariantAnimation;
class TypingBubble;
class URLOpener;

// The day's messages as a lazily built column. Each message keeps one row,
// keyed by its id; only rows near the viewport have widgets (a
// `MessageBubble`), the others hold their last measured height or an
// estimate. A streamed delta changes one row and draws that row only; a
// change of the screen's values draws again the built rows whose inputs
// differ. Above the messages: the loading row while the day's history loads
// and the day card; below them: the typing row while the reply has not begun,
// and the 1-point bottom anchor.
class ChatMessageList : public QAbstractScrollArea {
    Q_OBJECT

public:
    // Rows built beyond the viewport's edges, and kept before they go.
    static constexpr int buildMargin = 600;
    static constexpr int keepMargin = 1800;
    static constexpr int sectionSpacing = 12;

    ChatMessageList(ChatScreenModel* model, MessageImages* images, QString imageFolder,
                    URLOpener* opener = nullptr, QWidget* parent = nullptr);
    ~ChatMessageList() override;

    void setDayModel(ChatDayModel* model);
    ChatDayModel* dayModel() const { return m_dayModel; }
    // The day card above the messages (null: none). The list takes it.
    // The card comes in fading and growing from `entryScale` about its centre.
    void setDayCard(QWidget* card, qreal entryScale = 0.96);
    QWidget* dayCard() const { return m_dayCard; }

    // Brings the row (or part) of `anchor` to the middle; false when absent.
    bool scrollToAnchor(const QString& anchor, bool animated = false);
    // To the bottom anchor at once.
    void scrollToEnd();
    // To the bottom anchor after `delayMs` (a delay of 0 or less: at once),
    // animated unless reduce motion is on. Each call stands alone.
    void scrollToBottom(bool animated, int delayMs);
    // Draws again the built rows whose values changed since they were drawn.
    void refreshVisibleRows();
    // Shows or hides the loading and typing rows.
    void setLoading(bool loading);
    void setTyping(bool typing);
    // Room above the first row, for a host that lays content over the top.
    void setTopInset(int inset);
    // Fades the top `height` pixels of the rows into the background (0: no
    // fade). The fade lies in the viewport with the rows, so that a scroll
    // moves what is drawn instead of drawing it all again.
    void setTopFade(int height);

    // The built row of a message; null when it has no widget now.
    MessageBubble* bubble(const QString& messageId) const;
    QList<MessageBubble*> builtRows() const;
    QWidget* loadingRow() const { return m_loading; }
    TypingBubble* typingRow() const { return m_typing; }
    bool isSwiping() const;
    // The content's top of a message's row, in content coordinates; -1 when absent.
    int rowTop(const QString& messageId) const;

protected:
    bool viewportEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Row {
        QString id;
        int top = 0;
        int height = -1; // measured or estimated for `width`; -1: unknown
        int width = 0;
        bool measured = false;
        MessageBubble* bubble = nullptr;
    };

    void resetRows();
    void rowsInserted(int first, int last);
    void rowsRemoved(int first, int last);
    void rowsChanged(int first, int last);
    void scheduleLayout();
    void layoutRows();
    // Builds the rows near the viewport and drops those far from it; true
    // when a built row's height differs from what the layout assumed.
    bool buildVisibleRows();
    void placeWidgets();
    MessageBubble* build(int row);
    int columnWidth() const;
    int contentHeight() const { return m_contentHeight; }
    int maxScroll() const;
    void animateTo(int value, int ms);

    ChatScreenModel* m_model;
    MessageImages* m_images;
    QString m_imageFolder;
    URLOpener* m_opener;
    QPointer<ChatDayModel> m_dayModel;
    QList<Row> m_rows;
    QHash<QString, int> m_rowOf;
    QWidget* m_loading;
    // What was last asked for: the row stays while it fades out.
    bool m_loadingWanted = false;
    QPointer<QWidget> m_dayCard;
    TypingBubble* m_typing;
    int m_topInset = 0;
    int m_contentHeight = 0;
    int m_loadingTop = 0;
    // The room the loading row took once it has gone, kept above the rows
    // while they fit in the viewport, so that they do not jump up as it
    // goes; dropped once they scroll (where the list holds its place itself)
    // or the loading row comes again.
    int m_loadingRoom = 0;
    // The content's height without `m_endRoom`, and the room kept under the
    // end while a shrunk row would otherwise pull the rows above it down;
    // kept for the width it was made at, and for its viewport height or its
    // window's size.
    int m_naturalHeight = 0;
    int m_endRoom = 0;
    int m_roomWidth = -1;
    int m_roomViewportHeight = -1;
    QSize m_roomWindowSize;
    int m_dayCardTop = 0;
    int m_typingTop = 0;
    QWidget* m_topFade = nullptr;
    int m_topFadeHeight = 0;
    // The scroll value the widgets were last placed at.
    int m_placedAt = 0;
    bool m_followEnd = true;
    bool m_layoutScheduled = false;
    bool m_inLayout = false;
    QVariantAnimation* m_scroll = nullptr;
};
