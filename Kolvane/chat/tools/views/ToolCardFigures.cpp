/*
 * Rounds through ToolJson and narrows to int; a result beyond the int range becomes the nearest
 * limit instead of wrapping.
 */
#include "chat/tools/views/ToolCardFigures.h"

#include "chat/tools/ToolJson.h"

#include <algorithm>
#include <limits>

qint64 ToolCardFigures::whole(double value) {
    return ToolJson::wholeNumber(value).value_or(0);
}

int ToolCardFigures::clampedInt(qint64 value) {
    return int(std::clamp<qint64>(value, std::numeric_limits<int>::min(),
                                  std::numeric_limits<int>::max()));
}
