/*
 * Builds one button that holds four target rows and hands its click straight to the model's
 * openEditTargets. The constructor makes the rows without text and keeps their name and value
 * labels in two parallel lists, which refresh later fills by index. The coloured dots are plain
 * widgets that this section paints from its event filter, using a palette role stored on each dot.
 */
#include "app/views/AccountTargetsSection.h"

#include "app/views/AccountSheet.h"
#include "app/views/AccountSheetPieces.h"
#include "ui/PulseFont.h"
#include "ui/PulseLabel.h"
#include "ui/PulsePalette.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

using namespace AccountSheetPieces;

AccountTargetsSection::AccountTargetsSection(AccountSheetModel& model, QWidget* parent)
    : QWidget(parent) {
    auto* padding = new QVBoxLayout(this);
    padding->setContentsMargins(AccountSheet::horizontalPadding, AccountSheet::verticalPadding,
                                AccountSheet::horizontalPadding, AccountSheet::verticalPadding);
    auto* targets = new RowButton;
    auto* column = new QVBoxLayout(targets);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto* header = new QHBoxLayout;
    header->addWidget(eyebrow(tr("DAILY TARGETS")));
    header->addStretch();
    header->addWidget(
        new SymbolView(QStringLiteral("chevron.right"), 12, PulseColor::PulseInkMute));
    column->addLayout(header);
    auto* rows = new QVBoxLayout;
    rows->setSpacing(0);
    // One row is made per entry, so this array sets how many targets can be shown. Its order must
    // match that of Fields::targets, since refresh pairs the two by position alone.
    const PulseColor rowColors[] = {PulseColor::PulseBlue, PulseColor::PulseFat,
                                    PulseColor::PulseCarb, PulseColor::PulseInk};
    for (PulseColor rowColor : rowColors) {
        auto* rowLayout = new QHBoxLayout;
        rowLayout->setContentsMargins(0, 8, 0, 8);
        rowLayout->setSpacing(12);
        auto* dot = new QWidget;
        dot->setFixedSize(8, 8);
        dot->setAttribute(Qt::WA_TransparentForMouseEvents);
        // The filter lets the section draw the dot without a widget class for it.
        dot->installEventFilter(this);
        // The role is stored rather than a finished colour, so each paint looks up the shade of
        // the scheme then in force.
        dot->setProperty("dotColor", int(rowColor));
        rowLayout->addWidget(dot);
        auto* name =
            clickThrough(PulseLabel::label({}, PulseFont::regular14(), PulseColor::PulseInk));
        name->setObjectName(QStringLiteral("targetLabel"));
        rowLayout->addWidget(name);
        m_names.append(name);
        rowLayout->addStretch();
        auto* value = clickThrough(
            PulseLabel::label({},
                              PulseFont::makeSystemVariant(14, PulseFont::heavy,
                                                           PulseFont::Variant::monospacedDigits),
                              rowColor));
        rowLayout->addWidget(value);
        m_values.append(value);
        rows->addLayout(rowLayout);
    }
    column->addLayout(rows);
    targets->setAccessibleName(tr("Daily targets"));
    targets->setAccessibleDescription(tr("Opens edit targets"));
    // The model is only borrowed: it is the receiver here, so Qt drops the connection if it is
    // destroyed first.
    connect(targets, &QAbstractButton::clicked, &model, &AccountSheetModel::openEditTargets);
    m_button = targets;
    padding->addWidget(targets);
}

// The loop stops at the shorter list. With five targets the fifth is not shown; with three, the
// last row keeps the text it had before.
void AccountTargetsSection::refresh(const AccountSheetModel::Fields& fields) {
    for (qsizetype i = 0; i < fields.targets.size() && i < m_values.size(); ++i) {
        m_values[i]->setText(fields.targets[i].text);
        m_names[i]->setText(fields.targets[i].label);
    }
}

// Only paint events of widgets that carry the dotColor property are taken over. Returning true
// stops the event there, so the dot's own paint handler does not run.
bool AccountTargetsSection::eventFilter(QObject* watched, QEvent* event) {
    // The dots of the target rows.
    if (event->type() == QEvent::Paint) {
        auto* dot = qobject_cast<QWidget*>(watched);
        if (dot && dot->property("dotColor").isValid()) {
            // Painting on the dot works here because its own paint event is being delivered; Qt
            // refuses a painter on a widget outside of one.
            QPainter painter(dot);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            painter.setBrush(PulsePalette::color(PulseColor(dot->property("dotColor").toInt())));
            painter.drawEllipse(QRectF(dot->rect()));
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
