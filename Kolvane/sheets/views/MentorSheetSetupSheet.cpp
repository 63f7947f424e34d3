/*
 * Draws the form in which a user checks how a coach's spreadsheet was read, corrects it and
 * activates the sync. Controls write to the model; its changed signal starts a zero-length timer,
 * and the timer's turn takes a fresh snapshot of the model's fields and replaces the whole form if
 * the snapshot differs from the one on screen. Only the bar and the scroll area outlive a rebuild,
 * so a pointer to a control inside the form is good until the next one. Keyboard focus is carried
 * over by object name, the text cursor and the scroll position by value. A scroll request cannot
 * wait for the timer and rebuilds at once.
 */
#include "sheets/views/MentorSheetSetupSheet.h"

#include "health/views/TrainingLinkControl.h"
#include "sheets/SheetMappingText.h"
#include "sheets/views/SheetWidgets.h"
#include "ui/ActivitySpinner.h"
#include "ui/KeyboardPolicy.h"
#include "ui/PulseEyebrow.h"
#include "ui/PulseFont.h"
#include "ui/PulseLabel.h"
#include "ui/ToggleSwitch.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

using Field = MentorSheetSetupModel::ConfidenceField;

// Text wraps unless told otherwise; a label that shares its line with a control passes false for
// wrap, so that it stays on one line.
PulseLabel* body(const QString& text, PulseColor color = PulseColor::PulseInk, bool wrap = true) {
    return PulseLabel::label(text, PulseFont::regular14(), color, nullptr, wrap);
}

// Captions and notices, which wrap in every use because the sheet has no horizontal scroll bar.
PulseLabel* small(const QString& text, PulseColor color = PulseColor::PulseInkMute) {
    return PulseLabel::label(text, SheetWidgets::font(12, QFont::Normal), color, nullptr, true);
}

// Used under the target location and the day types, the two questions whose notice flags mark a
// choice that waits for a new analysis.
QWidget* notAppliedNotice() {
    auto* notice = new RoundedFrame(ThemedColor(PulseColor::PulseWarn, 0.12), 8);
    notice->setObjectName(QStringLiteral("notAppliedNotice"));
    auto* row = new QHBoxLayout(notice);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(8);
    row->addWidget(new SheetSymbol(QStringLiteral("info.circle.fill"), 12, PulseColor::PulseWarn));
    row->addWidget(small(QObject::tr("Not applied yet. Click Reanalyze below to apply."),
                         PulseColor::PulseInk),
                   1);
    return notice;
}

// A row of a label, a flexible space and a control.
QHBoxLayout* labelledRow(const QString& text, QWidget* control, PulseColor color, int indent = 0) {
    // The layout starts without a parent. The caller must add it to a column, and only then do the
    // label and the control get a parent widget.
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    auto* label = body(text, color, false);
    label->setContentsMargins(indent, 0, 0, 0);
    row->addWidget(label);
    row->addStretch(1);
    row->addWidget(control);
    return row;
}

// Each column serves as both key and label of its item, so what the menu's chosen signal hands
// back can go to the model as it is.
ChoiceMenuButton* columnMenu(const QStringList& columns, const QString& current) {
    QList<ChoiceMenuButton::Item> items;
    for (const QString& column : columns)
        items << ChoiceMenuButton::Item{column, column};
    return new ChoiceMenuButton(current, items, current, /*monospaced=*/true);
}

} // namespace

// Builds the parts that stay for the sheet's whole life, wires the model to them, and ends with a
// direct rebuild, so the form already exists when the constructor returns.
MentorSheetSetupSheet::MentorSheetSetupSheet(std::unique_ptr<MentorSheetSetupModel> model,
                                             QWidget* parent)
    : QWidget(parent)
    , m_model(std::move(model)) {
    setObjectName(QStringLiteral("MentorSheetSetupSheet"));
    auto* background = new RoundedFrame(PulseColor::PulseSheet, 0, this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(background);
    auto* frame = new QVBoxLayout(background);
    frame->setContentsMargins(0, 0, 0, 0);
    frame->setSpacing(0);

    // The bar: Cancel and the title.
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(16, 12, 16, 8);
    auto* cancel = new RowButton;
    cancel->row()->addWidget(
        PulseLabel::label(tr("Cancel"), PulseFont::heavy15(), PulseColor::PulseInk));
    cancel->setAccessibleName(tr("Cancel"));
    cancel->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The model is dismissed before the signal goes out, so whoever closes the sheet in answer to
    // it meets a model that has already been told.
    connect(cancel, &QAbstractButton::clicked, this, [this] {
        m_model->dismiss();
        emit dismissRequested();
    });
    m_cancel = cancel;
    bar->addWidget(cancel);
    bar->addStretch(1);
    bar->addWidget(
        PulseLabel::label(tr("Set up sync"), PulseFont::heavy15(), PulseColor::PulseInk));
    bar->addStretch(1);
    // Balances the Cancel button so that the title sits in the middle: with a button 50 wide, 50
    // are left blank on the right, and the two equal stretches share what remains.
    bar->addSpacing(cancel->sizeHint().width());
    frame->addLayout(bar);

    m_scroll = new QScrollArea;
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The content takes the viewport's width, which makes long labels wrap; without this they
    // could run past the edge, with no horizontal bar to reach them.
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    auto* content = new QWidget;
    m_column = new QVBoxLayout(content);
    m_column->setContentsMargins(16, 14, 16, 14);
    m_column->setSpacing(14);
    m_scroll->setWidget(content);
    // The sheet's colour shows through (setWidget turns filling on).
    content->setAutoFillBackground(false);
    frame->addWidget(m_scroll, 1);

    // One shot at zero delay runs once control is back in the event loop. Several changes made by
    // one click restart the same timer and end in a single rebuild.
    m_rebuildTimer.setSingleShot(true);
    m_rebuildTimer.setInterval(0);
    connect(&m_rebuildTimer, &QTimer::timeout, this, &MentorSheetSetupSheet::rebuild);
    connect(m_model.get(), &MentorSheetSetupModel::changed, this,
            &MentorSheetSetupSheet::scheduleRebuild);
    // Unlike changed, this goes straight to its handler without the timer, because the place to
    // scroll to must be found in an up-to-date form.
    connect(m_model.get(), &MentorSheetSetupModel::scrollRequested, this,
            &MentorSheetSetupSheet::scrollTo);
    rebuild();
}

MentorSheetSetupSheet::~MentorSheetSetupSheet() = default;

// Qt sends a show event each time the sheet becomes visible, not just the first time, so the model
// can be told more than once.
void MentorSheetSetupSheet::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    m_model->shown();
}

// Finds a block of the current form by object name. Question cards carry their anchor as that name
// and the error banner carries its own, so both can be scroll targets. The result is null when the
// phase on screen has no such block.
QWidget* MentorSheetSetupSheet::card(const QString& anchor) const {
    return m_phase ? m_phase->findChild<QWidget*>(anchor) : nullptr;
}

// Searches the form only, so Cancel, which sits in the bar, is not found here. Where a name
// repeats, as "Remove field" does with several custom rows, the first one found is returned.
QAbstractButton* MentorSheetSetupSheet::button(const QString& accessibleName) const {
    if (!m_phase)
        return nullptr;
    for (QAbstractButton* button : m_phase->findChildren<QAbstractButton*>()) {
        if (button->accessibleName() == accessibleName)
            return button;
    }
    return nullptr;
}

void MentorSheetSetupSheet::scheduleRebuild() {
    m_rebuildTimer.start();
}

// Drops a waiting turn of the timer, since the rebuild made here already covers the changes that
// asked for it.
void MentorSheetSetupSheet::rebuildNow() {
    m_rebuildTimer.stop();
    rebuild();
}

void MentorSheetSetupSheet::scrollTo(const QString& anchor) {
    // The form may be rebuilt first (the error banner came with the refusal).
    rebuildNow();
    QWidget* target = card(anchor);
    if (!target)
        return;
    // A form built a moment ago has no final geometry yet; without this step the position and the
    // maximum read below would be those of an unfinished layout.
    settleScroll();
    // Measured from the top of the scrolled content, not of the viewport, so the number can be
    // used directly as a scroll bar value.
    const int y = target->mapTo(m_scroll->widget(), QPoint(0, 0)).y();
    QScrollBar* bar = m_scroll->verticalScrollBar();
    // Moves the scroll bar and holds no pointer to the card, so a rebuild that deletes the card
    // midway leaves the animation with nothing dangling.
    auto* animation = new QPropertyAnimation(bar, "value", this);
    animation->setDuration(350);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    animation->setStartValue(bar->value());
    // A block near the end cannot reach the top of the viewport: at y 900 with a maximum of 700,
    // the animation ends at 700.
    animation->setEndValue(std::min(y, bar->maximum()));
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

// Replaces the whole form with one drawn from a new snapshot. The order matters: note focus,
// cursor and scroll value, move the focus to the sheet, remove the old form, build and show the
// new one, then restore the focus and, last of all, the scroll value.
void MentorSheetSetupSheet::rebuild() {
    using Phase = MentorSheetSetupModel::Phase;
    const MentorSheetSetupModel::Fields fields = m_model->fields();
    // An unchanged snapshot leaves the controls alone. m_built covers the first run, when m_shown
    // holds just its defaults and might happen to equal the model's fields.
    if (m_built && fields == m_shown)
        return;
    m_built = true;
    m_shown = fields;

    // Whatever has the keyboard keeps it across the rebuild.
    QWidget* focused = QApplication::focusWidget();
    QString focusName;
    // Stays -1 unless a text field has the focus; it is read again only for a text field found
    // under the same name.
    int cursor = -1;
    if (focused && m_phase && m_phase->isAncestorOf(focused)) {
        // The name is what ties an old control to its replacement. A focused control without one
        // is not found again, and the focus then stays on the sheet.
        focusName = focused->objectName();
        if (auto* line = qobject_cast<QLineEdit*>(focused))
            cursor = line->cursorPosition();
        else if (auto* text = qobject_cast<QPlainTextEdit*>(focused))
            cursor = text->textCursor().position();
    }
    // Must be read before the old form goes, because an empty column shrinks the range and takes
    // the value down with it.
    const int scrollValue = m_scroll->verticalScrollBar()->value();
    // The control with the focus is about to go: the sheet holds the focus
    // meanwhile. Left to itself, the focus would move on as by Tab to the
    // first control of the form, and the form would scroll up to it.
    if (focused && m_phase && m_phase->isAncestorOf(focused))
        setFocus(Qt::OtherFocusReason);

    // takeAt passes ownership of the layout item to the caller, so the item is deleted here, apart
    // from the widget it held.
    while (QLayoutItem* item = m_column->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // Hidden at once so that the old form does not show beside the new one, but deleted
            // later: scrollTo rebuilds without waiting, possibly while a button of the old form is
            // still handling its click.
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    // From here on card() and button() look in the new form, even though the old one exists until
    // its deferred deletion.
    m_phase = new QWidget;
    auto* column = new QVBoxLayout(m_phase);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);

    // The header.
    auto* header = new QVBoxLayout;
    header->setSpacing(4);
    header->addWidget(PulseLabel::label(
        tr("Confirm sheet layout"), SheetWidgets::font(18, QFont::Black), PulseColor::PulseInk));
    if (fields.fileName) {
        auto* name = new MiddleElidedLabel(*fields.fileName, PulseFont::regular14(),
                                           PulseColor::PulseInkMute);
        name->setObjectName(QStringLiteral("fileName"));
        header->addWidget(name);
    }
    column->addLayout(header);

    // The header above is common to all phases; each phase adds its own body under it, and only
    // the loaded one has fields to edit.
    switch (fields.phase) {
    case Phase::analysing: {
        auto* waiting = new QVBoxLayout;
        waiting->setContentsMargins(0, 16, 0, 16);
        waiting->setSpacing(12);
        waiting->addWidget(new ActivitySpinner(PulseColor::PulseInkMute, 1.4), 0, Qt::AlignHCenter);
        auto* text = body(tr("Reading your coach's sheet. We are scanning the columns and "
                             "figuring out your targets. This can take a moment."),
                          PulseColor::PulseInkMute);
        text->setAlignment(Qt::AlignHCenter);
        waiting->addWidget(text);
        column->addLayout(waiting);
        break;
    }
    case Phase::failed: {
        auto* text = body(fields.failureText, PulseColor::PulseBad);
        text->setObjectName(QStringLiteral("failureText"));
        column->addWidget(text);
        auto* retry = new RowButton;
        retry->setFill(PulseColor::PulseSurface2, 10);
        retry->row()->setContentsMargins(0, 12, 0, 12);
        retry->row()->addStretch(1);
        retry->row()->addWidget(
            PulseLabel::label(tr("Try again"), PulseFont::heavy14(), PulseColor::PulseInk));
        retry->row()->addStretch(1);
        retry->setAccessibleName(tr("Try again"));
        // Connected straight to the model. The form does not change in the click itself but when
        // the model reports a change and the timer fires.
        connect(retry, &QAbstractButton::clicked, m_model.get(), &MentorSheetSetupModel::retry);
        column->addWidget(retry);
        break;
    }
    case Phase::loaded:
        column->addWidget(buildLoaded(fields));
        break;
    }
    // Takes up spare height, so that a short phase such as the spinner or the failure text stays
    // at the top of the sheet.
    column->addStretch(1);
    m_column->addWidget(m_phase);
    // Shown now, not on the layout's next turn, so that the form has its
    // height before the place in it is put back.
    m_phase->show();

    // The control may be gone, for instance the label field of a row that was just removed. Then
    // nothing is found and the focus stays where it was put before, on the sheet.
    if (!focusName.isEmpty()) {
        if (auto* target = m_phase->findChild<QWidget*>(focusName)) {
            target->setFocus(Qt::OtherFocusReason);
            if (auto* line = qobject_cast<QLineEdit*>(target))
                line->setCursorPosition(cursor);
            else if (auto* text = qobject_cast<QPlainTextEdit*>(target)) {
                QTextCursor textCursor = text->textCursor();
                // A position beyond the end would be refused by the text cursor, so it is capped:
                // 12 in a text now 10 long becomes 10. QLineEdit caps the position by itself,
                // which is why the branch above does not.
                textCursor.setPosition(std::min<int>(cursor, text->toPlainText().size()));
                text->setTextCursor(textCursor);
            }
        }
    }
    settleScroll();
    // The scroll bar limits the value to its new range: if 600 was saved and the new form only
    // allows 450, the view ends at 450.
    m_scroll->verticalScrollBar()->setValue(scrollValue);
}

// Called before a scroll position is read or set in a form that may have just been built.
void MentorSheetSetupSheet::settleScroll() {
    // The new form is laid out, and the scroll area takes its height and
    // range now, not on its next turn: a place set before that would be cut
    // down to the range of an empty form, the top.
    m_scroll->widget()->layout()->activate();
    // QScrollArea recomputes its scroll bars on a layout request. Sending the event, rather than
    // posting it, has that done before this method returns, and lets the event live on the stack.
    QEvent request(QEvent::LayoutRequest);
    QCoreApplication::sendEvent(m_scroll, &request);
}

// Stacks the loaded form from top to bottom: tip, question cards, custom fields, error banner if
// there is one, hint, activation button. It reads only the snapshot, while the controls write to
// the model, so an edit comes back through a later rebuild.
QWidget* MentorSheetSetupSheet::buildLoaded(const MentorSheetSetupModel::Fields& fields) {
    auto* form = new QWidget;
    auto* column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);

    auto* tip = new QHBoxLayout;
    tip->setSpacing(8);
    tip->addWidget(new SheetSymbol(QStringLiteral("hand.tap.fill"), 12, PulseColor::PulseInkMute));
    tip->addWidget(small(tr("Click any amber tag to confirm it looks right.")), 1);
    column->addLayout(tip);

    for (const auto& question : fields.questions) {
        auto* card = new RoundedFrame(PulseColor::PulseSurface2, 12);
        // The anchor becomes the object name, the key by which scrollTo finds this card.
        if (!question.anchor.isEmpty())
            card->setObjectName(question.anchor);
        auto* cardColumn = new QVBoxLayout(card);
        cardColumn->setContentsMargins(12, 12, 12, 12);
        cardColumn->setSpacing(12);
        auto* headerRow = new QHBoxLayout;
        headerRow->setSpacing(8);
        headerRow->addWidget(PulseLabel::label(question.title, SheetWidgets::font(13, QFont::Black),
                                               PulseColor::PulseInk, nullptr, true),
                             1, Qt::AlignTop);
        headerRow->addSpacing(8);
        auto* tag = new ConfidenceTag(question.confidence);
        // Clicking a tag changes the model and may rebuild the form; the name made from the title
        // lets the focus return to the same question's tag, provided that no two questions share a
        // title.
        tag->setObjectName(QStringLiteral("tag:") + question.title);
        // The field is captured by value because the question belongs to a snapshot that is gone
        // by the time of the click.
        connect(
            tag, &QAbstractButton::clicked, m_model.get(),
            [model = m_model.get(), field = question.field] { model->confirmConfidence(field); });
        headerRow->addWidget(tag, 0, Qt::AlignTop);
        cardColumn->addLayout(headerRow);
        cardColumn->addWidget(questionBody(fields, question.field));
        column->addWidget(card);
    }

    column->addWidget(customFieldsCard(fields));

    // Shown after a refused activation, in the warning or the error colour according to the
    // snapshot.
    if (fields.confirmErrorText) {
        auto* banner = new ToneBanner(
            QStringLiteral("xmark.octagon.fill"), *fields.confirmErrorText,
            fields.confirmErrorIsWarning ? PulseColor::PulseWarn : PulseColor::PulseBad, 0.12, 10);
        // The model names this anchor when it asks for a scroll, so the banner must carry exactly
        // this name to be found.
        banner->setObjectName(QString::fromLatin1(MentorSheetSetupModel::confirmErrorAnchor));
        column->addWidget(banner);
    }

    column->addWidget(hintBlock(fields));

    auto* activate = new RowButton;
    activate->setObjectName(QStringLiteral("activateButton"));
    activate->setAccessibleName(tr("Looks right, activate sync"));
    // Fill, text colour and the enabled state all follow activationBusy, while the spinner follows
    // confirming. A button that is busy without confirming is therefore greyed out and shows no
    // spinner.
    activate->setFill(fields.activationBusy ? PulseColor::PulseSurface2 : PulseColor::PulseInk, 12);
    activate->row()->setContentsMargins(0, 12, 0, 12);
    activate->row()->addStretch(1);
    if (fields.confirming)
        activate->row()->addWidget(new ActivitySpinner(PulseColor::PulseBg, 0.7));
    activate->row()->addWidget(
        PulseLabel::label(tr("Looks right, activate sync"), PulseFont::heavy15(),
                          fields.activationBusy ? PulseColor::PulseInkMute : PulseColor::PulseBg));
    activate->row()->addStretch(1);
    activate->setEnabled(!fields.activationBusy);
    connect(activate, &QAbstractButton::clicked, m_model.get(), &MentorSheetSetupModel::activate);
    column->addWidget(activate);
    // Return activates, wherever the focus was left (a tag clicked and the
    // form rebuilt).
    KeyboardPolicy::setPrimaryAction(this, activate);
    return form;
}

// Makes the controls under one question's header. Their handlers outlive the snapshot passed in,
// so whatever they need from it is captured by value.
QWidget* MentorSheetSetupSheet::questionBody(const MentorSheetSetupModel::Fields& fields,
                                             Field field) {
    auto* widget = new QWidget;
    auto* column = new QVBoxLayout(widget);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    MentorSheetSetupModel* model = m_model.get();
    switch (field) {
    // The column is a plain label here, not a menu, so a correction has to go through the hint and
    // a new analysis.
    case Field::dateColumn: {
        auto* chip = PulseLabel::label(
            fields.dateColumn,
            PulseFont::makeSystemVariant(13, QFont::Black, PulseFont::Variant::monospaced),
            PulseColor::PulseInk);
        auto* chipFrame = new RoundedFrame(PulseColor::PulseSurface, 8);
        auto* chipRow = new QHBoxLayout(chipFrame);
        chipRow->setContentsMargins(8, 6, 8, 6);
        chipRow->addWidget(chip);
        column->addLayout(labelledRow(tr("Detected column"), chipFrame, PulseColor::PulseInk));
        column->addWidget(small(tr("To change this, add a hint below and click Reanalyze.")));
        break;
    }
    case Field::loggedDataColumns:
        // Ends the case early: with nothing detected there are no rows to draw, only the advice on
        // how to get some.
        if (fields.noLoggedColumns) {
            column->addWidget(body(tr("No logged columns were detected. Use the hint below to "
                                      "tell us where they live, then click Reanalyze."),
                                   PulseColor::PulseInkMute));
            break;
        }
        // A row with a column gets one menu. A row without one turns into a heading over its
        // split, with an indented menu for each member: three members give one heading and three
        // menus.
        for (const auto& row : fields.loggedRows) {
            if (row.column) {
                auto* menu = columnMenu(fields.columnChoices, *row.column);
                menu->setAccessibleName(row.label);
                // The row's key travels with the handler, so the same kind of menu can serve every
                // row and still tell the model which one was changed.
                connect(
                    menu, &ChoiceMenuButton::chosen, this,
                    [model, key = row.key](const QString& c) { model->setLoggedColumn(key, c); });
                column->addLayout(labelledRow(row.label, menu, PulseColor::PulseInk));
                continue;
            }
            column->addWidget(body(row.label));
            for (const auto& split : row.split) {
                auto* menu = columnMenu(fields.columnChoices, split.column);
                menu->setAccessibleName(split.label);
                connect(menu, &ChoiceMenuButton::chosen, this,
                        [model, member = split.member](const QString& c) {
                            // Split members have a setter of their own, since the member, not the
                            // row's key, says which column is meant.
                            model->setTrainingSplitColumn(member, c);
                        });
                column->addLayout(labelledRow(split.label, menu, PulseColor::PulseInkMute, 12));
            }
        }
        break;
    case Field::locationStrategy: {
        QList<ChoiceMenuButton::Item> items;
        for (const auto& option : MentorSheetSetupModel::targetLocationOptions())
            items << ChoiceMenuButton::Item{option.key, option.label};
        // The text on the button and the key of the current choice are separate values, so the
        // button can word the choice differently from the menu's items.
        auto* menu =
            new ChoiceMenuButton(fields.locationChip, items, fields.locationCurrent, false);
        menu->setObjectName(QStringLiteral("locationMenu"));
        connect(menu, &ChoiceMenuButton::chosen, this,
                [model](const QString& type) { model->chooseTargetLocation(type); });
        column->addWidget(menu);
        column->addWidget(small(fields.locationSummary));
        if (fields.locationNotice)
            column->addWidget(notAppliedNotice());
        break;
    }
    case Field::effectiveRule: {
        QList<ChoiceMenuButton::Item> items;
        for (const auto& option : fields.ruleOptions)
            items << ChoiceMenuButton::Item{option.key, option.label};
        auto* menu = new ChoiceMenuButton(fields.ruleChip, items, fields.ruleCurrent, false);
        menu->setObjectName(QStringLiteral("ruleMenu"));
        // The menu deals only in string keys, so the handler keeps its own copy of the options and
        // looks the rule up again from the key. A key that matches none of them changes nothing.
        connect(menu, &ChoiceMenuButton::chosen, this,
                [model, options = fields.ruleOptions](const QString& key) {
                    for (const auto& option : options) {
                        if (option.key == key)
                            model->setEffectiveRule(option.rule);
                    }
                });
        column->addWidget(menu);
        break;
    }
    case Field::targetCategories: {
        // These two keys are internal and never shown, which is why they are not translated; the
        // labels beside them are.
        const QString same = QStringLiteral("same");
        const QString different = QStringLiteral("different");
        auto* menu = new ChoiceMenuButton(fields.daysDiffer ? tr("Different targets by day type")
                                                            : tr("Same targets every day"),
                                          {{same, tr("Same targets every day")},
                                           {different, tr("Different targets by day type")}},
                                          fields.daysDiffer ? different : same, false);
        menu->setObjectName(QStringLiteral("dayTypesMenu"));
        // Only one key is compared, because the menu has two items and whatever is not "same" must
        // be the other.
        connect(menu, &ChoiceMenuButton::chosen, this, [model, same](const QString& key) {
            if (key == same)
                model->markDayTypesSame();
            else
                model->markDayTypesDifferent();
        });
        column->addWidget(menu);
        if (fields.detectedDayTypes)
            column->addWidget(small(*fields.detectedDayTypes));
        if (fields.dayTypesNotice)
            column->addWidget(notAppliedNotice());
        break;
    }
    case Field::locale: {
        // The separators themselves are the keys, so the choice goes to the model unchanged. When
        // no separator is set, the current key equals neither "," nor ".", and neither item counts
        // as chosen.
        auto* decimals = new ChoiceMenuButton(fields.decimalChip,
                                              {{QStringLiteral(","), tr("Comma (European)")},
                                               {QStringLiteral("."), tr("Dot (US or English)")}},
                                              fields.decimalCurrent.value_or(QString()), false);
        decimals->setObjectName(QStringLiteral("decimalsMenu"));
        connect(decimals, &ChoiceMenuButton::chosen, this,
                [model](const QString& separator) { model->setDecimalSeparator(separator); });
        auto* decimalsRow = new QHBoxLayout;
        decimalsRow->setSpacing(8);
        decimalsRow->addWidget(body(tr("Decimals"), PulseColor::PulseInk, false));
        decimalsRow->addWidget(decimals, 1);
        column->addLayout(decimalsRow);
        QList<ChoiceMenuButton::Item> formats;
        for (const QString& format : fields.dateFormats)
            formats << ChoiceMenuButton::Item{format, format};
        // The format is its own label, key and button text, as with the column menus.
        auto* dates = new ChoiceMenuButton(fields.dateFormat, formats, fields.dateFormat, false);
        dates->setObjectName(QStringLiteral("dateFormatMenu"));
        connect(dates, &ChoiceMenuButton::chosen, this,
                [model](const QString& format) { model->setDateFormat(format); });
        auto* datesRow = new QHBoxLayout;
        datesRow->setSpacing(8);
        datesRow->addWidget(body(tr("Date format"), PulseColor::PulseInk, false));
        datesRow->addWidget(dates, 1);
        column->addLayout(datesRow);
        break;
    }
    }
    return widget;
}

// Draws one editable row for each custom field, with the button for adding another below them.
// Rows have no identity but their position: every handler passes its index to the model.
QWidget* MentorSheetSetupSheet::customFieldsCard(const MentorSheetSetupModel::Fields& fields) {
    using FieldType = MentorSheetSetupModel::FieldType;
    MentorSheetSetupModel* model = m_model.get();
    auto* card = new RoundedFrame(PulseColor::PulseSurface2, 12);
    card->setObjectName(QStringLiteral("customFieldsCard"));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(12);
    column->addWidget(PulseLabel::label(
        tr("Custom checkup fields"), SheetWidgets::font(13, QFont::Black), PulseColor::PulseInk));
    // With no fields the loop below adds nothing, so this text stands in for the rows, and the add
    // button still follows it.
    if (fields.customRows.isEmpty())
        column->addWidget(body(tr("No custom fields were detected. Add columns your coach asks "
                                  "you to fill in (blood pressure, sleep, anything beyond "
                                  "macros)."),
                               PulseColor::PulseInkMute));
    // Indexes are those of the snapshot. When row 1 of rows 0 to 2 is removed, the former row 2 is
    // drawn as row 1 by the next rebuild, with handlers and names to match.
    for (qsizetype index = 0; index < fields.customRows.size(); ++index) {
        const auto& field = fields.customRows.at(index);
        auto* row = new RoundedFrame(PulseColor::PulseSurface, 10);
        row->setObjectName(QStringLiteral("customField:%1").arg(index));
        auto* rowColumn = new QVBoxLayout(row);
        rowColumn->setContentsMargins(12, 12, 12, 12);
        rowColumn->setSpacing(8);

        auto* first = new QHBoxLayout;
        first->setSpacing(8);
        auto* label = new QLineEdit(field.label);
        // The index makes the name unique in the form, so a rebuild while someone is typing finds
        // this very field and puts the cursor back.
        label->setObjectName(QStringLiteral("label:%1").arg(index));
        label->setPlaceholderText(tr("Label (e.g. Morning BP \u2014 Systolic)"));
        label->setAccessibleName(tr("Label"));
        label->setFont(PulseFont::regular14());
        SheetWidgets::styleField(label, PulseColor::PulseSurface2);
        // textEdited reports only what the user types. Text set by code does not come back to the
        // model as an edit.
        connect(label, &QLineEdit::textEdited, this,
                [model, index](const QString& text) { model->setCheckupFieldLabel(index, text); });
        first->addWidget(label, 1);
        auto* tag = new ConfidenceTag(field.confidence);
        connect(tag, &QAbstractButton::clicked, this,
                [model, index] { model->confirmCheckupField(index); });
        first->addWidget(tag);
        auto* trash = new RowButton;
        trash->row()->addWidget(new SheetSymbol(QStringLiteral("trash"), 13, PulseColor::PulseBad));
        trash->setAccessibleName(tr("Remove field"));
        trash->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        connect(trash, &QAbstractButton::clicked, this,
                [model, index] { model->removeCheckupField(index); });
        first->addWidget(trash);
        rowColumn->addLayout(first);

        auto* second = new QHBoxLayout;
        second->setSpacing(12);
        second->addWidget(small(tr("Column")));
        auto* columnField = new QLineEdit(field.column);
        columnField->setObjectName(QStringLiteral("column:%1").arg(index));
        columnField->setPlaceholderText(QStringLiteral("A"));
        columnField->setAccessibleName(tr("Column"));
        columnField->setFont(PulseFont::regular14());
        columnField->setFixedWidth(56);
        SheetWidgets::styleField(columnField, PulseColor::PulseSurface2);
        // Cleans the text as it is typed. Since textEdited is not emitted for setText, correcting
        // the field inside its own handler does not call the handler again.
        connect(columnField, &QLineEdit::textEdited, this,
                [model, index, columnField](const QString& text) {
                    const QString cleaned = SheetMappingText::cleanColumnText(text);
                    // Text that is already clean is left alone, because setText would also clear
                    // the field's undo history.
                    if (cleaned != text) {
                        // Read before setText, which moves the cursor to the end, and capped to
                        // the shorter text: a cursor at 3 in a text cleaned down to 2 characters
                        // goes to 2.
                        const int cursor =
                            std::min<int>(columnField->cursorPosition(), cleaned.size());
                        columnField->setText(cleaned);
                        columnField->setCursorPosition(cursor);
                    }
                    // The model gets the cleaned text, the same as the field now shows, whether or
                    // not it had to be corrected.
                    model->setCheckupFieldColumn(index, cleaned);
                });
        second->addWidget(columnField);
        second->addStretch(1);
        QList<ChoiceMenuButton::Item> types;
        for (FieldType type : {FieldType::number, FieldType::text, FieldType::yesNo})
            types << ChoiceMenuButton::Item{toString(type), SheetMappingText::displayName(type)};
        auto* typeMenu = new ChoiceMenuButton(field.typeName, types, toString(field.type), true);
        typeMenu->setAccessibleName(tr("Type"));
        typeMenu->setFont(SheetWidgets::font(13, QFont::DemiBold));
        connect(typeMenu, &ChoiceMenuButton::chosen, this, [model, index](const QString& raw) {
            // The menu hands back the string made by toString, which is parsed into a type again
            // here; a string that names no type is ignored.
            if (const auto type = checkupFieldTypeFromString(raw); type)
                model->setCheckupFieldType(index, *type);
        });
        second->addWidget(typeMenu);
        auto* required = new ToggleSwitch;
        // Must come before setChecked, which has no effect on a button that is not checkable.
        required->setCheckable(true);
        // Set before toggled is connected, so that drawing a required field does not report a
        // change to the model.
        required->setChecked(field.required);
        required->setAccessibleName(tr("Required"));
        connect(required, &QAbstractButton::toggled, this,
                [model, index](bool on) { model->setCheckupFieldRequired(index, on); });
        second->addWidget(required);
        rowColumn->addLayout(second);

        if (fields.showsTrainingLink) {
            // The spreadsheet's fields carry no suggestion of their own.
            auto* link = new TrainingLinkControl({m_model->trainingTypes(), field.trainingTypeIds,
                                                  field.trainingCategory, std::nullopt});
            // Ids and category arrive together and go to the model in one call, so it does not see
            // a new one paired with an old one.
            connect(link, &TrainingLinkControl::linkChosen, this,
                    [model, index](const QStringList& ids, const std::optional<QString>& category) {
                        model->setCheckupFieldTraining(index, ids, category);
                    });
            rowColumn->addWidget(link);
        }
        column->addWidget(row);
    }
    auto* add = new RowButton;
    add->row()->setSpacing(6);
    add->row()->addWidget(
        new SheetSymbol(QStringLiteral("plus.circle.fill"), 13, PulseColor::PulseInk));
    add->row()->addWidget(
        PulseLabel::label(tr("Add field"), PulseFont::heavy14(), PulseColor::PulseInk));
    add->setAccessibleName(tr("Add field"));
    add->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The new row is not added here: the model takes the field in, and the row appears when its
    // change leads to a rebuild.
    connect(add, &QAbstractButton::clicked, this, [model] { model->addCustomCheckupField(); });
    column->addWidget(add);
    return card;
}

// The free-text hint and the button that starts a new analysis. Other parts of the form point here
// for what they cannot correct themselves, such as the date column.
QWidget* MentorSheetSetupSheet::hintBlock(const MentorSheetSetupModel::Fields& fields) {
    MentorSheetSetupModel* model = m_model.get();
    auto* block = new QWidget;
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto* eyebrow = new PulseLabel(tr("Need to correct something?"));
    PulseEyebrow{PulseColor::PulseInkMute}.apply(eyebrow);
    column->addWidget(eyebrow);
    auto* frame = new RoundedFrame(PulseColor::PulseSurface2, 10);
    auto* frameLayout = new QVBoxLayout(frame);
    frameLayout->setContentsMargins(12, 8, 12, 8);
    // Filled through the constructor, before textChanged is connected below, so putting the stored
    // hint back does not count as an edit.
    auto* hint = new QPlainTextEdit(fields.hint);
    // Lets a rebuild find the box again and restore its focus and cursor while a hint is being
    // written.
    hint->setObjectName(QStringLiteral("hint"));
    hint->setPlaceholderText(tr("e.g. the targets table is the TD / NTD block near the top"));
    hint->setAccessibleName(tr("Add a hint"));
    // A hint has no use for tab characters: Tab moves on, as in the app's
    // other fields, instead of keeping the keyboard in the box.
    hint->setTabChangesFocus(true);
    hint->setFont(PulseFont::regular14());
    hint->setFrameShape(QFrame::NoFrame);
    hint->viewport()->setAutoFillBackground(false);
    SheetWidgets::styleField(hint, PulseColor::PulseSurface2);
    // Measured after the font is set, since the limits below depend on it. With a line spacing of
    // 17 the box is at least 2 * 17 + 8 = 42 and at most 4 * 17 + 8 = 76 high; longer hints scroll
    // inside it.
    const int line = hint->fontMetrics().lineSpacing();
    hint->setMinimumHeight(line * 2 + 8);
    hint->setMaximumHeight(line * 4 + 8);
    // This signal carries no text, so the handler reads the whole hint from the box and hands it
    // to the model at each change.
    connect(hint, &QPlainTextEdit::textChanged, this,
            [model, hint] { model->setMappingHint(hint->toPlainText()); });
    frameLayout->addWidget(hint);
    column->addWidget(frame);
    auto* reanalyze = new RowButton;
    reanalyze->setAccessibleName(tr("Reanalyze"));
    if (fields.reanalyzing)
        reanalyze->row()->addWidget(new ActivitySpinner(PulseColor::PulseInk, 0.6));
    else
        reanalyze->row()->addWidget(
            new SheetSymbol(QStringLiteral("arrow.clockwise"), 13, PulseColor::PulseInk));
    reanalyze->row()->addWidget(
        PulseLabel::label(tr("Reanalyze"), PulseFont::heavy14(), PulseColor::PulseInk));
    reanalyze->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Enabled by a flag of its own, apart from the one that shows the spinner, so the button can
    // also be off while no analysis is running.
    reanalyze->setEnabled(fields.reanalyzeEnabled);
    connect(reanalyze, &QAbstractButton::clicked, m_model.get(), &MentorSheetSetupModel::reanalyze);
    column->addWidget(reanalyze);
    return block;
}
