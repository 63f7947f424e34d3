#pragma once

#include <QString>
#include <QStringView>

#include <array>

// What a view drew a text from, without holding the text: its length and a
// digest of its characters, so that a later text can be checked to be the
// same one or to start with it (a streamed answer grows at its end) in one
// pass over that later text. A view that kept the text itself would share
// the chat store's buffer, and the store's next append would then copy the
// whole answer.
class TextPrint {
public:
    TextPrint() = default;
    explicit TextPrint(QStringView text);

    qsizetype size() const { return m_size; }
    // Whether `text` is the text printed.
    bool matches(QStringView text) const;
    // Whether `text` is longer than the text printed and starts with it.
    // When it is, `whole` (if given) gets the print of all of `text`, made
    // in the same pass.
    bool isGrownInto(QStringView text, TextPrint* whole = nullptr) const;

private:
    // The characters are read in blocks of 32 bytes, one 64-bit word for
    // each of four lanes; the characters after the last whole block are
    // kept as they are.
    static constexpr qsizetype blockCharacters = 16;
    using Lanes = std::array<quint64, 4>;
    static Lanes start();
    static void digest(Lanes& lanes, const QChar* blocks, qsizetype count);
    // Whether `text` starts with the printed text; on a match, digests the
    // rest of `text` into `whole`.
    bool startsBy(QStringView text, TextPrint* whole) const;

    qsizetype m_size = 0;
    Lanes m_lanes = start();
    std::array<char16_t, blockCharacters> m_tail{};
};
