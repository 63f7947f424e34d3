#include "chat/ReplyToData.h"

#include <QHashFunctions>
#include <QTextBoundaryFinder>

namespace {

constexpr qsizetype quoteLimit = 160;

bool isHorizontalSpace(QChar c) {
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

QString trimmedHorizontal(const QString& text) {
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isHorizontalSpace(text.at(start)))
        ++start;
    while (end > start && isHorizontalSpace(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

// The offset in UTF-16 units after the first `limit` grapheme clusters, or
// nothing when the text holds no more than `limit` of them.
std::optional<qsizetype> offsetAfterGraphemes(const QString& text, qsizetype limit) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    qsizetype position = 0;
    while ((position = finder.toNextBoundary()) != -1) {
        if (position == 0)
            continue;
        ++count;
        if (count == limit)
            return position < text.size() ? std::optional<qsizetype>(position) : std::nullopt;
    }
    return std::nullopt;
}

} // namespace

ReplyToData ReplyToData::fromJson(const JsonReader& json) {
    ReplyToData reply;
    reply.messageId = json.read<QString>(QStringLiteral("messageId"));
    reply.partIndex = json.readIfPresent<qint64>(QStringLiteral("partIndex"));
    reply.role = json.read<QString>(QStringLiteral("role"));
    reply.quote = json.read<QString>(QStringLiteral("quote"));
    reply.label = json.readIfPresent<QString>(QStringLiteral("label"));
    return reply;
}

QJsonObject ReplyToData::toJson() const {
    QJsonObject object;
    object.insert(QStringLiteral("messageId"), messageId);
    if (partIndex)
        object.insert(QStringLiteral("partIndex"), *partIndex);
    object.insert(QStringLiteral("role"), role);
    object.insert(QStringLiteral("quote"), quote);
    if (label)
        object.insert(QStringLiteral("label"), *label);
    return object;
}

namespace {

QString flattened(QString text) {
    text.replace(u'\n', u' ');
    text.replace(u'\r', u' ');
    return text;
}

QString quoteOf(const QString& text) {
    const QString trimmed = trimmedHorizontal(flattened(text));
    const auto cut = offsetAfterGraphemes(trimmed, quoteLimit);
    if (!cut)
        return trimmed;
    const QString head = trimmed.left(*cut);
    const qsizetype lastSpace = head.lastIndexOf(u' ');
    if (lastSpace >= 0) {
        const QString beforeSpace = trimmedHorizontal(head.left(lastSpace));
        if (!beforeSpace.isEmpty())
            return beforeSpace + QChar(0x2026);
    }
    return trimmedHorizontal(head) + QChar(0x2026);
}

} // namespace

// Only the start of a text shows in its quote, so a long one (a whole
// answer) is quoted from a window at its start rather than copied whole: a
// window that holds more user-perceived characters than the limit, and one
// more after them, cuts where the whole text would.
QString ReplyToData::truncatedQuote(const QString& text) {
    qsizetype start = 0;
    while (start < text.size() && (text.at(start) == u'\n' || text.at(start) == u'\r' ||
                                   isHorizontalSpace(text.at(start))))
        ++start;
    for (qsizetype window = 4096;; window *= 2) {
        if (text.size() - start <= window)
            return quoteOf(text.mid(start));
        const QString head = text.mid(start, window);
        if (offsetAfterGraphemes(trimmedHorizontal(flattened(head)), quoteLimit + 1))
            return quoteOf(head);
    }
}

size_t qHash(const ReplyToData& reply, size_t seed) {
    QtPrivate::QHashCombine combine;
    seed = combine(seed, reply.messageId);
    seed = combine(seed, reply.partIndex ? 1 : 0);
    if (reply.partIndex)
        seed = combine(seed, *reply.partIndex);
    seed = combine(seed, reply.role);
    seed = combine(seed, reply.quote);
    seed = combine(seed, reply.label ? 1 : 0);
    if (reply.label)
        seed = combine(seed, *reply.label);
    return seed;
}
