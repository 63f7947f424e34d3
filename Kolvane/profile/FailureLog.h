#pragma once

#include <QString>

#include <exception>

// A failed profile or memories request, described for the log without
// anything the user wrote: the error's case, and for an answer of the server
// its status and the length of its body, never the body itself.
QString describeFailure(const std::exception& error);
