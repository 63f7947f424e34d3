#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <utility>

// Splits a byte stream into lines at LF, CR LF or CR, as the bytes arrive.
// An unfinished line is kept across chunks, and a CR at the end of one chunk
// followed by an LF at the start of the next is one line break. Each byte is
// looked at once, so the cost stays linear in the stream whatever the chunking.
class SSELineSplitter {
public:
    // Calls `onLine(QByteArrayView line)` for every line the chunk completes,
    // without its line break. `onLine` returns false to stop: the rest of the
    // chunk is then dropped, and feed returns false. The view is only valid
    // during the call.
    template <class OnLine>
    bool feed(QByteArrayView chunk, OnLine&& onLine);

    // The end of the stream: hands on the last line when it had no line break.
    template <class OnLine>
    void finish(OnLine&& onLine);

private:
    QByteArray m_partial;
    bool m_afterCR = false; // the previous chunk ended in CR
};

template <class OnLine>
bool SSELineSplitter::feed(QByteArrayView chunk, OnLine&& onLine) {
    const char* data = chunk.data();
    const qsizetype size = chunk.size();
    qsizetype i = 0;
    if (m_afterCR && size > 0) {
        m_afterCR = false;
        if (data[0] == '\n')
            i = 1;
    }
    qsizetype start = i;
    while (i < size) {
        const char c = data[i];
        if (c != '\n' && c != '\r') {
            ++i;
            continue;
        }
        bool goOn;
        if (m_partial.isEmpty()) {
            goOn = onLine(QByteArrayView(data + start, i - start));
        } else {
            m_partial.append(data + start, i - start);
            goOn = onLine(QByteArrayView(m_partial));
            m_partial.resize(0);
        }
        if (c == '\r') {
            if (i + 1 < size) {
                if (data[i + 1] == '\n')
                    ++i;
            } else {
                m_afterCR = true;
            }
        }
        ++i;
        start = i;
        if (!goOn)
            return false;
    }
    if (start < size)
        m_partial.append(data + start, size - start);
    return true;
}

template <class OnLine>
void SSELineSplitter::finish(OnLine&& onLine) {
    m_afterCR = false;
    if (m_partial.isEmpty())
        return;
    const QByteArray last = std::exchange(m_partial, QByteArray());
    onLine(QByteArrayView(last));
}
