/*
 * Draws one chat message as a column of child widgets: a reply stub, then a gallery and text
 * bubble for the user, or an accordion, cards and final text for the assistant. setInput stops
 * early when nothing changed; otherwise render reuses the widgets it can, retires the rest and
 * refills the maps of anchors and swipe replies. Between draws the texts are held only as prints,
 * so a later quote of an assistant message goes through currentMessage. Highlighting and swiping
 * look widgets up in the maps, so they rely on the last render.
 */
#include "chat/views/MessageBubble.h"

#include "chat/ChatDayModel.h"
#include "chat/ChatScreenModel.h"
#include "chat/MessageImages.h"
#include "chat/tools/views/AssistantTextBubble.h"
#include "chat/tools/views/ChatToolCardContext.h"
#include "chat/views/ChatMotion.h"
#include "chat/views/HighlightFlash.h"
#include "chat/views/MarkdownText.h"
#include "chat/views/ReplyStub.h"
#include "chat/views/TurnActivityAccordion.h"
#include "chat/views/TurnLayout.h"
#include "chat/views/UserImageGallery.h"
#include "day/DayState.h"
#include "platform/Haptics.h"
#include "ui/PulseFont.h"
#include "ui/PulsePalette.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

// Shared by the column layout and estimatedHeight, so both count the same gap between rows.
constexpr int spacing = 8;
constexpr int padX = 14;
constexpr int padY = 10;
// Width kept clear to the left of a user bubble, however long its text.
constexpr int freeSide = 40;
constexpr int userTextSize = 15;
constexpr int assistantTextSize = 16;

// Counts draws over all bubbles together; setInput adds one only when it goes on to render.
quint64 renders = 0;

QFont userFont() {
    return PulseFont::makeSystem(userTextSize, QFont::Normal);
}

// Used for measuring in estimatedHeight, not for painting. The families are tried in order, with
// the style hint to steer the fallback when none is installed.
QFont assistantEstimateFont() {
    QFont font = PulseFont::makeSystem(assistantTextSize, QFont::Normal);
    font.setStyleHint(QFont::Serif);
    font.setFamilies(
        {QStringLiteral("Noto Serif"), QStringLiteral("DejaVu Serif"), QStringLiteral("serif")});
    return font;
}

QRect textBounds(const QFont& font, int width, const QString& text) {
    // The width is held at 1 or more, since a very narrow row minus its padding can go below zero.
    // The tall box leaves wrapping to depend on the width.
    return QFontMetrics(font).boundingRect(QRect(0, 0, std::max(1, width), 100000),
                                           Qt::TextWordWrap, text);
}

// The most characters an estimate lays out at once.
constexpr qsizetype estimatePiece = 4000;
// The longest piece any estimate has laid out so far; it only grows.
qsizetype largestPiece = 0;

// The height of `text` wrapped to `width`, as one layout of it gives it. A
// layout holds tens of bytes per character while it is made, so a long
// text (an answer of many paragraphs, estimated while its row is out of
// sight) is laid out a piece at a time, each piece ending at a line break:
// the lines, and with them the height, are those of the whole text. A
// line longer than a piece is cut after a space, where it may wrap a
// little differently.
int wrappedHeight(const QFont& font, int width, const QString& text) {
    int height = 0;
    qsizetype at = 0;
    // Runs at least once, so an empty text is still measured in one pass.
    do {
        qsizetype end = std::min(text.size(), at + estimatePiece);
        qsizetype next = end;
        if (end < text.size()) {
            // The break must lie beyond `at`, or the piece would be empty and the loop would not
            // advance. With breaks at 1200 and 3900 in a 9000 character text, the first piece is 0
            // to 3900 and the next starts at 3901: the break itself is skipped because starting a
            // new piece already starts a new line.
            if (const qsizetype lineEnd = text.lastIndexOf(u'\n', end - 1); lineEnd > at) {
                end = lineEnd;
                next = lineEnd + 1;
            } else if (const qsizetype space = text.lastIndexOf(u' ', end - 1); space >= at) {
                // The space stays with the piece it ends, so every piece here has at least one
                // character. With neither a break nor a space to cut at, the piece is cut at its
                // full length.
                end = next = space + 1;
            }
        }
        largestPiece = std::max(largestPiece, end - at);
        // A text that fits in one piece is passed as it is, which saves the copy that mid would
        // make.
        height += textBounds(font, width, end - at == text.size() ? text : text.mid(at, end - at))
                      .height();
        at = next;
    } while (at < text.size());
    return height;
}

QPainterPath userBubblePath(const QRectF& r) {
    // 18 at three corners, 4 at the bottom right: the tail side.
    const qreal big = 18, small = 4;
    QPainterPath path;
    path.moveTo(r.left() + big, r.top());
    path.lineTo(r.right() - big, r.top());
    path.quadTo(r.right(), r.top(), r.right(), r.top() + big);
    path.lineTo(r.right(), r.bottom() - small);
    path.quadTo(r.right(), r.bottom(), r.right() - small, r.bottom());
    path.lineTo(r.left() + big, r.bottom());
    path.quadTo(r.left(), r.bottom(), r.left(), r.bottom() - big);
    path.lineTo(r.left(), r.top() + big);
    path.quadTo(r.left(), r.top(), r.left() + big, r.top());
    return path;
}

// A piece may go while its own button is still handling the click that made
// it go: it is hidden now and deleted once that is over.
template <class T>
void retire(QPointer<T>& piece) {
    if (T* widget = piece.data()) {
        widget->hide();
        widget->deleteLater();
    }
    piece = nullptr;
}

// The first reply part wins; null means the message quotes nothing.
const ReplyToData* replyOf(const UIMessage& message) {
    for (const auto& part : message.parts)
        if (const auto* reply = part.asReplyTo())
            return reply;
    return nullptr;
}

} // namespace

// --- UserBubble ---------------------------------------------------------------

UserBubble::UserBubble(const QString& text, QWidget* parent)
    : QWidget(parent)
    , m_text(text) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setAccessibleName(text);
}

// The height follows from the text, so a new text needs a new layout as well as a repaint.
void UserBubble::setText(const QString& text) {
    if (text == m_text)
        return;
    m_text = text;
    setAccessibleName(text);
    updateGeometry();
    update();
}

void UserBubble::setHighlighted(bool highlighted, qreal strength) {
    if (highlighted == m_highlighted && strength == m_strength)
        return;
    m_highlighted = highlighted;
    m_strength = strength;
    update();
}

// The bubble hugs its wrapped text and sits at the right edge. At width 400 the text may take 400
// - 40 - 28 = 332; if it wraps to 100 by 18, the bubble is 128 by 38 and starts at x = 272.
// Painting and heightForWidth both use this, so they agree.
QRect UserBubble::bubbleRect(int width) const {
    const QRect bounds = textBounds(userFont(), width - freeSide - 2 * padX, m_text);
    const int w = bounds.width() + 2 * padX;
    return QRect(width - w, 0, w, bounds.height() + 2 * padY);
}

int UserBubble::heightForWidth(int width) const {
    return bubbleRect(width).height();
}

QSize UserBubble::sizeHint() const {
    return {360, heightForWidth(360)};
}

void UserBubble::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRect r = bubbleRect(width());
    painter.fillPath(userBubblePath(r), PulsePalette::color(PulseColor::PulseUserBubble));
    // The flash goes over the bubble's fill but under the text, which keeps its full colour. At
    // strength 0.5 its alpha is 0.125.
    if (m_highlighted && m_strength > 0) {
        QColor flash = PulsePalette::color(PulseColor::PulseBlue);
        flash.setAlphaF(0.25 * m_strength);
        painter.fillPath(userBubblePath(r), flash);
    }
    painter.setPen(PulsePalette::color(PulseColor::PulseInk));
    painter.setFont(userFont());
    painter.drawText(r.adjusted(padX, padY, -padX, -padY), Qt::TextWordWrap, m_text);
}

// --- MessageBubble ------------------------------------------------------------

MessageBubble::MessageBubble(ChatScreenModel* model, MessageImages* images, QString imageFolder,
                             URLOpener* opener, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_images(images)
    , m_imageFolder(std::move(imageFolder))
    , m_opener(opener)
    , m_body(new QWidget(this))
    , m_column(new QVBoxLayout(m_body)) {
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(spacing);
    setAttribute(Qt::WA_TranslucentBackground);
    // A streamed answer grows at its foot: only the new part is drawn.
    setAttribute(Qt::WA_StaticContents);
    // The rows live in the body, so it needs the attribute as well as the bubble around it.
    m_body->setAttribute(Qt::WA_StaticContents);
}

MessageBubble::~MessageBubble() = default;

quint64 MessageBubble::renderCount() {
    return renders;
}

qsizetype MessageBubble::largestEstimatedPiece() {
    return largestPiece;
}

namespace {

// Takes a copy, so the caller's input keeps its texts. The text parts stay in place with empty
// strings, so part indexes and the part count still match the message.
MessageBubbleInput withoutTexts(MessageBubbleInput input) {
    for (UIMessage::Part& part : input.message.parts)
        if (UIMessage::TextPart* text = part.asText())
            text->text = QString();
    return input;
}

} // namespace

// Entries are numbered by text part, not by message part, as m_textPrints is. When the last drawn
// text at that place has grown into the new one, the old print goes along as grownFrom, so the
// view can tell an extension from a replacement.
QList<CheckedText> MessageBubble::checkTexts(const UIMessage& message) const {
    QList<CheckedText> texts;
    for (const UIMessage::Part& part : message.parts) {
        const UIMessage::TextPart* text = part.asText();
        if (!text)
            continue;
        CheckedText checked;
        const qsizetype at = texts.size();
        if (m_drawn && at < m_textPrints.size() &&
            m_textPrints[at].isGrownInto(text->text, &checked.print))
            checked.grownFrom = m_textPrints[at];
        else
            checked.print = TextPrint(text->text);
        texts.append(checked);
    }
    return texts;
}

// Texts are compared by print because m_input no longer holds them. The rest of the input is
// compared with its texts blanked too, or any message with text would look changed.
bool MessageBubble::isDrawnFrom(const MessageBubbleInput& input,
                                const QList<CheckedText>& texts) const {
    if (texts.size() != m_textPrints.size())
        return false;
    for (qsizetype i = 0; i < texts.size(); ++i)
        if (texts[i].print != m_textPrints[i])
            return false;
    return withoutTexts(input) == m_input;
}

std::optional<CheckedText> MessageBubble::checkedText(int partIndex) const {
    const QList<UIMessage::Part>& parts = m_input.message.parts;
    if (partIndex < 0 || partIndex >= parts.size() || !parts[partIndex].asText())
        return std::nullopt;
    // Turns a message part index into a text index by counting the text parts before it. For parts
    // text, tool, text, text, part 3 has two texts before it and so takes entry 2.
    const auto at = std::count_if(parts.cbegin(), parts.cbegin() + partIndex,
                                  [](const UIMessage::Part& part) { return part.asText(); });
    // The checked texts are held only while setInput renders; at other times the list is empty and
    // a lookup ends here.
    if (at >= m_checkedTexts.size())
        return std::nullopt;
    return m_checkedTexts[at];
}

bool MessageBubble::setInput(const MessageBubbleInput& input) {
    // Each text is read once here, and what was found is handed to the
    // views that draw it.
    QList<CheckedText> texts = checkTexts(input.message);
    if (m_drawn && isDrawnFrom(input, texts))
        return false;
    // What every part row is drawn with besides its part: while it stays,
    // a row whose part is as it was is left as drawn.
    m_partContextChanged = !m_drawn || input.isSendDisabled != m_input.isSendDisabled ||
                           input.inFlight != m_input.inFlight ||
                           input.cardActions != m_input.cardActions ||
                           input.keptMemoryCallIds != m_input.keptMemoryCallIds ||
                           input.dismissedMemoryCallIds != m_input.dismissedMemoryCallIds ||
                           input.undoneMemoryCallIds != m_input.undoneMemoryCallIds ||
                           input.dayState != m_input.dayState;
    // The context comparison above needs the old input and render reads the new one, so the
    // assignment has to stand between them.
    m_input = input;
    m_drawn = true;
    ++renders;
    m_checkedTexts = std::move(texts);
    render();
    // The new prints become the base that the next input is compared with and grown from.
    m_textPrints.clear();
    for (const CheckedText& text : std::as_const(m_checkedTexts))
        m_textPrints.append(text.print);
    m_checkedTexts.clear();
    // Only after render, which still needs the full texts. From here on m_input knows the parts
    // but not their words.
    m_input = withoutTexts(std::move(m_input));
    return true;
}

// Looks the message up by id at the time of the call, so the answer has the texts and any later
// changes. If the model has no such row, the stored message is returned, with its text parts
// blank.
UIMessage MessageBubble::currentMessage() const {
    if (const ChatDayModel* days = m_model->dayModel()) {
        if (const int row = days->rowOf(m_input.message.id); row >= 0)
            return days->data(days->index(row), ChatDayModel::MessageRole).value<UIMessage>();
    }
    return m_input.message;
}

void MessageBubble::render() {
    // These maps are keyed by or point to child widgets, and rendering may retire some of them.
    // Emptying the maps first keeps retired widgets from being found later.
    m_swipeReplies.clear();
    m_flashAnchors.clear();
    m_anchors.clear();
    // Children keep their identity; the column is laid out again only when
    // its order changed, not for every change of one of its rows.
    m_order.clear();
    renderStub();
    if (m_input.message.role == UIMessage::Role::user)
        renderUser();
    else
        renderAssistant();
    // A retired widget can still sit in the column until it is deleted. It is not in m_order, so
    // the comparison fails and the column is rebuilt without it.
    bool sameOrder = m_column->count() == m_order.size();
    for (int i = 0; sameOrder && i < m_order.size(); ++i)
        sameOrder = m_column->itemAt(i)->widget() == m_order[i];
    if (!sameOrder) {
        // Deletes the layout items only; the widgets stay children of the body and are added again
        // in the new order.
        while (QLayoutItem* item = m_column->takeAt(0))
            delete item;
        for (QWidget* widget : std::as_const(m_order))
            m_column->addWidget(widget);
    }
    // A child created under a parent already on screen stays hidden until shown. On a hidden
    // bubble this is left out, as showing the bubble shows its children.
    if (isVisible())
        for (QWidget* widget : std::as_const(m_order))
            widget->show();
    updateGeometry();
    // The rows draw themselves as they change; the bubble draws only the
    // flash behind them, which follows them when it shows.
    if (const auto [anchor, strength] = flash(); anchor && strength > 0)
        update();
}

void MessageBubble::renderStub() {
    const ReplyToData* reply = replyOf(m_input.message);
    if (!reply) {
        retire(m_stub);
        return;
    }
    ReplyStub::Fields fields;
    fields.reply = *reply;
    fields.trailing = m_input.message.role == UIMessage::Role::user;
    // The stub is tappable only while the quoted message is loaded, as read
    // when the row is drawn.
    fields.tappable = m_model->bubbles().isOriginalLoaded(reply->messageId);
    if (m_stub) {
        m_stub->setFields(fields);
    } else {
        m_stub = new ReplyStub(fields, m_body);
        // Reads the stub's fields at the time of the tap, so a stub reused by setFields leads to
        // its current quote without a new connection.
        connect(m_stub, &ReplyStub::tapped, m_model, [stub = m_stub.data(), model = m_model] {
            const ReplyToData& quoted = stub->fields().reply;
            model->bubbles().scrollToOriginal(quoted.messageId, quoted.partIndex);
        });
    }
    m_order.append(m_stub);
}

void MessageBubble::renderUser() {
    const UIMessage& message = m_input.message;
    const QStringList images = MessageBubbleInput::imageReferences(message);
    if (images.isEmpty()) {
        retire(m_gallery);
    } else {
        if (m_gallery) {
            m_gallery->setUrls(images);
        } else {
            m_gallery = new UserImageGallery(m_images, images, m_body);
            connect(m_gallery, &UserImageGallery::imageTapped, m_model,
                    [gallery = m_gallery.data(), model = m_model](int index) {
                        model->bubbles().imageTapped(gallery->urls(), index);
                    });
        }
        m_order.append(m_gallery);
    }
    const QString text = MessageBubbleInput::messageText(message);
    // A message with images alone ends here, with no swipe reply and no anchor; anchorRect then
    // answers for its id with the whole bubble.
    if (text.isEmpty()) {
        retire(m_userText);
        return;
    }
    if (m_userText)
        m_userText->setText(text);
    else
        m_userText = new UserBubble(text, m_body);
    applyHighlight();
    m_order.append(m_userText);
    const QString id = message.id;
    // Holds its own copy of the text, since m_input's texts are blanked as soon as rendering is
    // over.
    m_swipeReplies.insert(m_userText, [id, text] {
        return ReplyToData{id, std::nullopt, QStringLiteral("user"),
                           ReplyToData::truncatedQuote(text), std::nullopt};
    });
    m_anchors.insert(id, m_userText);
}

AssistantPartRow::Fields MessageBubble::partFields(const UIMessage::Part& part) const {
    QPointer<ChatScreenModel> model = m_model;
    AssistantPartRow::Fields fields;
    fields.part = part;
    fields.cards = chatToolCardContext(*m_model);
    fields.cards.keptMemoryCallIds = m_input.keptMemoryCallIds;
    fields.cards.dismissedMemoryCallIds = m_input.dismissedMemoryCallIds;
    fields.cards.undoneMemoryCallIds = m_input.undoneMemoryCallIds;
    fields.dayState = m_model->dayState();
    fields.isCommitDisabled = m_input.isSendDisabled;
    fields.inFlight = m_input.inFlight;
    // A row may ask long after this call, so the model is held weakly and counts as having no
    // error once it is gone.
    fields.errorAtSettle = [model] { return model && model->errorAtSettle(); };
    fields.cardActions = m_input.cardActions;
    fields.images = m_images;
    fields.imageFolder = m_imageFolder;
    return fields;
}

AssistantPartRow* MessageBubble::newPartRow(const UIMessage::Part& part) {
    return newPartRow(partFields(part));
}

AssistantPartRow* MessageBubble::newPartRow(AssistantPartRow::Fields fields) {
    auto* row = new AssistantPartRow(std::move(fields), m_body);
    connect(row, &AssistantPartRow::imageTapped, m_model,
            [model = m_model](const QString& url) { model->bubbles().imageTapped({url}, 0); });
    return row;
}

void MessageBubble::renderAssistant() {
    const UIMessage& message = m_input.message;
    // Stays null when there is no day state or it holds nothing yet; the turn is then laid out
    // without a day.
    const DayState* day =
        m_input.dayState && m_input.dayState->state() ? &*m_input.dayState->state() : nullptr;
    const TurnLayout turn = TurnLayout::build(message.parts, day, m_searchRows);
    const QString id = message.id;
    // The quotes are worked out when a swipe asks for one, from the message
    // the row shows then: a streamed answer's text is not copied or held on
    // every flush for them.
    auto wholeReply = [this] {
        return ReplyToData{
            m_input.message.id, std::nullopt, QStringLiteral("assistant"),
            ReplyToData::truncatedQuote(MessageBubbleInput::messageText(currentMessage())),
            std::nullopt};
    };

    if (turn.activity.isEmpty()) {
        retire(m_accordion);
    } else {
        TurnActivityAccordion::Fields fields{turn.activity, m_input.isTurnStreaming,
                                             m_input.turnDuration};
        if (m_accordion)
            m_accordion->setFields(fields);
        else {
            m_accordion = new TurnActivityAccordion(fields, m_body);
            // It fades in when it appears on a row already on screen (the
            // first search of a streaming turn), not when a row is built.
            if (isVisible())
                ChatMotion::enter(m_accordion, {150});
        }
        m_order.append(m_accordion);
        m_swipeReplies.insert(m_accordion, wholeReply);
    }

    // Rows are matched to cards by id: a match is taken out of m_cards and reused, even if the
    // card moved. What is left in m_cards afterwards has no card in this turn and is retired.
    QHash<QString, AssistantPartRow*> kept;
    for (const TurnCardPart& card : turn.cards) {
        const QString key = card.id();
        AssistantPartRow* row = m_cards.take(key);
        // One card's change draws that card alone, however many the answer
        // holds.
        if (row && (m_partContextChanged || !(row->fields().part == card.part)))
            row->setFields(partFields(card.part));
        else if (!row)
            row = newPartRow(card.part);
        kept.insert(key, row);
        m_order.append(row);
        if (const auto* tool = card.part.asTool()) {
            const QString anchor = MessageBubbleInput::partAnchor(id, card.partIndex);
            m_anchors.insert(anchor, row);
            // A card answers to its own anchor and to the message's id, so highlighting the part
            // lights this card alone, while highlighting the message lights all tool cards and the
            // final text.
            m_flashAnchors.insert(row, {anchor, id});
            const int index = card.partIndex;
            // Summed up when a swipe asks for it, from the card as the
            // transcript holds it then: not for every card on every change.
            m_swipeReplies.insert(row, [this, id, index, part = *tool] {
                const QList<UIMessage::Part> parts = currentMessage().parts;
                const UIMessage::ToolPart* now =
                    index < parts.size() ? parts[index].asTool() : nullptr;
                // The part at this index may have changed since the draw. It is used only if its
                // call id still matches; otherwise the copy taken at render stands in.
                const UIMessage::ToolPart& shown = now && now->callId == part.callId ? *now : part;
                const auto summary =
                    ReplyToData::toolSummary(shown.name, shown.input, shown.output);
                return ReplyToData{id, index, QStringLiteral("assistant"),
                                   ReplyToData::truncatedQuote(summary.quote), summary.label};
            });
        }
    }
    for (AssistantPartRow* row : std::as_const(m_cards)) {
        // The loop gives constant elements, while retire needs a pointer it can reset, hence the
        // local one.
        QPointer<AssistantPartRow> gone = row;
        retire(gone);
    }
    m_cards = kept;

    if (!turn.finalText) {
        retire(m_finalText);
    } else {
        const auto part = UIMessage::Part::text(turn.finalText->id, turn.finalText->text);
        AssistantPartRow::Fields fields = partFields(part);
        // Hands the row the print already made by setInput, so the text need not be read again.
        fields.checkedText = checkedText(turn.finalText->partIndex);
        if (m_finalText)
            m_finalText->setFields(fields);
        else
            m_finalText = newPartRow(std::move(fields));
        // Links of the answer open through the app's opener.
        if (auto* bubble = m_finalText->findChild<AssistantTextBubble*>())
            bubble->markdown()->setOpener(m_opener);
        m_order.append(m_finalText);
        m_anchors.insert(id, m_finalText);
        m_flashAnchors.insert(m_finalText, {id});
        // Keeps the index rather than the text, so the quote is the answer as it stands at the
        // swipe. If that part is missing or no longer text, the quote is made from an empty
        // string.
        m_swipeReplies.insert(m_finalText, [this, index = turn.finalText->partIndex] {
            const QList<UIMessage::Part> parts = currentMessage().parts;
            const auto* part = index < parts.size() ? parts[index].asText() : nullptr;
            const QString text = part ? part->text : QString();
            return ReplyToData{m_input.message.id, std::nullopt, QStringLiteral("assistant"),
                               ReplyToData::truncatedQuote(text), std::nullopt};
        });
    }
    // Without a final text, the message's id leads to the topmost row instead, so scrolling to the
    // message still finds a place.
    if (!m_anchors.contains(id) && !m_order.isEmpty())
        m_anchors.insert(id, m_order.first());
}

// The rectangle is in the bubble's own coordinates, and includes any swipe shift of the body. An
// unknown anchor gives nothing, except the message's own id, which falls back to the whole bubble.
std::optional<QRect> MessageBubble::anchorRect(const QString& anchor) const {
    const QWidget* widget = m_anchors.value(anchor);
    if (!widget && anchor == m_input.message.id)
        return rect();
    if (!widget)
        return std::nullopt;
    return QRect(widget->mapTo(this, QPoint(0, 0)), widget->size());
}

AssistantPartRow* MessageBubble::cardRow(const QString& callId) const {
    // The key has to match the id that renderAssistant stores the card under; an unknown call
    // gives null.
    return m_cards.value(QStringLiteral("card-") + callId);
}

int MessageBubble::heightForWidth(int width) const {
    if (m_column->count() == 0)
        return 0;
    if (m_column->hasHeightForWidth())
        return m_column->totalHeightForWidth(width);
    return m_column->totalSizeHint().height();
}

QSize MessageBubble::sizeHint() const {
    // Before the first layout there is no width to measure with, so 360 stands in.
    const int w = width() > 0 ? width() : 360;
    return {w, heightForWidth(w)};
}

// Guesses a row's height from the message alone, without building widgets, and follows the order
// of render. A turn with activity and two tool cards gives 36, then 36 + 8 + 140 = 184, then 184 +
// 8 + 140 = 332.
int MessageBubble::estimatedHeight(const UIMessage& message, int width, const DayState* day) {
    int height = 0;
    // Adds a gap only between pieces, so the first has none above it and an empty piece adds
    // nothing.
    auto add = [&](int h) {
        if (h <= 0)
            return;
        height += (height > 0 ? spacing : 0) + h;
    };
    if (replyOf(message))
        add(44);
    if (message.role == UIMessage::Role::user) {
        const int images = int(MessageBubbleInput::imageReferences(message).size());
        if (images == 1)
            add(200);
        else if (images > 1)
            add((images + 1) / 2 * (UserImageGallery::tile + UserImageGallery::tileGap));
        const QString text = MessageBubbleInput::messageText(message);
        // The same sum as in UserBubble::bubbleRect; a change to one has to be made to both.
        if (!text.isEmpty())
            add(textBounds(userFont(), width - freeSide - 2 * padX, text).height() + 2 * padY);
        return height;
    }
    const TurnLayout turn = TurnLayout::build(message.parts, day);
    if (!turn.activity.isEmpty())
        add(36);
    for (const TurnCardPart& card : turn.cards)
        add(card.part.asTool() ? 140 : 200);
    if (turn.finalText && !turn.finalText->text.isEmpty()) {
        add(std::max(32,
                     wrappedHeight(assistantEstimateFont(), width - 72, turn.finalText->text) + 8));
    }
    return height;
}

void MessageBubble::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Keeps the current offset, so a resize during a swipe doesn't make the content jump back.
    m_body->setGeometry(int(m_offset), 0, width(), height());
}

std::pair<std::optional<QString>, qreal> MessageBubble::flash() const {
    // The flash fades in and out when the view keeps one; without it the
    // highlight is simply on or off.
    if (const HighlightFlash* fade = HighlightFlash::of(m_model))
        return {fade->anchor(), fade->intensity()};
    return {m_input.highlightedAnchor, 1.0};
}

void MessageBubble::applyHighlight() {
    const auto [anchor, strength] = flash();
    // The user's text answers to the message's id only. With no anchor the comparison is false,
    // which clears an earlier highlight.
    if (m_userText)
        m_userText->setHighlighted(anchor == m_input.message.id, strength);
    update();
}

void MessageBubble::paintEvent(QPaintEvent*) {
    // The highlight flash behind the text and tool rows that answer to the
    // highlighted anchor; the user's bubble flashes itself.
    const auto [anchor, strength] = flash();
    if (!anchor || strength <= 0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor flash = PulsePalette::color(PulseColor::PulseBlue);
    flash.setAlphaF(0.15 * strength);
    painter.setPen(Qt::NoPen);
    painter.setBrush(flash);
    for (auto it = m_flashAnchors.constBegin(); it != m_flashAnchors.constEnd(); ++it) {
        if (!it.value().contains(*anchor))
            continue;
        // Mapped afresh on every paint, so the flash follows rows that moved or grew. The margins
        // make it 12 wider and 8 higher than its row.
        const QRect r(it.key()->mapTo(this, QPoint(0, 0)), it.key()->size());
        painter.drawRoundedRect(r.adjusted(-6, -4, 6, 4), 10, 10);
    }
}

std::optional<ReplyToData> MessageBubble::swipeReplyAt(QWidget* widget) const {
    // Climbs from the innermost widget, so a press on a label inside a card finds the card's
    // reply. It stops at the bubble, and a null widget gives nothing.
    for (QWidget* w = widget; w && w != this; w = w->parentWidget())
        if (const auto it = m_swipeReplies.constFind(w); it != m_swipeReplies.constEnd())
            return (*it)();
    return std::nullopt;
}

// Moves the body, not the bubble, so mouse positions reported to the bubble keep the same origin
// during the swipe. The fraction is dropped: 12.7 places the body at 12.
void MessageBubble::setOffset(qreal offset) {
    m_offset = offset;
    m_body->setGeometry(int(m_offset), 0, width(), height());
}

void MessageBubble::mousePressEvent(QMouseEvent* event) {
    // A press the pieces did not take: a swipe may start here.
    QWidget* under = childAt(event->position().toPoint());
    // The reply is worked out at the press and kept, so a message that changes during the swipe
    // doesn't alter what gets quoted.
    m_swipeReply = event->button() == Qt::LeftButton ? swipeReplyAt(under) : std::nullopt;
    if (!m_swipeReply) {
        // With nothing to quote here, the press is left to the parent widgets.
        event->ignore();
        return;
    }
    m_swipe.press(event->position());
    event->accept();
}

void MessageBubble::mouseMoveEvent(QMouseEvent* event) {
    if (!m_swipeReply)
        return;
    // Read before move, which may start or end the swipe; the comparison below repaints only on
    // such a change.
    const bool wasActive = m_swipe.active();
    switch (m_swipe.move(event->position())) {
    case SwipeToReply::Haptic::crossed:
        Haptics::impact(HapticImpactStyle::medium);
        break;
    case SwipeToReply::Haptic::back:
        Haptics::impact(HapticImpactStyle::light);
        break;
    case SwipeToReply::Haptic::none:
        break;
    }
    if (m_swipe.active())
        setOffset(m_swipe.currentOffset());
    if (wasActive != m_swipe.active())
        update();
}

void MessageBubble::mouseReleaseEvent(QMouseEvent* event) {
    // Takes the reply and clears it in one step, so moves after the release are ignored until a
    // new press.
    const auto reply = std::exchange(m_swipeReply, std::nullopt);
    if (!reply) {
        event->ignore();
        return;
    }
    // The body goes back to its place whether or not the swipe went far enough; only the staging
    // depends on the result.
    const bool trigger = m_swipe.release();
    setOffset(0);
    if (trigger)
        m_model->bubbles().stageReply(*reply);
}
