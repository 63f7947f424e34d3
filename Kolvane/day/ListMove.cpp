/*
 * Cleans up reported drag positions and translates a drag on a partly hidden list into full-list
 * positions.
 */
#include "day/ListMove.h"

QList<int> ListMove::validOffsets(const QList<int>& offsets, int size) {
    QList<int> out;
    for (int offset : offsets) {
        if (offset >= 0 && offset < size && !out.contains(offset))
            out.append(offset);
    }
    std::sort(out.begin(), out.end());
    return out;
}

ListMove::FullMove ListMove::mapShownMove(const QList<int>& shown, const QList<int>& offsets,
                                          int destination) {
    FullMove move;
    for (int offset : validOffsets(offsets, int(shown.size())))
        move.offsets.append(shown[offset]);
    if (shown.isEmpty())
        return move;
    if (destination < 0)
        destination = 0;
    // With shown {0, 2, 5}, destination 1 gives 2, while destination 3 is past the end and gives 5
    // + 1 = 6.
    move.destination = destination < shown.size() ? shown[destination] : shown.last() + 1;
    return move;
}
