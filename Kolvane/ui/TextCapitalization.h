#pragma once

#include <QLocale>
#include <QString>

// Every word's first letter in upper case and its other letters in lower case,
// by the rules of `locale`. Words are separated by white space, which is kept
// as it is.
QString capitalizedWords(const QString& text, const QLocale& locale = QLocale());
