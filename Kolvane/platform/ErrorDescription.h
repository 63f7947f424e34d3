#pragma once

#include <QString>

#include <exception>

// The text of a caught exception, for logs and stored errors.
QString describe(const std::exception& error);
