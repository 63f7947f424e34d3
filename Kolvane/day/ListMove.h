#pragma once

#include <QList>

#include <algorithm>

// Moving rows of a list the way an editable list reports a drag: the rows at
// `offsets` (positions in the list before the move, any order, duplicates
// ignored) leave their places and are inserted, in their list order, before
// the row that stood at `destination` (0 ... size; size means the end).
namespace ListMove {

// The positions sorted, without duplicates, and only those inside the list.
QList<int> validOffsets(const QList<int>& offsets, int size);

template <class T>
QList<T> moved(const QList<T>& list, const QList<int>& offsets, int destination) {
    const QList<int> from = validOffsets(offsets, int(list.size()));
    if (from.isEmpty())
        return list;
    destination = std::clamp(destination, 0, int(list.size()));
    QList<T> picked;
    QList<T> rest;
    int before = 0; // picked rows that stood above the destination
    for (int i = 0; i < list.size(); ++i) {
        if (from.contains(i)) {
            picked.append(list[i]);
            if (i < destination)
                ++before;
        } else {
            rest.append(list[i]);
        }
    }
    const int at = destination - before;
    for (int i = 0; i < picked.size(); ++i)
        rest.insert(at + i, picked[i]);
    return rest;
}

// A move reported on a shown list that leaves some rows of the full list out:
// `shown[i]` is the full-list position of shown row i (ascending). Gives the
// offsets and the destination in the full list. Dropping past the last shown
// row lands right after it, so rows hidden further down stay below.
struct FullMove {
    QList<int> offsets;
    int destination = 0;
};
FullMove mapShownMove(const QList<int>& shown, const QList<int>& offsets, int destination);

} // namespace ListMove
