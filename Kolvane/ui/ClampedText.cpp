#include "ui/ClampedText.h"

#include <QFontMetrics>
#include <QTextLayout>

namespace {

// Every line of the text at `width`, as (start, length) in the text.
QList<QPair<int, int>> allLines(const QString& text, const QFont& font, int width) {
    QList<QPair<int, int>> spans;
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(std::max(1, width));
        spans.append({line.textStart(), line.textLength()});
    }
    layout.endLayout();
    return spans;
}

} // namespace

QStringList ClampedText::lines(const QString& text, const QFont& font, int width, int maxLines) {
    const QList<QPair<int, int>> spans = allLines(text, font, width);
    QStringList out;
    for (const auto& [start, length] : spans) {
        if (maxLines > 0 && out.size() == maxLines - 1 && spans.size() > maxLines) {
            // The last line holds the rest of the text, cut with an ellipsis.
            out.append(QFontMetrics(font).elidedText(text.mid(start).simplified(), Qt::ElideRight,
                                                     std::max(1, width)));
            break;
        }
        out.append(text.mid(start, length).trimmed());
    }
    if (out.isEmpty())
        out.append(QString());
    return out;
}
