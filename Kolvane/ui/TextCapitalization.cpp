/*
 * Builds the result in one pass, copying separators as they come and recasing each word when the
 * separator after it, or the end of the text, is reached.
 */
#include "ui/TextCapitalization.h"

QString capitalizedWords(const QString& text, const QLocale& locale,
                         const QString& alsoSeparating) {
    QString result;
    result.reserve(text.size());
    qsizetype wordStart = -1;
    // Does nothing when no word is open, so runs of separators are safe. An open word has at least
    // one character, which at(0) relies on.
    auto flush = [&](qsizetype end) {
        if (wordStart < 0)
            return;
        const QString word = text.mid(wordStart, end - wordStart);
        // The first letter may be a surrogate pair; take it whole.
        const qsizetype firstLength = word.at(0).isHighSurrogate() && word.size() > 1 ? 2 : 1;
        result += locale.toUpper(word.left(firstLength)) + locale.toLower(word.mid(firstLength));
        wordStart = -1;
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i).isSpace() || alsoSeparating.contains(text.at(i))) {
            flush(i);
            result += text.at(i);
        } else if (wordStart < 0) {
            wordStart = i;
        }
    }
    // The last word has no separator after it to close it.
    flush(text.size());
    return result;
}
