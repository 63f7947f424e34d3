#pragma once

#include "net/SheetMapping.h"

#include <QStringList>

#include <optional>

// Texts and column helpers around the analysed layout of the coach's sheet.
namespace SheetMappingText {

// One line saying where the coach writes the targets, e.g. "On each day's row
// (columns F, I)." It always describes the analysed location.
QString targetLocationSummary(const SheetMapping& mapping);
// "Number", "Text", "Yes / No".
QString displayName(SheetMapping::CheckupField::FieldType type);

// The widest range a sheet can hold (columns A to ZZZ); a wider range lists
// only its first columns up to this many.
constexpr qint64 maxListedColumns = 18278;

// The run of letters that starts a cell reference, upper-cased ("b12" gives
// "B"); none when it starts with no letter.
std::optional<QString> leadingColumnLetters(const QString& reference);
// Column letters as a number, A = 1, Z = 26, AA = 27; none for anything but
// A to Z or a run too long for a 64-bit number.
std::optional<qint64> columnNumber(const QString& letters);
// The letters of a column number; below 1 gives the empty text.
QString columnLetters(qint64 number);
// The columns an A1 range spans, in order ("B2:D9" gives B, C, D); none
// unless the range has exactly two references that start with letters and
// end at or after the start.
std::optional<QStringList> columnLettersInRange(const QString& range);
// The column choices of the review: the region's columns, else A to Z.
QStringList columnChoices(const SheetMapping& mapping);

// The key a custom checkup field takes from its label: lower-cased, every
// character that is no letter or number becomes "_", runs of "_" shrink to
// one, and "_" goes from both ends ("Steps / day (avg.)" gives
// "steps_day_avg"). Empty when nothing is left.
QString checkupFieldKeyFromLabel(const QString& label);

// A column typed into a custom field: upper-cased, letters only, at most
// three ("b7-c" gives "BC").
QString cleanColumnText(const QString& typed);

} // namespace SheetMappingText
