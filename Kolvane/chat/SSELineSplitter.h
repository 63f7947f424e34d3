#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <algorithm>
#include <cstring>
#include <utility>

// Splits a byte stream into lines at LF, CR LF or CR, as the bytes arrive.
// An unfinished line is kept across chunks, and a CR at the end of one chunk
// followed by an LF at the start of the next is one line break. Each byte is
// looked at a bounded number of times, so the cost stays linear in the stream
// whatever the chunking.
//
// A line may not grow past `maxLineLength` bytes (its line break not
// counted): a peer that never sends a line break would otherwise grow the
// kept line without bound. Past it the splitter stops for good and says so.
class SSELineSplitter {
public:
    static constexpr qsizetype defaultMaxLineLength = 16 * 1024 * 1024;

    explicit SSELineSplitter(qsizetype maxLineLength = defaultMaxLineLength)
        : m_maxLineLength(maxLineLength) {}

    // Calls `onLine(QByteArrayView line)` for every line the chunk completes,
    // without its line break. `onLine` returns false to stop: the rest of the
    // chunk is then dropped, and feed returns false. It returns false too once
    // a line is longer than the limit (overflowed() then tells). The view is
    // only valid during the call.
    template <class OnLine>
    bool feed(QByteArrayView chunk, OnLine&& onLine);

    // The end of the stream: hands on the last line when it had no line break.
    template <class OnLine>
    void finish(OnLine&& onLine);

    // A line was longer than the limit; nothing further is split.
    bool overflowed() const { return m_overflowed; }
    qsizetype maxLineLength() const { return m_maxLineLength; }

private:
    bool overflow() {
        m_overflowed = true;
        m_partial = QByteArray();
        return false;
    }

    QByteArray m_partial;
    qsizetype m_maxLineLength;
    bool m_afterCR = false; // the previous chunk ended in CR
    bool m_overflowed = false;
};

template <class OnLine>
bool SSELineSplitter::feed(QByteArrayView chunk, OnLine&& onLine) {
    if (m_overflowed)
        return false;
    const char* data = chunk.data();
    const qsizetype size = chunk.size();
    qsizetype i = 0;
    if (m_afterCR && size > 0) {
        m_afterCR = false;
        if (data[0] == '\n')
            i = 1;
    }
    // The next LF and CR at or after i; `size` when the chunk has none left.
    // Each is searched again only once i has passed it, so no byte is
    // scanned more than twice.
    const auto find = [&](char c, qsizetype from) -> qsizetype {
        if (from >= size)
            return size;
        const void* hit = std::memchr(data + from, c, static_cast<size_t>(size - from));
        return hit ? static_cast<const char*>(hit) - data : size;
    };
    qsizetype nextLF = find('\n', i);
    qsizetype nextCR = find('\r', i);
    qsizetype start = i;
    while (true) {
        if (nextLF < start)
            nextLF = find('\n', start);
        if (nextCR < start)
            nextCR = find('\r', start);
        const qsizetype end = std::min(nextLF, nextCR);
        if (end >= size)
            break;
        const qsizetype length = m_partial.size() + (end - start);
        if (length > m_maxLineLength)
            return overflow();
        bool goOn;
        if (m_partial.isEmpty()) {
            goOn = onLine(QByteArrayView(data + start, end - start));
        } else {
            m_partial.append(data + start, end - start);
            goOn = onLine(QByteArrayView(m_partial));
            m_partial.resize(0);
        }
        qsizetype next = end + 1;
        if (data[end] == '\r') {
            if (next < size) {
                if (data[next] == '\n')
                    ++next;
            } else {
                m_afterCR = true;
            }
        }
        start = next;
        if (!goOn)
            return false;
    }
    if (start < size) {
        if (m_partial.size() + (size - start) > m_maxLineLength)
            return overflow();
        m_partial.append(data + start, size - start);
    }
    return true;
}

template <class OnLine>
void SSELineSplitter::finish(OnLine&& onLine) {
    m_afterCR = false;
    if (m_overflowed || m_partial.isEmpty())
        return;
    const QByteArray last = std::exchange(m_partial, QByteArray());
    onLine(QByteArrayView(last));
}
