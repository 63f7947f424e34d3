#pragma once

#include <QString>
#include <QStringView>

#include <cstddef>
#include <optional>

// What a view drew a text from, without holding the text: its length and a
// hash of its characters, so that a later text can be checked to be the
// same one or to start with it (a streamed answer grows at its end) in one
// pass over that later text. A view that kept the text itself would share
// the chat store's buffer, and the store's next append would then copy the
// whole answer.
class TextPrint {
public:
    // The print of the empty text.
    TextPrint();
    explicit TextPrint(QStringView text);

    qsizetype size() const { return m_size; }
    // Whether `text` is the text printed.
    bool matches(QStringView text) const;
    // Whether `text` is longer than the text printed and starts with it.
    // When it is, `whole` (if given) gets the print of all of `text`, made
    // in the same pass.
    bool isGrownInto(QStringView text, TextPrint* whole = nullptr) const;

    // Equal prints are prints of the same text.
    friend bool operator==(const TextPrint&, const TextPrint&) = default;

private:
    // The text is hashed in chunks, each chunk's hash seeded with the hash
    // of the chunks before it, so that the hash of a text's whole chunks is
    // also the start of the hash of any longer text that begins with it.
    static constexpr qsizetype chunkCharacters = 4096;
    // The hash of `seed` continued over the whole chunks of `text`.
    static size_t chunksHash(size_t seed, QStringView text);
    // Makes this the print of `text`, whose first `from` characters (a
    // whole number of chunks) hash to `chunks`.
    void extend(size_t chunks, QStringView text, qsizetype from);

    qsizetype m_size = 0;
    // The hash of the whole chunks, and of the characters after them,
    // seeded with the first.
    size_t m_chunks = 0;
    size_t m_tail = 0;
};

// The print of a text that a caller has already read, and the print of an
// earlier text that it found the text to start with: handed down to the
// views that draw the text, so that they need not read it again.
struct CheckedText {
    TextPrint print;
    std::optional<TextPrint> grownFrom;
};
