#pragma once

#include <QString>
#include <QtGlobal>

// What the terminal leaves out unless QT_LOGGING_RULES asks for it: the
// app's own debug and info lines, and the system libraries' complaints about
// hardware or services a desktop may simply not have (a Bluetooth adapter,
// a sound server) and the analytics client's lines (a build without a
// project key says so at every start), none of which a user can act on.
namespace QuietSystemLog {

// The filter rules for the app's own categories and the system libraries'.
QString filterRules();
// Whether a line without a category of its own is one of the system
// libraries' complaints above. Errors always pass.
bool isSystemNoise(QtMsgType type, const char* category, const QString& message);
// Applies both, when the environment sets no rules of its own. Call once,
// early in main().
void install();

} // namespace QuietSystemLog
