#pragma once

#include "chat/MessageBubbleInput.h"
#include "chat/ReplyToData.h"

#include <QHash>
#include <QRect>
#include <QStyledItemDelegate>

#include <optional>

class ChatScreenModel;
class MessageImages;

// Draws one message of the chat list as its row: a user message right
// aligned with its quote, images and text; an assistant message as its
// quote, the turn's activity line, its card rows and its final text beside
// the avatar. Rows keep no widgets; the list asks for a row's picture only
// when it is visible and its drawn-from values changed.
class MessageBubble : public QStyledItemDelegate {
    Q_OBJECT

public:
    enum class Element {
        replyStub,
        userImages,
        userText,
        activity,
        toolRow,
        imageRow,
        finalText
    };
    struct Piece {
        Element element;
        QRect rect;
        QString text;
        QString label;                         // the stub's or the tool's label
        std::optional<QString> anchor;         // what the highlight answers to
        std::optional<ReplyToData> swipeReply; // staged by a swipe on this piece
        QStringList images;
        int partIndex = -1;
    };
    struct Layout {
        QList<Piece> pieces;
        int height = 0;
    };

    static constexpr int userTextSize = 15;
    static constexpr int assistantTextSize = 16;
    static constexpr int avatar = 32;

    MessageBubble(ChatScreenModel* model, MessageImages* images, QObject* parent = nullptr);

    // Where each piece of `message` goes in a row `width` wide.
    static Layout layout(const UIMessage& message, int width, const DayStateStore* dayState);

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

    // Whether the row's height changed since it was last measured (it is
    // measured again here).
    bool heightChanged(const QModelIndex& index, int width) const;
    // The offset of the row being swiped.
    void setSwipe(const QString& messageId, qreal offset);
    // Paint calls so far, for the benchmark.
    static quint64 paintCount();

private:
    void paintPiece(QPainter* painter, const Piece& piece, const QPoint& origin,
                    const MessageBubbleInput& input) const;

    ChatScreenModel* m_model;
    MessageImages* m_images;
    QString m_swipeId;
    qreal m_swipeOffset = 0;
    struct Cached {
        UIMessage message;
        int width = 0;
        QSize size;
    };
    mutable QHash<QString, Cached> m_sizes;
};
