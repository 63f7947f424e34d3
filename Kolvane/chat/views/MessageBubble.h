#pragma once

#include "chat/MessageBubbleInput.h"
#include "chat/ReplyToData.h"
#include "chat/tools/views/AssistantPartRow.h"
#include "chat/views/ReplyStub.h"
#include "chat/views/SwipeToReply.h"
#include "chat/views/TextPrint.h"
#include "chat/views/TurnActivityAccordion.h"
#include "chat/views/UserImageGallery.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class ChatScreenModel;
class MessageImages;
class QVBoxLayout;
class URLOpener;
struct DayState;

// The text of a user's message in its bubble: right-aligned, at least 40
// points free on its left, on a shape whose bottom-right corner is the tail.
class UserBubble : public QWidget {
    Q_OBJECT

public:
    explicit UserBubble(const QString& text, QWidget* parent = nullptr);

    void setText(const QString& text);
    const QString& text() const { return m_text; }
    // `strength` (0 to 1) scales the flash while it fades.
    void setHighlighted(bool highlighted, qreal strength = 1.0);
    bool highlighted() const { return m_highlighted; }
    // The bubble's own rectangle inside a row `width` wide.
    QRect bubbleRect(int width) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    bool m_highlighted = false;
    qreal m_strength = 1.0;
};

// One message of the chat list as its row of widgets: a user message as its
// quote, images and text, right-aligned; an assistant message as its quote,
// the turn's activity accordion, one part row per card (kept by the card's id,
// so a card is updated in place and keeps its own state) and the final text.
// The row is drawn again only when its input compares unequal to the one it
// was drawn with; every callback goes through the screen model, which
// outlives the row. A drag to the right stages a reply to the piece under the
// pointer.
class MessageBubble : public QWidget {
    Q_OBJECT

public:
    MessageBubble(ChatScreenModel* model, MessageImages* images, QString imageFolder,
                  URLOpener* opener = nullptr, QWidget* parent = nullptr);
    ~MessageBubble() override;

    // Draws the row from `input` when it differs from the last one; true
    // when it did.
    bool setInput(const MessageBubbleInput& input);
    // What the row was drawn from, its text parts' texts left out (see
    // m_textPrints).
    const MessageBubbleInput& input() const { return m_input; }
    const QString& messageId() const { return m_input.message.id; }

    // Where `anchor` (the message id or one of its part anchors) sits in the
    // row; nothing when it is not this row's.
    std::optional<QRect> anchorRect(const QString& anchor) const;
    // The part row of a card by tool call id; null when not shown.
    AssistantPartRow* cardRow(const QString& callId) const;
    AssistantPartRow* finalTextRow() const { return m_finalText; }
    TurnActivityAccordion* accordion() const { return m_accordion; }
    UserBubble* userText() const { return m_userText; }
    bool isSwiping() const { return m_swipe.active(); }
    // Draws the jump highlight again, as it stands now (it fades).
    void applyHighlight();

    // The height of a message's row before it is built, from its text alone.
    static int estimatedHeight(const UIMessage& message, int width, const DayState* day);
    // The most characters an estimate laid out at once so far; for tests.
    static qsizetype largestEstimatedPiece();
    // Rows drawn again so far, for the benchmark.
    static quint64 renderCount();

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // The highlighted anchor and how strongly it shows (0 to 1).
    std::pair<std::optional<QString>, qreal> flash() const;
    void render();
    void renderUser();
    void renderAssistant();
    void renderStub();
    // The prints of the message's text parts' texts, in order; a text that
    // grew from the one last drawn in its place is found to on the way.
    QList<CheckedText> checkTexts(const UIMessage& message) const;
    bool isDrawnFrom(const MessageBubbleInput& input, const QList<CheckedText>& texts) const;
    // What checkTexts() found of the text part at `partIndex`, while the
    // row renders.
    std::optional<CheckedText> checkedText(int partIndex) const;
    // The message as the transcript holds it now, for quoting: the row keeps
    // none of its texts.
    UIMessage currentMessage() const;
    AssistantPartRow::Fields partFields(const UIMessage::Part& part) const;
    // A new row for the part, its image taps going to the screen's viewer.
    AssistantPartRow* newPartRow(const UIMessage::Part& part);
    AssistantPartRow* newPartRow(AssistantPartRow::Fields fields);
    void setOffset(qreal offset);
    // The reply a swipe starting on `widget` stages, when it is swipeable.
    std::optional<ReplyToData> swipeReplyAt(QWidget* widget) const;

    ChatScreenModel* m_model;
    MessageImages* m_images;
    QString m_imageFolder;
    URLOpener* m_opener;
    // The texts are the chat store's alone: a streamed answer's text shared
    // with the row would make the store's next append copy all of it. The
    // row keeps a print of each text part's text, in order.
    MessageBubbleInput m_input;
    QList<TextPrint> m_textPrints;
    // The texts' prints as setInput() found them, while it renders.
    QList<CheckedText> m_checkedTexts;
    bool m_drawn = false;
    // Whether what the part rows share changed in the last setInput().
    bool m_partContextChanged = true;

    QWidget* m_body;
    QVBoxLayout* m_column;
    // The column's widgets as the render in progress orders them.
    QList<QWidget*> m_order;
    QPointer<ReplyStub> m_stub;
    QPointer<UserImageGallery> m_gallery;
    QPointer<UserBubble> m_userText;
    QPointer<TurnActivityAccordion> m_accordion;
    TurnLayout::SearchRows m_searchRows;
    QHash<QString, AssistantPartRow*> m_cards; // by the card's id
    QPointer<AssistantPartRow> m_finalText;
    // What each swipeable piece stages, and which anchors flash it.
    QHash<QWidget*, std::function<ReplyToData()>> m_swipeReplies;
    QHash<QWidget*, QStringList> m_flashAnchors;
    QHash<QString, QWidget*> m_anchors;

    SwipeToReply m_swipe;
    std::optional<ReplyToData> m_swipeReply;
    qreal m_offset = 0;
};
