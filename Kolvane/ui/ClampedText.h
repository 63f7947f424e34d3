#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

// Text laid out in lines of a given width, at most `maxLines` of them (0: no
// limit); when the text goes on beyond the last line, that line ends in an
// ellipsis.
class ClampedText {
public:
    static QStringList lines(const QString& text, const QFont& font, int width, int maxLines);
};
