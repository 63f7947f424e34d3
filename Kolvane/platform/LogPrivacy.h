#pragma once

#include <QString>

// How values that identify a person go into log lines: never as they are.
namespace LogPrivacy {

// The value left out: "<private>".
QString redacted(const QString& value);
// A stable stand-in that lets lines about one value be matched without showing
// it: "<mask.hash: '...'>" with a salted SHA-256 of the value (the salt is
// new in each run, so a hash cannot be looked up).
QString maskHash(const QString& value);

} // namespace LogPrivacy
