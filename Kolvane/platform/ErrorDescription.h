#pragma once

#include <QString>

#include <exception>

// The text of a caught error, for logs and for errors that carry it on.
QString describe(const std::exception& error);
