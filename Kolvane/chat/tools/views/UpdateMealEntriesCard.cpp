/*
 * Words the changes to meal entries twice, once as short lines to read and once as sentences for
 * assistive tools, and shows them as a bulleted list. Both wordings start from changesOf, so they
 * agree on what changed. When there are no before-and-after diffs, derive falls back to the
 * requested edits, which know only the new values. Each call of apply puts the derived result into
 * the widgets and rebuilds the rows.
 */
#include "chat/tools/views/UpdateMealEntriesCard.h"

#include "chat/tools/views/ToolCardFigures.h"
#include "chat/tools/views/ToolCardPieces.h"
#include "chat/tools/views/ToolCardText.h"
#include "ui/PulseFont.h"
#include "ui/PulseLabel.h"

#include <QDate>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

using Diff = UpdateMealEntriesOutput::Diff;

const QString arrow = QStringLiteral(" \u2192 ");

QString nameOrDash(const QString& name) {
    return name.isEmpty() ? QStringLiteral("\u2014") : name;
}

// Only the first character changes: "greek yogurt" becomes "Greek yogurt". A high surrogate
// standing alone counts as one unit, so left never reaches past the end.
QString capitalisedFirst(const QString& text) {
    if (text.isEmpty())
        return text;
    // The first character as a whole (a surrogate pair included), the rest unchanged.
    const qsizetype first = text.at(0).isHighSurrogate() && text.size() > 1 ? 2 : 1;
    return text.left(first).toUpper() + text.mid(first);
}

// What differs between the two snapshots, with the day labels worked out once.
struct Changes {
    bool name;
    qint64 beforeGrams;
    qint64 afterGrams;
    bool amount;
    bool meal;
    bool day;
    // Both day labels stay empty unless day is true.
    QString beforeDay;
    QString afterDay;
    bool verified;
};

Changes changesOf(const Diff& diff, const QLocale& locale) {
    const auto& b = diff.before;
    const auto& a = diff.after;
    Changes c{};
    c.name = b.foodName != a.foodName;
    // Amounts are compared in the same whole-number form in which they are shown, so a difference
    // lost in that form is not reported and no line reads "100g → 100g".
    c.beforeGrams = ToolCardFigures::whole(b.amountG);
    c.afterGrams = ToolCardFigures::whole(a.amountG);
    c.amount = c.beforeGrams != c.afterGrams;
    c.meal = b.mealType != a.mealType;
    c.day = b.entryDate != a.entryDate;
    if (c.day) {
        // Both carry the year when the two years differ, neither otherwise.
        const bool withYear = b.entryDate.left(4) != a.entryDate.left(4);
        // From 2025-12-31 to 2026-01-01 the first four characters differ, so an English locale
        // gives "Dec 31, 2025" and "Jan 1, 2026"; within one year it is just "Dec 30" and "Dec
        // 31".
        c.beforeDay = UpdateMealEntriesCard::dayLabel(b.entryDate, withYear, locale);
        c.afterDay = UpdateMealEntriesCard::dayLabel(a.entryDate, withYear, locale);
    }
    c.verified = b.verified != a.verified;
    return c;
}

} // namespace

QString UpdateMealEntriesCard::dayLabel(const QString& dayKey, bool withYear,
                                        const QLocale& locale) {
    // A key that is not a real date in this form is returned unchanged, so the reader still sees
    // something.
    const QDate date = QDate::fromString(dayKey, QStringLiteral("yyyy-MM-dd"));
    if (!date.isValid())
        return dayKey;
    // Only the month's name follows the locale; the order of month, day and year is fixed.
    QString label = locale.monthName(date.month(), QLocale::ShortFormat) + QLatin1Char(' ') +
                    QString::number(date.day());
    if (withYear)
        label += QStringLiteral(", ") + QString::number(date.year());
    return label;
}

// Joins the changed parts in a fixed order: name, amount, meal, day, verified. An entry going from
// 100 to 150 grams and from breakfast to lunch reads "Oats 100g → 150g, breakfast → lunch".
QString UpdateMealEntriesCard::diffLine(const Diff& diff, const QLocale& locale) {
    const auto& b = diff.before;
    const auto& a = diff.after;
    const Changes c = changesOf(diff, locale);
    QStringList parts;
    if (c.name)
        parts.append(nameOrDash(b.foodName) + arrow + nameOrDash(a.foodName));
    if (c.amount)
        parts.append(QString::number(c.beforeGrams) + QLatin1Char('g') + arrow +
                     QString::number(c.afterGrams) + QLatin1Char('g'));
    if (c.meal)
        parts.append(b.mealType + arrow + a.mealType);
    if (c.day)
        parts.append(c.beforeDay + arrow + c.afterDay);
    if (c.verified)
        parts.append(a.verified ? QStringLiteral("marked verified")
                                : QStringLiteral("marked unverified"));
    if (parts.isEmpty())
        return QStringLiteral("Entry updated");
    // After a rename the first part already holds both names, as in "Oats → Porridge, 100g →
    // 150g", so no name is put in front.
    if (c.name)
        return parts.join(QStringLiteral(", "));
    return nameOrDash(a.foodName) + QLatin1Char(' ') + parts.join(QStringLiteral(", "));
}

// An edit holds just the fields that were set, with no old values and no food name here, so the
// parts read like "150g → lunch on 2026-03-05". The date is the raw key, not a day label.
QString UpdateMealEntriesCard::editLine(const UpdateMealEntriesOutput::Edit& edit) {
    QStringList parts;
    if (edit.amountG)
        parts.append(QString::number(ToolCardFigures::whole(*edit.amountG)) + QLatin1Char('g'));
    if (edit.mealType && !edit.mealType->isEmpty())
        parts.append(QStringLiteral("\u2192 ") + *edit.mealType);
    if (edit.entryDate && !edit.entryDate->isEmpty())
        parts.append(QStringLiteral("on ") + *edit.entryDate);
    // Tests whether the flag was set at all; an explicit false is a change too and reads
    // "unverified".
    if (edit.verified)
        parts.append(*edit.verified ? QStringLiteral("verified") : QStringLiteral("unverified"));
    return parts.isEmpty() ? QStringLiteral("Entry updated") : parts.join(QLatin1Char(' '));
}

// Uses words where diffLine uses arrows and "g", since this text is meant to be heard: "Oats 100
// grams to 150 grams."
QString UpdateMealEntriesCard::spokenSentence(const Diff& diff, const QLocale& locale) {
    const auto& b = diff.before;
    const auto& a = diff.after;
    const Changes c = changesOf(diff, locale);
    const QString subject = capitalisedFirst(nameOrDash(a.foodName));
    QStringList parts;
    if (c.name)
        parts.append(QStringLiteral("changed to ") + nameOrDash(a.foodName));
    if (c.amount)
        parts.append(QStringLiteral("%1 grams to %2 grams").arg(c.beforeGrams).arg(c.afterGrams));
    if (c.meal)
        parts.append(QStringLiteral("moved from ") + b.mealType + QStringLiteral(" to ") +
                     a.mealType);
    if (c.day)
        parts.append(QStringLiteral("moved from ") + c.beforeDay + QStringLiteral(" to ") +
                     c.afterDay);
    if (c.verified)
        parts.append(a.verified ? QStringLiteral("marked verified")
                                : QStringLiteral("marked unverified"));
    if (parts.isEmpty())
        return subject + QStringLiteral(" entry updated.");
    // A renamed entry is introduced by its old name, because the first part goes on with "changed
    // to" and the new one: "Oats changed to Porridge."
    const QString prefix = c.name ? capitalisedFirst(nameOrDash(b.foodName)) : subject;
    return prefix + QLatin1Char(' ') + parts.join(QStringLiteral(", ")) + QLatin1Char('.');
}

UpdateMealEntriesCard::Display UpdateMealEntriesCard::derive(const Fields& fields,
                                                             const QLocale& locale) {
    const UpdateMealEntriesOutput& model = fields.payload;
    Display d;
    // The number comes from updatedCount, not from the lists, so it can differ from the number of
    // lines below.
    d.header = model.updatedCount == 1
                   ? QStringLiteral("UPDATED \u00B7 1 ENTRY")
                   : QStringLiteral("UPDATED \u00B7 %1 ENTRIES").arg(model.updatedCount);
    if (!model.diffs.isEmpty()) {
        for (const Diff& diff : model.diffs)
            d.lines.append({diff.id, diffLine(diff, locale)});
    } else {
        for (const auto& edit : model.edits)
            d.lines.append({edit.id, editLine(edit)});
    }

    if (model.diffs.isEmpty()) {
        d.accessibleLabel = QStringLiteral("Updated %1 meal entries.").arg(model.updatedCount);
    } else {
        QStringList sentences;
        // Speaks at most three entries to keep the label short. With five diffs, three sentences
        // are followed by "And 2 more entries updated."; the rest is counted from the diffs, not
        // from updatedCount.
        for (qsizetype i = 0; i < model.diffs.size() && i < 3; ++i)
            sentences.append(spokenSentence(model.diffs[i], locale));
        d.accessibleLabel = sentences.join(QLatin1Char(' '));
        if (model.diffs.size() > 3)
            d.accessibleLabel +=
                QStringLiteral(" And %1 more entries updated.").arg(model.diffs.size() - 3);
    }
    return d;
}

UpdateMealEntriesCard::UpdateMealEntriesCard(Fields fields, QWidget* parent)
    : CombinedToolCard(8, PulseColor::PulseBg, parent)
    , m_fields(std::move(fields)) {
    m_header = ToolCardPieces::eyebrow({}, PulseColor::PulseBlue, this);
    content()->addWidget(m_header);
    m_linesHost = new QWidget(this);
    m_lines = new QVBoxLayout(m_linesHost);
    m_lines->setContentsMargins(0, 8, 0, 0);
    m_lines->setSpacing(4);
    content()->addWidget(m_linesHost);
    // Runs after all widgets exist, as apply uses the header, the host and its layout.
    apply();
}

void UpdateMealEntriesCard::setFields(const Fields& fields) {
    m_fields = fields;
    apply();
}

void UpdateMealEntriesCard::apply() {
    const Display d = display();
    m_header->setText(d.header);
    // Taking an item from the layout leaves its widget alive under the host, so the widget and the
    // item are each deleted before new rows are added.
    while (QLayoutItem* item = m_lines->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const Line& line : d.lines) {
        auto* row = new QWidget(m_linesHost);
        row->setObjectName(line.id);
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(4);
        layout->addWidget(PulseLabel::label(QStringLiteral("\u2022"), PulseFont::monoBold12(),
                                            PulseColor::PulseInkMute, row),
                          0, Qt::AlignTop);
        auto* text = new ToolCardText(PulseFont::makeSystem(13, QFont::Normal),
                                      PulseColor::PulseInkSoft, 2, row);
        text->setText(line.text);
        // The stretch gives the text all the width beside the bullet, so it wraps there, onto two
        // lines at most.
        layout->addWidget(text, 1);
        m_lines->addWidget(row);
    }
    // Hides the host when there are no lines, so its 8-point top margin leaves no gap under the
    // header.
    m_linesHost->setVisible(!d.lines.isEmpty());
    setAccessibleName(d.accessibleLabel);
}
