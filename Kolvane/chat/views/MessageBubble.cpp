#include "chat/views/MessageBubble.h"

#include "chat/ChatDayModel.h"
#include "chat/ChatScreenModel.h"
#include "chat/ReplyToData.h"
#include "chat/views/HighlightFlash.h"
#include "chat/views/MessageImages.h"
#include "chat/views/TurnLayout.h"
#include "ui/CapsulePath.h"
#include "ui/PulseFont.h"
#include "ui/PulsePalette.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

namespace {

// A tool part's row until its card is hosted: "<label> · <summary>", or the
// label alone when they read the same.
QString toolPillText(const UIMessage::ToolPart& tool) {
    const auto summary = ReplyToData::toolSummary(tool.name, tool.input, tool.output);
    if (summary.quote.isEmpty() || summary.quote == summary.label)
        return summary.label;
    return summary.label + QStringLiteral(" · ") + summary.quote;
}

constexpr int spacing = 8;
constexpr int padX = 14;
constexpr int padY = 10;
constexpr int stubHeight = 40;
constexpr int tile = 96;
constexpr int thumbHeight = 160;
constexpr int pillHeight = 32;
constexpr int activityHeight = 24;

quint64 paints = 0;

QFont userFont() {
    return PulseFont::makeSystem(MessageBubble::userTextSize, QFont::Normal);
}

QFont assistantFont() {
    QFont font = PulseFont::makeSystem(MessageBubble::assistantTextSize, QFont::Normal);
    font.setStyleHint(QFont::Serif);
    font.setFamilies(
        {QStringLiteral("Noto Serif"), QStringLiteral("DejaVu Serif"), QStringLiteral("serif")});
    return font;
}

QRect textBounds(const QFont& font, int width, const QString& text) {
    return QFontMetrics(font).boundingRect(QRect(0, 0, std::max(1, width), 100000),
                                           Qt::TextWordWrap, text);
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

} // namespace

MessageBubble::MessageBubble(ChatScreenModel* model, MessageImages* images, QObject* parent)
    : QStyledItemDelegate(parent)
    , m_model(model)
    , m_images(images) {}

quint64 MessageBubble::paintCount() {
    return paints;
}

void MessageBubble::setSwipe(const QString& messageId, qreal offset) {
    m_swipeId = messageId;
    m_swipeOffset = offset;
}

MessageBubble::Layout MessageBubble::layout(const UIMessage& message, int width,
                                            const DayStateStore* dayState) {
    Layout out;
    int y = 0;
    auto add = [&](Piece piece, int height) {
        if (!out.pieces.isEmpty())
            y += spacing;
        piece.rect.moveTop(y);
        piece.rect.setHeight(height);
        y += height;
        out.pieces.append(std::move(piece));
    };
    const bool user = message.role == UIMessage::Role::user;
    const QString role = user ? QStringLiteral("user") : QStringLiteral("assistant");
    if (const UIMessage::Part* replyPart = [&]() -> const UIMessage::Part* {
            for (const auto& part : message.parts)
                if (part.asReplyTo())
                    return &part;
            return nullptr;
        }()) {
        const ReplyToData& reply = *replyPart->asReplyTo();
        const int w = std::min(width - 40, 320);
        Piece stub{Element::replyStub, QRect(user ? width - w : avatar + spacing, 0, w, 0),
                   reply.quote,        reply.label.value_or(QString()),
                   std::nullopt,       std::nullopt};
        stub.anchor = reply.messageId;
        stub.partIndex = reply.partIndex.value_or(-1);
        add(stub, stubHeight);
    }
    if (user) {
        const QStringList images = MessageBubbleInput::imageReferences(message);
        if (!images.isEmpty()) {
            const int w = int(images.size()) * (tile + spacing) - spacing;
            Piece gallery{Element::userImages, QRect(std::max(0, width - w), 0, w, 0)};
            gallery.images = images;
            add(gallery, tile);
        }
        const QString text = MessageBubbleInput::messageText(message);
        if (!text.isEmpty()) {
            const QRect bounds = textBounds(userFont(), width - 40 - 2 * padX, text);
            const int w = bounds.width() + 2 * padX;
            Piece bubble{Element::userText, QRect(width - w, 0, w, 0), text};
            bubble.anchor = message.id;
            bubble.swipeReply = ReplyToData{message.id, std::nullopt, role,
                                            ReplyToData::truncatedQuote(text), std::nullopt};
            add(bubble, bounds.height() + 2 * padY);
        }
        out.height = y;
        return out;
    }
    const DayState* day = dayState && dayState->state() ? &*dayState->state() : nullptr;
    const TurnLayout turn = TurnLayout::build(message.parts, day);
    const int left = avatar + spacing;
    const int columnWidth = std::max(40, width - left - 32);
    if (!turn.activity.isEmpty()) {
        Piece activity{Element::activity, QRect(left, 0, columnWidth, 0)};
        bool streaming = false;
        for (const TurnActivityItem& item : turn.activity) {
            if (const auto* reasoning = std::get_if<TurnActivityItem::Reasoning>(&item.value))
                streaming = streaming || reasoning->isStreaming;
        }
        activity.text =
            streaming ? tr("Thinking…") : tr("%n step(s)", nullptr, int(turn.activity.size()));
        activity.swipeReply = ReplyToData{
            message.id, std::nullopt, role,
            ReplyToData::truncatedQuote(MessageBubbleInput::messageText(message)), std::nullopt};
        add(activity, activityHeight);
    }
    for (const TurnCardPart& card : turn.cards) {
        if (const auto* tool = card.part.asTool()) {
            Piece row{Element::toolRow, QRect(0, 0, width, 0), toolPillText(*tool)};
            row.anchor = MessageBubbleInput::partAnchor(message.id, card.partIndex);
            row.partIndex = card.partIndex;
            const auto summary = ReplyToData::toolSummary(tool->name, tool->input, tool->output);
            row.swipeReply = ReplyToData{message.id, card.partIndex, role,
                                         ReplyToData::truncatedQuote(summary.quote), summary.label};
            add(row, pillHeight);
        } else if (const auto* file = card.part.asFile()) {
            if (!file->mediaType.startsWith(u"image/"))
                continue;
            Piece row{Element::imageRow, QRect(left, 0, std::min(columnWidth, 240), 0)};
            row.images = {file->url};
            row.partIndex = card.partIndex;
            add(row, thumbHeight);
        }
    }
    if (turn.finalText && !turn.finalText->text.isEmpty()) {
        const QRect bounds = textBounds(assistantFont(), columnWidth, turn.finalText->text);
        Piece text{Element::finalText, QRect(0, 0, width, 0), turn.finalText->text};
        text.anchor = message.id;
        text.partIndex = turn.finalText->partIndex;
        text.swipeReply =
            ReplyToData{message.id, std::nullopt, role,
                        ReplyToData::truncatedQuote(turn.finalText->text), std::nullopt};
        add(text, std::max(avatar, bounds.height() + 4));
    }
    out.height = y;
    return out;
}

QSize MessageBubble::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const UIMessage message = index.data(ChatDayModel::MessageRole).value<UIMessage>();
    const int width = option.rect.width() > 0 ? option.rect.width() : 360;
    if (const auto it = m_sizes.constFind(message.id);
        it != m_sizes.constEnd() && it->width == width && it->message == message)
        return it->size;
    const QSize size(width, layout(message, width, m_model->dayState()).height + 12);
    m_sizes.insert(message.id, {message, width, size});
    return size;
}

bool MessageBubble::heightChanged(const QModelIndex& index, int width) const {
    const QString id = index.data(ChatDayModel::IdRole).toString();
    const auto it = m_sizes.constFind(id);
    if (it == m_sizes.constEnd())
        return true;
    const int before = it->size.height();
    QStyleOptionViewItem option;
    option.rect = QRect(0, 0, width, 0);
    return sizeHint(option, index).height() != before;
}

void MessageBubble::paint(QPainter* painter, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const {
    ++paints;
    const UIMessage message = index.data(ChatDayModel::MessageRole).value<UIMessage>();
    const MessageBubbleInput input = m_model->bubbleInput(message);
    const Layout pieces = layout(message, option.rect.width(), m_model->dayState());
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    QPoint origin = option.rect.topLeft() + QPoint(0, 6);
    if (message.id == m_swipeId)
        origin.rx() += int(m_swipeOffset);
    for (const Piece& piece : pieces.pieces)
        paintPiece(painter, piece, origin, input);
    painter->restore();
}

void MessageBubble::paintPiece(QPainter* painter, const Piece& piece, const QPoint& origin,
                               const MessageBubbleInput& input) const {
    const QRect r = piece.rect.translated(origin);
    // The flash fades in and out; without one the highlight is on or off.
    const HighlightFlash* fade = HighlightFlash::of(m_model);
    const std::optional<QString>& flashed = fade ? fade->anchor() : input.highlightedAnchor;
    const qreal strength = fade ? fade->intensity() : 1.0;
    const bool highlighted = piece.anchor && flashed && strength > 0 &&
                             (*flashed == *piece.anchor ||
                              (piece.element == Element::toolRow && *flashed == input.message.id));
    auto paintAvatar = [&](int top) {
        const QRectF circle(origin.x(), top, avatar, avatar);
        painter->setPen(Qt::NoPen);
        painter->setBrush(PulsePalette::color(PulseColor::PulseBlue));
        painter->drawEllipse(circle);
        painter->setPen(Qt::white);
        painter->setFont(PulseFont::makeSystem(14, QFont::Bold));
        painter->drawText(circle, Qt::AlignCenter, QStringLiteral("⚡"));
    };
    auto paintImage = [&](const QRect& rect, const QString& reference) {
        QPainterPath clip;
        clip.addRoundedRect(rect, 12, 12);
        painter->save();
        painter->setClipPath(clip);
        const auto image = m_images ? m_images->image(reference) : std::nullopt;
        if (image)
            painter->drawImage(rect, image->scaled(rect.size() * 2, Qt::KeepAspectRatioByExpanding,
                                                   Qt::SmoothTransformation));
        else
            painter->fillRect(rect, PulsePalette::color(PulseColor::PulseSurface2));
        painter->restore();
        if (!image) {
            painter->setPen(PulsePalette::color(PulseColor::PulseInkMute));
            painter->setFont(PulseFont::makeSystem(20, QFont::Normal));
            painter->drawText(rect, Qt::AlignCenter, QStringLiteral("🖼"));
        }
    };
    switch (piece.element) {
    case Element::replyStub: {
        QColor fill = PulsePalette::color(PulseColor::PulseSurface2);
        painter->setPen(Qt::NoPen);
        painter->setBrush(fill);
        painter->drawRoundedRect(r, 10, 10);
        painter->fillRect(QRect(r.left(), r.top() + 6, 3, r.height() - 12),
                          PulsePalette::color(PulseColor::PulseBlue));
        const bool active = m_model->isOriginalLoaded(*piece.anchor);
        painter->setPen(
            PulsePalette::color(active ? PulseColor::PulseInkSoft : PulseColor::PulseInkMute));
        painter->setFont(PulseFont::makeSystem(12, QFont::Normal));
        const QString line =
            piece.label.isEmpty() ? piece.text : piece.label + QStringLiteral(": ") + piece.text;
        painter->drawText(
            r.adjusted(12, 0, -8, 0), Qt::AlignVCenter | Qt::AlignLeft,
            QFontMetrics(painter->font()).elidedText(line, Qt::ElideRight, r.width() - 20));
        break;
    }
    case Element::userImages: {
        int x = r.left();
        for (const QString& reference : piece.images) {
            paintImage(QRect(x, r.top(), tile, tile), reference);
            x += tile + spacing;
        }
        break;
    }
    case Element::userText: {
        QColor fill = PulsePalette::color(PulseColor::PulseUserBubble);
        painter->fillPath(userBubblePath(r), fill);
        if (highlighted) {
            QColor flash = PulsePalette::color(PulseColor::PulseBlue);
            flash.setAlphaF(0.25 * strength);
            painter->fillPath(userBubblePath(r), flash);
        }
        painter->setPen(PulsePalette::color(PulseColor::PulseInk));
        painter->setFont(userFont());
        painter->drawText(r.adjusted(padX, padY, -padX, -padY), Qt::TextWordWrap, piece.text);
        break;
    }
    case Element::activity: {
        painter->setPen(PulsePalette::color(PulseColor::PulseInkSoft));
        painter->setFont(PulseFont::makeSystem(13, QFont::DemiBold));
        QString text = piece.text;
        if (input.turnDuration)
            text += QStringLiteral(" · %1 s").arg(qRound(*input.turnDuration));
        painter->drawText(r, Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("› ") + text);
        break;
    }
    case Element::toolRow: {
        paintAvatar(r.top());
        const QFont font = PulseFont::makeSystem(13, QFont::DemiBold);
        const int w = std::min(r.width() - avatar - spacing,
                               QFontMetrics(font).horizontalAdvance(piece.text) + 24);
        const QRectF pill(r.left() + avatar + spacing, r.top() + 2, w, 28);
        painter->fillPath(capsule(pill), PulsePalette::color(PulseColor::PulseSurface2));
        if (highlighted) {
            QColor flash = PulsePalette::color(PulseColor::PulseBlue);
            flash.setAlphaF(0.25 * strength);
            painter->fillPath(capsule(pill), flash);
        }
        painter->setFont(font);
        painter->setPen(PulsePalette::color(PulseColor::PulseInkSoft));
        painter->drawText(pill, Qt::AlignCenter,
                          QFontMetrics(font).elidedText(piece.text, Qt::ElideRight, w - 16));
        break;
    }
    case Element::imageRow:
        paintAvatar(r.top());
        paintImage(r, piece.images.value(0));
        break;
    case Element::finalText: {
        paintAvatar(r.top());
        const QRect text = r.adjusted(avatar + spacing, 4, -32, 0);
        if (highlighted) {
            QColor flash = PulsePalette::color(PulseColor::PulseBlue);
            flash.setAlphaF(0.15 * strength);
            painter->setPen(Qt::NoPen);
            painter->setBrush(flash);
            painter->drawRoundedRect(text.adjusted(-6, -4, 6, 4), 8, 8);
        }
        painter->setPen(PulsePalette::color(PulseColor::PulseInk));
        painter->setFont(assistantFont());
        painter->drawText(text, Qt::TextWordWrap, piece.text);
        break;
    }
    }
}
