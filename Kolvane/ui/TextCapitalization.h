#pragma once

#include <QLocale>
#include <QString>

// Every word's first letter in upper case and its other letters in lower case,
// by the rules of `locale`. Words are separated by white space and by any
// character of `alsoSeparating` ("-" makes "pre-workout" "Pre-Workout"); the
// separators are kept as they are.
QString capitalizedWords(const QString& text, const QLocale& locale = QLocale(),
                         const QString& alsoSeparating = {});
