#include "chat/views/TextPrint.h"

#include <QHash>
#include <QHashFunctions>

namespace {

// Random per process, so that no text can be made to hash as another one
// does.
size_t startingSeed() {
    return QHashSeed::globalSeed();
}

} // namespace

TextPrint::TextPrint()
    : TextPrint(QStringView()) {}

TextPrint::TextPrint(QStringView text) {
    extend(startingSeed(), text, 0);
}

size_t TextPrint::chunksHash(size_t seed, QStringView text) {
    const qsizetype whole = text.size() - text.size() % chunkCharacters;
    for (qsizetype at = 0; at < whole; at += chunkCharacters)
        seed = qHash(text.sliced(at, chunkCharacters), seed);
    return seed;
}

void TextPrint::extend(size_t chunks, QStringView text, qsizetype from) {
    const QStringView rest = text.sliced(from);
    m_chunks = chunksHash(chunks, rest);
    m_tail = qHash(rest.sliced(rest.size() - rest.size() % chunkCharacters), m_chunks);
    m_size = text.size();
}

bool TextPrint::matches(QStringView text) const {
    return text.size() == m_size && TextPrint(text) == *this;
}

bool TextPrint::isGrownInto(QStringView text, TextPrint* whole) const {
    if (text.size() <= m_size)
        return false;
    const qsizetype chunked = m_size - m_size % chunkCharacters;
    const size_t chunks = chunksHash(startingSeed(), text.first(chunked));
    if (chunks != m_chunks || qHash(text.sliced(chunked, m_size - chunked), chunks) != m_tail)
        return false;
    if (whole)
        whole->extend(chunks, text, chunked);
    return true;
}
