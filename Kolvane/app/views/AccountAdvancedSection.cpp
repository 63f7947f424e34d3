/*
 * Builds a foldable block with a delete button and an error line, and redraws it from the fields
 * of AccountSheetModel. Clicks go straight to the model; the widgets change only when refresh() is
 * called with new fields. refresh() hands the expanded flag to showContent(), which switches at
 * once or animates the content's maximum height, and revealContent() then scrolls the opened part
 * into view. m_shown holds the state last asked for, and the delayed callbacks read it again when
 * they run.
 */
#include "app/views/AccountAdvancedSection.h"

#include "app/views/AccountSheetPieces.h"
#include "ui/ActivitySpinner.h"
#include "ui/Appearance.h"
#include "ui/PulseFont.h"
#include "ui/PulseLabel.h"
#include "ui/PulsePalette.h"

#include <QHBoxLayout>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

using namespace AccountSheetPieces;

AccountAdvancedSection::AccountAdvancedSection(AccountSheetModel& model, QWidget* parent)
    : QWidget(parent) {
    auto* column = columnFrame(this);
    auto* header = new RowButton;
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 0, 0, 0);
    headerRow->addWidget(eyebrow(tr("ADVANCED")));
    headerRow->addStretch();
    m_chevron = new SymbolView(QStringLiteral("chevron.down"), 12, PulseColor::PulseInkMute);
    m_chevron->setObjectName(QStringLiteral("advancedChevron"));
    headerRow->addWidget(m_chevron);
    // The click does not fold anything itself. The model owns the expanded state, and the section
    // follows when refresh() brings the new value.
    connect(header, &QAbstractButton::clicked, &model, &AccountSheetModel::toggleAdvanced);
    header->setAccessibleName(tr("ADVANCED"));
    m_header = header;
    column->addWidget(header);
    m_content = new QWidget;
    auto* inner = new QVBoxLayout(m_content);
    inner->setContentsMargins(0, 0, 0, 0);
    inner->setSpacing(8);
    auto* warning = clickThrough(
        PulseLabel::label(tr("Deleting your account permanently removes all data. This action is "
                             "irreversible."),
                          PulseFont::regular14(), PulseColor::PulseInkSoft));
    warning->setWordWrap(true);
    warning->setContentsMargins(0, 8, 0, 8);
    inner->addWidget(warning);
    auto* deleteButton = new RowButton;
    auto* deleteRow = new QHBoxLayout(deleteButton);
    deleteRow->setContentsMargins(0, 12, 0, 12);
    deleteRow->addStretch();
    auto* deleteSpinner = new ActivitySpinner(PulseColor::PulseInkMute, 0.6);
    deleteSpinner->setObjectName(QStringLiteral("deleteSpinner"));
    // The spinner lies on top of the button, so it must let mouse events through for the button to
    // receive them.
    deleteSpinner->setAttribute(Qt::WA_TransparentForMouseEvents);
    deleteRow->addWidget(deleteSpinner);
    m_deleteSpinner = deleteSpinner;
    auto* deleteText = clickThrough(
        PulseLabel::label(tr("Delete account"), PulseFont::heavy14(), PulseColor::PulseBad));
    deleteText->setObjectName(QStringLiteral("deleteText"));
    deleteRow->addWidget(deleteText);
    m_deleteText = deleteText;
    deleteRow->addStretch();
    deleteButton->setAccessibleName(tr("Delete account"));
    connect(deleteButton, &QAbstractButton::clicked, &model, &AccountSheetModel::requestDelete);
    m_deleteButton = deleteButton;
    inner->addWidget(deleteButton);
    column->addWidget(m_content);
    m_error = clickThrough(PulseLabel::label({}, PulseFont::regular14(), PulseColor::PulseBad));
    m_error->setWordWrap(true);
    column->addWidget(m_error);
}

void AccountAdvancedSection::refresh(const AccountSheetModel::Fields& fields) {
    m_chevron->setName(fields.advancedExpanded ? QStringLiteral("chevron.up")
                                               : QStringLiteral("chevron.down"));
    showContent(fields.advancedExpanded);
    // Spinner and text take turns in the same row, and the button is disabled while busy so that a
    // second click cannot request the deletion again.
    m_deleteSpinner->setVisible(fields.deleteBusy);
    m_deleteText->setVisible(!fields.deleteBusy);
    m_deleteButton->setEnabled(!fields.deleteBusy);
    m_error->setVisible(fields.errorText.has_value());
    m_error->setText(fields.errorText.value_or(QString()));
}

void AccountAdvancedSection::showContent(bool expanded) {
    // refresh() passes the flag on each call, changed or not. Without this check an unrelated
    // refresh would restart the slide.
    if (m_shown == expanded)
        return;
    m_shown = expanded;
    if (m_animation)
        m_animation->stop();
    const int full = m_content->sizeHint().height();
    // Nothing can be seen sliding before the section is on screen, so a refresh during
    // construction switches directly. The height cap is lifted here too, because an animation
    // stopped halfway would have left its last value behind.
    if (Appearance::current().reduceMotion() || !isVisible()) {
        m_content->setMaximumHeight(QWIDGETSIZE_MAX);
        m_content->setVisible(expanded);
        if (expanded && isVisible())
            revealContent();
        return;
    }
    // The warning and the button slide open or closed (ease-out, 0.18 s).
    if (!m_animation) {
        m_animation = new QPropertyAnimation(m_content, "maximumHeight", this);
        m_animation->setDuration(180);
        m_animation->setEasingCurve(QEasingCurve::OutCubic);
        // Runs when a slide reaches its end, not when stop() cuts it short. Lifting the cap lets
        // the content take its natural height again, and m_shown tells whether this was an opening
        // or a closing.
        connect(m_animation, &QPropertyAnimation::finished, this, [this] {
            m_content->setMaximumHeight(QWIDGETSIZE_MAX);
            m_content->setVisible(m_shown);
            if (m_shown)
                revealContent();
        });
    }
    // The content has to be visible in both directions: hidden, it would take no space while
    // opening, and it must stay in view while it closes.
    m_content->setVisible(true);
    // Closing starts from the present height, so folding a section that has only opened to 40
    // pixels shrinks it from 40 and does not jump to the full height first.
    m_animation->setStartValue(expanded ? 0 : m_content->height());
    m_animation->setEndValue(expanded ? full : 0);
    m_animation->start();
}

void AccountAdvancedSection::revealContent() {
    // Once the sheet around has made room for what opened (its layouts and
    // its panel follow on the turns after), each scroll area around brings
    // it into view, from the innermost out.
    QTimer::singleShot(0, this, [this] {
        // The section may have been folded again, or hidden, between the request and this turn of
        // the event loop.
        if (!m_shown || !m_content->isVisible())
            return;
        // The walk ends at the window, so scroll areas outside this window are left alone.
        for (QWidget* up = parentWidget(); up && !up->isWindow(); up = up->parentWidget()) {
            auto* scroll = qobject_cast<QScrollArea*>(up);
            if (scroll && scroll->widget() && scroll->widget()->isAncestorOf(m_content))
                scroll->ensureWidgetVisible(m_content, 0, 0);
        }
    });
}
