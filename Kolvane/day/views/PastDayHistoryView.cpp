/*
 * Lays out a finished day as plain labels, entirely in the constructor. The day state is first
 * reduced to a PastDayHistory, and the widgets are then built from its meal groups and training
 * entries. There are no connections and no refresh, so showing another day or newer data takes a
 * new view.
 */
#include "day/views/PastDayHistoryView.h"

#include "day/views/DayPainting.h"
#include "day/views/EntryQuantityCell.h"
#include "day/views/PlanEntryMark.h"
#include "ui/PulseEyebrow.h"
#include "ui/PulseFont.h"
#include "ui/PulseLabel.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

QFont smallMono() {
    return PulseFont::makeSystemVariant(10, QFont::Bold, PulseFont::Variant::monospaced);
}

PulseLabel* eyebrow(const QString& text, QWidget* parent) {
    return PulseEyebrow{PulseColor::PulseInkQuiet}.label(text, parent);
}

} // namespace

PastDayHistoryView::PastDayHistoryView(DayState state, QString, QWidget* parent)
    : QWidget(parent)
    , m_history(PastDayHistory::derive(state)) {
    setObjectName(QStringLiteral("PastDayHistoryView"));
    setAccessibleName(tr("History for this day"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    // Groups appear in the order derive() gave them, each as a heading line followed by its
    // entries.
    for (const PastDayHistory::Group& group : m_history.groups) {
        auto* block = new QVBoxLayout;
        block->setSpacing(4);
        auto* header = new QHBoxLayout;
        header->addWidget(eyebrow(group.title.toUpper(), this));
        header->addStretch(1);
        header->addWidget(PulseLabel::label(QStringLiteral("%1 kcal").arg(group.kcal), smallMono(),
                                            PulseColor::PulseInkQuiet, this));
        block->addLayout(header);
        for (const DayPlanEntry& entry : group.entries) {
            auto* row = new QHBoxLayout;
            row->setSpacing(12);
            row->addWidget(new PlanEntryMark(entry.verified, this));
            // The amount is tested first, so an entry without one is quiet even when verified.
            // With an amount, an unverified entry is soft ink and a verified one full ink. An
            // amount of 0 is still an amount.
            const PulseColor nameColor = !entry.amountG    ? PulseColor::PulseInkQuiet
                                         : !entry.verified ? PulseColor::PulseInkSoft
                                                           : PulseColor::PulseInk;
            row->addWidget(
                PulseLabel::label(entry.food.name, PulseFont::regular17(), nameColor, this));
            row->addStretch(1);
            row->addWidget(
                new EntryQuantityCell({entry.amountG, std::nullopt, false, smallMono(), 0}, this));
            // When there is no energy value the label is left out rather than showing a zero.
            if (const auto kcal = PastDayHistory::entryKcal(entry)) {
                auto* figure = PulseLabel::label(QString::number(*kcal), smallMono(),
                                                 PulseColor::PulseInkQuiet, this);
                // The shared minimum width and right alignment line the figures up in a column as
                // long as they fit in 34 pixels.
                figure->setMinimumWidth(34);
                figure->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
                row->addWidget(figure);
            }
            // A layout cannot carry a minimum height, so a widget holds the row. setLayout() also
            // moves the labels from the view to this holder.
            auto* holder = new QWidget(this);
            holder->setMinimumHeight(34);
            holder->setLayout(row);
            // As the top layout of a widget the row would otherwise get the style's default
            // margins.
            row->setContentsMargins(0, 0, 0, 0);
            block->addWidget(holder);
        }
        layout->addLayout(block);
    }
    // A day without training gets no heading either.
    if (!m_history.training.isEmpty()) {
        auto* block = new QVBoxLayout;
        block->setSpacing(8);
        block->addWidget(eyebrow(tr("TRAINING"), this));
        for (const DayTrainingEntry& entry : m_history.training) {
            auto* row = new QHBoxLayout;
            row->setSpacing(12);
            row->addWidget(
                PulseLabel::label(entry.type, PulseFont::regular17(), PulseColor::PulseInk, this));
            // A missing note and an empty one are treated alike, so no blank label adds extra
            // spacing.
            if (entry.note && !entry.note->isEmpty())
                row->addWidget(
                    PulseLabel::label(*entry.note, smallMono(), PulseColor::PulseInkQuiet, this));
            row->addStretch(1);
            block->addLayout(row);
        }
        layout->addLayout(block);
    }
}
