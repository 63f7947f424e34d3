/*
 * Folds a text into four 64-bit lanes, 16 characters at a time, and keeps the remainder of under
 * 16 characters as it is. A later text is checked by digesting the same length of it and comparing
 * lanes and remainder. The lanes get no finishing step, so the digest of a matched prefix can be
 * carried on over the added characters.
 */
#include "chat/views/TextPrint.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr quint64 prime1 = 0x9E3779B185EBCA87ULL;
constexpr quint64 prime2 = 0xC2B2AE3D27D4EB4FULL;

constexpr quint64 rotateLeft(quint64 value, int bits) {
    return (value << bits) | (value >> (64 - bits));
}

} // namespace

TextPrint::Lanes TextPrint::start() {
    return {prime1 + prime2, prime2, 0, 0 - prime1};
}

void TextPrint::digest(Lanes& lanes, const QChar* blocks, qsizetype count) {
    const char* bytes = reinterpret_cast<const char*>(blocks);
    for (qsizetype block = 0; block < count; ++block, bytes += 32) {
        for (int lane = 0; lane < 4; ++lane) {
            quint64 word;
            // Copied rather than read through a cast pointer, since QChar data need not be aligned
            // for 64-bit reads.
            std::memcpy(&word, bytes + lane * 8, sizeof word);
            lanes[lane] = rotateLeft(lanes[lane] + word * prime2, 31) * prime1;
        }
    }
}

TextPrint::TextPrint(QStringView text) {
    const qsizetype blocks = text.size() / blockCharacters;
    digest(m_lanes, text.data(), blocks);
    m_size = text.size();
    std::copy(text.utf16() + blocks * blockCharacters, text.utf16() + text.size(), m_tail.begin());
}

// Needs text.size() >= m_size, which both callers check first.
bool TextPrint::startsBy(QStringView text, TextPrint* whole) const {
    const qsizetype blocks = m_size / blockCharacters;
    Lanes lanes = start();
    digest(lanes, text.data(), blocks);
    if (lanes != m_lanes)
        return false;
    const char16_t* rest = text.utf16() + blocks * blockCharacters;
    if (!std::equal(rest, text.utf16() + m_size, m_tail.begin()))
        return false;
    if (whole) {
        // With 40 characters printed and 70 given, two blocks are already digested, two more
        // follow from character 32, and six go to the tail.
        const qsizetype allBlocks = text.size() / blockCharacters;
        digest(lanes, text.data() + blocks * blockCharacters, allBlocks - blocks);
        whole->m_lanes = lanes;
        whole->m_size = text.size();
        std::copy(text.utf16() + allBlocks * blockCharacters, text.utf16() + text.size(),
                  whole->m_tail.begin());
    }
    return true;
}

bool TextPrint::matches(QStringView text) const {
    return text.size() == m_size && startsBy(text, nullptr);
}

bool TextPrint::isGrownInto(QStringView text, TextPrint* whole) const {
    return text.size() > m_size && startsBy(text, whole);
}
