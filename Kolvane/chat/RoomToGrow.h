#pragma once

#include <QtGlobal>

// Makes room in `buffer` (a string, a byte array or a list) for `more`
// entries after those it holds. A buffer that grows by appends is otherwise
// given room up to the next power of two, up to twice what it needs; here
// it gets a quarter more than it needs, which still keeps its growth to few
// steps, so that a long text or parse holds little room beside itself.
template <typename Buffer>
void makeRoomToGrow(Buffer& buffer, qsizetype more) {
    if (const qsizetype needed = buffer.size() + more; needed > buffer.capacity())
        buffer.reserve(needed + needed / 4);
}
