#pragma once

#include "chat/tools/UpdateMealEntriesOutput.h"
#include "chat/tools/views/ToolCardFrame.h"

#include <QList>
#include <QLocale>

class PulseLabel;
class QVBoxLayout;

// An "updateMealEntries" call: how many entries the server updated, then one
// line per entry saying what changed (from the snapshots), or one per
// requested edit when the server sent no usable snapshot.
class UpdateMealEntriesCard : public CombinedToolCard {
    Q_OBJECT

public:
    struct Fields {
        UpdateMealEntriesOutput payload;
    };

    struct Line {
        QString id;
        QString text;
        friend bool operator==(const Line&, const Line&) = default;
    };

    struct Display {
        QString header;
        QList<Line> lines;
        QString accessibleLabel;
    };

    static Display derive(const Fields& fields, const QLocale& locale = QLocale());

    static QString diffLine(const UpdateMealEntriesOutput::Diff& diff,
                            const QLocale& locale = QLocale());
    static QString editLine(const UpdateMealEntriesOutput::Edit& edit);
    static QString spokenSentence(const UpdateMealEntriesOutput::Diff& diff,
                                  const QLocale& locale = QLocale());
    // A day key as "Mar 4" (or "Mar 4, 2025"); a text that is no day key as sent.
    static QString dayLabel(const QString& dayKey, bool withYear,
                            const QLocale& locale = QLocale());

    explicit UpdateMealEntriesCard(Fields fields, QWidget* parent = nullptr);

    const Fields& fields() const { return m_fields; }
    void setFields(const Fields& fields);
    Display display() const { return derive(m_fields); }

private:
    void apply();

    Fields m_fields;
    PulseLabel* m_header;
    QWidget* m_linesHost;
    QVBoxLayout* m_lines;
};
