/*
 * Builds the training card's widgets once and then keeps them in step with the model it owns.
 * Clicks and edits go to the model as calls; its changed signal comes back to refresh(), which
 * writes labels and button states, rebuilds the token row where needed and opens or closes the
 * three sheets. Whether a sheet should be open is a flag in the model, while a QPointer in the
 * card tells whether it is open, and syncSheets() brings the two together. Each sheet reports its
 * end back to the model, so that the flag falls when the user dismisses it.
 */
#include "day/views/UpNextTrainingCard.h"

#include "day/views/SlotSkipButton.h"
#include "day/views/TrainingTokenView.h"
#include "day/views/UpNextEyebrow.h"
#include "health/TrainingTypeListModel.h"
#include "health/views/TrainingTypeListSheet.h"
#include "ui/AccessibleElement.h"
#include "ui/Appearance.h"
#include "ui/ButtonSpinner.h"
#include "ui/FlowLayout.h"
#include "ui/PulseFont.h"
#include "ui/PulseLabel.h"
#include "ui/PulsePalette.h"
#include "ui/SheetOverlay.h"
#include "ui/TemplateImage.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace {

// The wide green button that logs the chosen training: "Done", or a spinner
// while saving; paler while nothing is chosen.
class TrainingDoneButton : public QAbstractButton, public AccessibleElement {
public:
    // Attaches a white spinner at once; setState() later switches it on and off, so the button
    // needs no rebuild when a save starts.
    explicit TrainingDoneButton(QWidget* parent)
        : QAbstractButton(parent) {
        AccessibleElement::installFactory();
        setObjectName(QStringLiteral("TrainingDoneButton"));
        setAccessibleName(UpNextTrainingCard::tr("Done for training"));
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        ButtonSpinner::attach(this, ThemedColor::white());
    }
    // Changes only how the button looks and what it reports as its value. Whether it takes clicks
    // is set apart from this, by setEnabled() in refresh(), so the two have to be updated
    // together.
    void setState(bool hasSelection, bool busy) {
        m_hasSelection = hasSelection;
        m_busy = busy;
        ButtonSpinner::setBusy(static_cast<QWidget*>(this), busy);
        update();
    }
    QSize sizeHint() const override { return {200, 52}; }
    QAccessible::Role accessibleRole() const override { return QAccessible::Button; }
    // The painted label is gone while saving, so the state is given here as text for assistive
    // technology; otherwise the value is empty.
    QString accessibleValue() const override {
        return m_busy ? UpNextTrainingCard::tr("Saving") : QString();
    }
    QStringList accessibleActionNames() const override {
        return {QAccessibleActionInterface::pressAction()};
    }
    // Goes through click(), so an assistive press emits the same clicked signal as the mouse and
    // reaches logTraining() by the same path. A disabled button ignores it.
    void doAccessibleAction(const QString&) override {
        if (isEnabled())
            click();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor fill = UpNextTrainingCard::greenPrimary();
        // Only the fill fades, to 40 percent; the label drawn later stays fully white.
        fill.setAlphaF(m_hasSelection ? 1.0 : 0.4);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 14, 14);
        painter.fillPath(path, fill);
        painter.setPen(Qt::white);
        if (m_busy)
            return; // the spinner child stands in for the label
        painter.setFont(PulseFont::heavy17());
        painter.drawText(rect(), Qt::AlignCenter, UpNextTrainingCard::tr("Done"));
    }

private:
    bool m_hasSelection = false;
    bool m_busy = false;
};

// The dashed tile after the tokens that opens the type list.
class AddTypeTile : public QAbstractButton {
public:
    explicit AddTypeTile(QWidget* parent)
        : QAbstractButton(parent) {
        setObjectName(QStringLiteral("AddTrainingTypeTile"));
        setAccessibleName(UpNextTrainingCard::tr("Add a training type"));
        setCursor(Qt::PointingHandCursor);
        setFixedSize(46, 46);
    }
    QSize sizeHint() const override { return {46, 46}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPen pen(PulsePalette::color(PulseColor::PulseLine), 1);
        // Dash lengths count in pen widths, so with the pen of 1 this gives 4 pixels drawn and 4
        // left out. A wider pen would stretch the dashes too.
        pen.setDashPattern({4, 4});
        painter.setPen(pen);
        // A pen of 1 is centred on its path. Moved in by half a pixel, the 46 by 46 tile gets an
        // outline from 0.5 to 45.5, so the whole line falls inside the widget and is not cut off
        // at the edge.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
        TemplateImage::paintSymbol(painter, QStringLiteral("plus"), QRectF(rect()).center(), 18,
                                   PulsePalette::color(PulseColor::PulseInkMute));
    }
};

// Makes a text-only button in the link colour. The parent owns it; the caller still has to connect
// it and put it in a layout.
QPushButton* linkButton(const QString& text, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(PulseFont::regular14());
    QPalette palette = button->palette();
    palette.setColor(QPalette::ButtonText, PulsePalette::color(PulseColor::PulseBlue));
    button->setPalette(palette);
    button->setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 0; }"));
    return button;
}

// A row of the focus picker: choosing it is its action (the mark shows the
// slot's focus, not the choice), so Return chooses it as a click does.
class FocusRow final : public QRadioButton {
public:
    FocusRow(const QString& text, QWidget* parent)
        : QRadioButton(text, parent) {}

protected:
    // Handles Return itself because a radio button does not take it as a click. The event is
    // accepted even for an auto-repeat, so a held key chooses once and its repeats do not travel
    // on to the dialog around the row.
    void keyPressEvent(QKeyEvent* event) override {
        const bool isReturn = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
        if (isReturn && event->modifiers() == Qt::NoModifier) {
            if (!event->isAutoRepeat())
                click();
            event->accept();
            return;
        }
        QRadioButton::keyPressEvent(event);
    }
};

} // namespace

// Builds the rows from top to bottom and ends with the first refresh(). That order matters:
// refresh() uses the labels, the Done button and the token layout without testing them for null.
// The model must not be null; the skip model may be.
UpNextTrainingCard::UpNextTrainingCard(Fields fields, std::unique_ptr<UpNextTrainingModel> model,
                                       std::unique_ptr<SlotSkipButtonModel> skip,
                                       TrainingTypeListFactory typeList, QWidget* parent)
    : QWidget(parent)
    , m_fields(std::move(fields))
    , m_makeTypeList(std::move(typeList))
    , m_model(model.release()) {
    setObjectName(QStringLiteral("UpNextTrainingCard"));
    setAccessibleName(tr("Up next: training"));
    // The unique_ptr gave up the model in the initialiser list, so from here the card owns it as
    // its Qt parent. It is deleted with the card's children, after the destructor body has run.
    m_model->setParent(this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 14, 14, 14);
    layout->setSpacing(12);
    layout->addWidget(new UpNextEyebrow(
        {DaySlotType::training, m_fields.slot.usualTime, SlotAccent::green}, this));

    m_tokens = new QWidget(this);
    m_tokenLayout = new FlowLayout(8, m_tokens);
    m_tokenLayout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_tokens);

    m_suggestion =
        PulseLabel::label(QString(), PulseFont::regular14(), PulseColor::PulseInkMute, this, true);
    m_suggestion->setObjectName(QStringLiteral("TrainingSuggestionLine"));
    layout->addWidget(m_suggestion);

    auto* focusRow = new QHBoxLayout();
    focusRow->setSpacing(8);
    m_focus =
        PulseLabel::label(QString(), PulseFont::regular14(), PulseColor::PulseInkSoft, this, true);
    // The focus stays on one line, since it shares its row with the "Change" link and takes all
    // the width the link leaves.
    m_focus->setWordWrap(false);
    focusRow->addWidget(m_focus, 1);
    m_changeFocus = linkButton(tr("Change"), this);
    connect(m_changeFocus, &QPushButton::clicked, this, [this] { m_model->openBindingEditor(); });
    focusRow->addWidget(m_changeFocus);
    layout->addLayout(focusRow);

    // Without a usual time the row is never made and m_changeTime stays null, which is why
    // refresh() tests that pointer before using it.
    if (m_fields.slot.usualTime) {
        m_timeRow = new QWidget(this);
        auto* timeRow = new QHBoxLayout(m_timeRow);
        timeRow->setContentsMargins(0, 0, 0, 0);
        timeRow->setSpacing(8);
        m_time =
            PulseLabel::label(tr("Usually at %1").arg(*m_fields.slot.usualTime),
                              PulseFont::regular14(), PulseColor::PulseInkSoft, m_timeRow, true);
        timeRow->addWidget(m_time, 1);
        m_changeTime = linkButton(tr("Change time"), m_timeRow);
        connect(m_changeTime, &QPushButton::clicked, this, [this] { m_model->openTimeEditor(); });
        timeRow->addWidget(m_changeTime);
        layout->addWidget(m_timeRow);
    }

    auto* done = new TrainingDoneButton(this);
    // The member has the base type because TrainingDoneButton is known only inside this source
    // file; refresh() casts it back to reach setState(). Nothing but a TrainingDoneButton may be
    // stored here.
    m_done = done;
    connect(done, &QAbstractButton::clicked, this, [this] { m_model->logTraining(); });
    layout->addSpacing(4);
    layout->addWidget(done);

    m_error =
        PulseLabel::label(QString(), PulseFont::regular14(), PulseColor::PulseBad, this, true);
    m_error->setObjectName(QStringLiteral("TrainingErrorLine"));
    layout->addWidget(m_error);

    // The skip control, while nothing is logged; it has nowhere to move a
    // training slot to.
    if (m_fields.loggedTraining.isEmpty() && skip) {
        // Decided once, when the card is made. If training is already logged, the skip model is
        // not moved on and is destroyed with the constructor's parameter, and skipButton() returns
        // null.
        m_skip = new SlotSkipButton(std::move(skip), this);
        layout->addWidget(m_skip);
    }

    // Connected after the widgets exist, so a change in the model cannot reach a half-built card.
    // The direct call that follows shows the state the model already has.
    connect(m_model, &UpNextTrainingModel::changed, this, &UpNextTrainingCard::refresh);
    refresh();
}

// Runs before the base class deletes the model, so the sheets go while the model they call is
// still there. A sheet that is already gone has left its QPointer null, and deleting null does
// nothing.
UpNextTrainingCard::~UpNextTrainingCard() {
    // Sheets are panels of the window, not children of the card; they go
    // with the card.
    for (QDialog* sheet : {m_typeList.data(), m_focusPicker.data(), m_timeEditor.data()})
        delete sheet;
}

QAbstractButton* UpNextTrainingCard::doneButton() const {
    return m_done;
}

// Runs at each show of the card, not just the first, and the card keeps no note of it. Any rule
// about seeding only once therefore rests with the model.
void UpNextTrainingCard::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    m_model->seedSelection();
}

void UpNextTrainingCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel in on each side, so the border of width 1 lies inside the card: at a width of
    // 300 it runs from 0.5 to 299.5. Fill and border share this one path.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(box, 16, 16);
    painter.fillPath(path, ThemedColor(PulseColor::PulseGood, 0.1).resolve());
    painter.setPen(QPen(ThemedColor(PulseColor::PulseGood, 0.5).resolve(), 1));
    painter.drawPath(path);
}

// Writes the whole state again on each change instead of tracking what changed, so it must be
// harmless to run repeatedly. Optional texts hide their label when absent and clear it too, so no
// old text is left behind.
void UpNextTrainingCard::refresh() {
    const UpNextTrainingModel::Display display = m_model->display();
    m_suggestion->setVisible(display.suggestionLine.has_value());
    m_suggestion->setText(display.suggestionLine.value_or(QString()));
    m_focus->setText(display.focusText);
    m_changeFocus->setEnabled(!m_model->bindingBusy());
    if (m_changeTime)
        m_changeTime->setEnabled(!m_model->timeBusy());
    // Faded while Done has nothing to log, as when nothing is chosen.
    static_cast<TrainingDoneButton*>(m_done)->setState(!m_model->typesToLog().isEmpty(),
                                                       m_model->inFlight());
    // Separate from the fading above: the look follows typesToLog(), the click follows the
    // display's doneEnabled. A button may thus be fully green and still not take clicks.
    m_done->setEnabled(display.doneEnabled);
    m_error->setVisible(m_model->errorText().has_value());
    m_error->setText(m_model->errorText().value_or(QString()));
    rebuildTokens();
    syncSheets();
}

// Rebuilds the row only when the chosen types differ from those shown. A typed duration goes into
// the model and may come back as a change; the list of keys is then the same, so the token being
// edited is kept along with its keyboard focus.
void UpNextTrainingCard::rebuildTokens() {
    QStringList ids;
    const QList<TrainingTypeItem> selected = m_model->selectedTypes();
    // The key joins the id and the value kind, since the kind decides whether a token has a
    // duration. A type "run" gives "run\n" without a kind and "run\nminutes" with one, so gaining
    // a kind rebuilds the row. The order of the types counts as well.
    for (const TrainingTypeItem& type : selected)
        ids.append(type.id + QLatin1Char('\n') + type.sheetValueKind.value_or(QString()));
    // The tile is tested too because of the first run: with nothing chosen, the new list and the
    // stored one are both empty, and without this test the tile would never be made.
    if (m_addTile && ids == m_shownTokens)
        return;
    m_shownTokens = ids;
    // A layout item does not own its widget, so both are disposed of here. The widget goes through
    // deleteLater() because this can run inside its own signal: removing a token or clicking the
    // tile calls the model, whose change leads back here.
    while (QLayoutItem* item = m_tokenLayout->takeAt(0)) {
        if (QWidget* widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    for (const TrainingTypeItem& type : selected) {
        TrainingTokenView::Fields token;
        token.name = type.name;
        // A type without a value kind compares as unequal to the text, so it gets no duration.
        token.showDuration = type.sheetValueKind == QStringLiteral("minutes");
        // Copied for the lambdas below, which outlive the loop and its reference. They look the
        // duration up by id at each call, so the token works on the model's value and not on one
        // kept by the card.
        const QString id = type.id;
        token.durationText = {
            [this, id] { return m_model->durationText(id); },
            [this, id](const QString& text) { m_model->setDurationText(id, text); }};
        auto* tokenView = new TrainingTokenView(token, m_tokens);
        connect(tokenView, &TrainingTokenView::removeRequested, this,
                [this, id] { m_model->removeSelectedType(id); });
        m_tokenLayout->addWidget(tokenView);
    }
    // Made anew with each rebuild and added last, so it stays behind the final token.
    auto* tile = new AddTypeTile(m_tokens);
    connect(tile, &QAbstractButton::clicked, this, [this] { m_model->openTypeList(); });
    m_addTile = tile;
    m_tokenLayout->addWidget(tile);
    m_tokens->updateGeometry();
}

// Returns a view without a parent; the caller fills it and hands it to presentSheet().
QWidget* UpNextTrainingCard::makeSheet(const QString& title) {
    auto* view = new QWidget;
    view->setWindowTitle(title);
    return view;
}

QDialog* UpNextTrainingCard::presentSheet(QWidget* view, const QString& objectName,
                                          QSize preferred) {
    // A sheet of the window over its scrim, not a window of its own.
    return SheetOverlay::present(view, this, objectName, preferred);
}

// Compares each flag of the model with the sheet's QPointer: flag set and no sheet opens one, flag
// down with a sheet closes it. A focus picker or time editor that stays open is refreshed instead,
// for its busy state and error. The type list has no such step, as it reads the selection through
// its own accessors.
void UpNextTrainingCard::syncSheets() {
    if (m_model->showTypeList() && !m_typeList)
        openTypeList();
    else if (!m_model->showTypeList() && m_typeList)
        m_typeList->close();

    if (m_model->showBindingEditor() && !m_focusPicker)
        openFocusPicker();
    else if (!m_model->showBindingEditor() && m_focusPicker)
        m_focusPicker->close();
    else if (m_focusPicker)
        refreshFocusPicker();

    if (m_model->showTimeEditor() && !m_timeEditor)
        openTimeEditor();
    else if (!m_model->showTimeEditor() && m_timeEditor)
        m_timeEditor->close();
    else if (m_timeEditor)
        refreshTimeEditor();
}

void UpNextTrainingCard::openTypeList() {
    TrainingTypeListSheet::Fields sheet;
    sheet.types = m_model->allTypes();
    // The list reads and writes the selection through this pair, straight in the model, so a
    // change made there can show in the card's tokens while the sheet is still open.
    sheet.selectedIds = {[this] { return m_model->selectedIds(); },
                         [this](const QSet<QString>& ids) { m_model->setSelectedIds(ids); }};
    sheet.restrictToCategory = m_model->restrictToCategory();
    // Made without a parent, because the list that will own it can only be constructed once these
    // fields are filled.
    if (m_makeTypeList)
        sheet.model = m_makeTypeList(sheet.restrictToCategory, nullptr);
    sheet.now = m_model->now();
    auto* listed = new TrainingTypeListSheet(sheet);
    listed->setWindowTitle(tr("Training types"));
    // The list's model lives as long as the list.
    if (sheet.model)
        sheet.model->setParent(listed);
    // The list shows a type added from it at once, ticked.
    connect(listed, &TrainingTypeListSheet::typeAdded, this,
            [this, listed](const TrainingTypeItem& item) {
                // The model takes the type in first, since the next line reads allTypes() back and
                // would otherwise hand the list its old contents.
                m_model->addListedType(item);
                listed->setTypes(m_model->allTypes());
            });
    QDialog* dialog =
        presentSheet(listed, QStringLiteral("TrainingTypeListDialog"), QSize(340, 420));
    // Lowers the flag when the user dismisses the sheet. If it stayed set, the next refresh()
    // after the dialog is gone would open the list again.
    connect(dialog, &QDialog::finished, this, [this] { m_model->closeTypeList(); });
    m_typeList = dialog;
}

// Builds the rows once, when the picker opens, with the marks taken from the card's slot. Later
// changes reach only the busy state and the error, through refreshFocusPicker(), which finds the
// widgets by type or object name; renaming one here means renaming it there.
void UpNextTrainingCard::openFocusPicker() {
    QWidget* view = makeSheet(tr("Training focus"));
    auto* outer = new QVBoxLayout(view);
    outer->setContentsMargins(14, 14, 14, 14);
    outer->setSpacing(8);
    auto* bar = new QHBoxLayout();
    auto* cancel = linkButton(tr("Cancel"), view);
    cancel->setObjectName(QStringLiteral("FocusCancel"));
    connect(cancel, &QPushButton::clicked, this, [this] { m_model->closeBindingEditor(); });
    bar->addWidget(cancel);
    bar->addStretch(1);
    auto* title = new PulseLabel(tr("Training focus"), view);
    title->setFont(PulseFont::heavy17());
    bar->addWidget(title);
    bar->addStretch(1);
    outer->addLayout(bar);

    auto* scroll = new QScrollArea(view);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* rows = new QWidget(scroll);
    auto* list = new QVBoxLayout(rows);
    list->setSpacing(0);
    const DaySlotInstance slot = m_fields.slot;
    // The two optionals carry the choice to the model: both empty means all training, a category
    // alone means that category, a type id alone means that type. A row for the category
    // "Strength" thus sends "Strength" and no type.
    const auto addRow = [&](const QString& text, bool current, std::optional<QString> category,
                            std::optional<QString> typeId) {
        auto* row = new FocusRow(text, rows);
        // Radio buttons under one parent exclude each other by default, and Qt then refuses to
        // uncheck the checked one. The click handler below has to be able to do so to restore the
        // mark.
        row->setAutoExclusive(false);
        row->setChecked(current);
        row->setMinimumHeight(44);
        row->setFont(PulseFont::regular17());
        // Kept on the row because the click has already toggled its checked state by the time the
        // handler runs. Clicking an unmarked row checks it, and the handler reads false here and
        // unchecks it again.
        row->setProperty("current", current);
        connect(row, &QRadioButton::clicked, this, [this, row, category, typeId] {
            // The mark follows the slot, not the click; a tap on the marked row
            // still sends.
            row->setChecked(row->property("current").toBool());
            m_model->saveTrainingBinding(category, typeId);
        });
        list->addWidget(row);
    };
    const auto header = [&](const QString& text) {
        auto* label = new PulseLabel(text.toUpper(), rows);
        label->setFont(PulseFont::monoBold10());
        label->setColor(PulseColor::PulseInkMute);
        list->addSpacing(10);
        list->addWidget(label);
    };
    addRow(tr("All training"), UpNextTrainingModel::isAllTrainingCurrent(slot), std::nullopt,
           std::nullopt);
    // An empty list leaves out its heading as well, so no section stands without rows.
    if (!m_model->categories().isEmpty()) {
        header(tr("Categories"));
        for (const QString& category : m_model->categories())
            addRow(category, UpNextTrainingModel::isCategoryCurrent(slot, category), category,
                   std::nullopt);
    }
    if (!m_model->allTypes().isEmpty()) {
        header(tr("A specific type"));
        for (const TrainingTypeItem& type : m_model->allTypes())
            addRow(type.name, UpNextTrainingModel::isTypeCurrent(slot, type.id), std::nullopt,
                   type.id);
    }
    list->addStretch(1);
    scroll->setWidget(rows);
    outer->addWidget(scroll, 1);
    auto* error =
        PulseLabel::label(QString(), PulseFont::regular14(), PulseColor::PulseBad, view, true);
    error->setObjectName(QStringLiteral("FocusError"));
    outer->addWidget(error);
    QDialog* dialog = presentSheet(view, QStringLiteral("TrainingFocusPicker"), QSize(360, 460));
    // Reports that the sheet has gone, by whatever route. Cancel calls closeBindingEditor()
    // instead, which asks the model to close it.
    connect(dialog, &QDialog::finished, this, [this] { m_model->bindingEditorDismissed(); });
    m_focusPicker = dialog;
    // Needed after the pointer is set, as the method returns at once without a picker. It hides
    // the empty error label and applies a busy state that already holds.
    refreshFocusPicker();
}

void UpNextTrainingCard::refreshFocusPicker() {
    if (!m_focusPicker)
        return;
    // While a focus is being saved, the rows and Cancel are all disabled, so no second choice can
    // be sent on top of the first.
    const bool busy = m_model->bindingBusy();
    for (QRadioButton* row : m_focusPicker->findChildren<QRadioButton*>())
        row->setEnabled(!busy);
    if (auto* cancel = m_focusPicker->findChild<QPushButton*>(QStringLiteral("FocusCancel")))
        cancel->setEnabled(!busy);
    if (auto* error = m_focusPicker->findChild<PulseLabel*>(QStringLiteral("FocusError"))) {
        error->setVisible(m_model->bindingErrorText().has_value());
        error->setText(m_model->bindingErrorText().value_or(QString()));
    }
}

// The picker writes each change into the model's edit time, and saving takes it from there. Cancel
// and the sheet's end both call closeTimeEditor(), so one cancel may call it twice and the model
// has to bear that.
void UpNextTrainingCard::openTimeEditor() {
    QWidget* view = makeSheet(tr("Change time"));
    auto* outer = new QVBoxLayout(view);
    outer->setContentsMargins(16, 16, 16, 16);
    outer->setSpacing(16);
    auto* bar = new QHBoxLayout();
    auto* cancel = linkButton(tr("Cancel"), view);
    connect(cancel, &QPushButton::clicked, this, [this] { m_model->closeTimeEditor(); });
    bar->addWidget(cancel);
    bar->addStretch(1);
    auto* title = new PulseLabel(tr("Change time"), view);
    title->setFont(PulseFont::heavy17());
    bar->addWidget(title);
    bar->addStretch(1);
    outer->addLayout(bar);
    auto* picker = new QTimeEdit(m_model->editTime().time(), view);
    picker->setObjectName(QStringLiteral("TrainingTimePicker"));
    picker->setDisplayFormat(QStringLiteral("HH:mm"));
    picker->setAlignment(Qt::AlignCenter);
    picker->setFont(PulseFont::regular17());
    connect(picker, &QTimeEdit::timeChanged, this, [this](const QTime& time) {
        // Replaces only the time of day and keeps the date: going from 18:00 to 19:30 stays on the
        // same day.
        m_model->setEditTime(QDateTime(m_model->editTime().date(), time));
    });
    outer->addWidget(picker);
    auto* save = new QPushButton(tr("Save time"), view);
    save->setObjectName(QStringLiteral("SaveTime"));
    save->setMinimumHeight(52);
    save->setAccessibleName(tr("Save time"));
    save->setFont(PulseFont::heavy17());
    save->setStyleSheet(QStringLiteral("QPushButton { color: white; border: none; "
                                       "border-radius: 14px; background: %1; }")
                            .arg(PulsePalette::color(PulseColor::PulseBlue).name()));
    connect(save, &QPushButton::clicked, this, [this] { m_model->saveTime(); });
    outer->addWidget(save);
    auto* error =
        PulseLabel::label(QString(), PulseFont::regular14(), PulseColor::PulseBad, view, true);
    error->setObjectName(QStringLiteral("TimeError"));
    outer->addWidget(error);
    outer->addStretch(1);
    QDialog* dialog = presentSheet(view, QStringLiteral("TrainingTimeEditor"), QSize(340, 260));
    connect(dialog, &QDialog::finished, this, [this] { m_model->closeTimeEditor(); });
    m_timeEditor = dialog;
    refreshTimeEditor();
}

// Leaves the time picker alone, so a refresh caused by typing a time does not disturb the typing.
// While saving, only the save button is disabled; Cancel stays usable, unlike in the focus picker.
void UpNextTrainingCard::refreshTimeEditor() {
    if (!m_timeEditor)
        return;
    const bool busy = m_model->timeBusy();
    if (auto* save = m_timeEditor->findChild<QPushButton*>(QStringLiteral("SaveTime"))) {
        save->setEnabled(!busy);
        ButtonSpinner::setBusy(save, busy, tr("Save time"));
    }
    if (auto* error = m_timeEditor->findChild<PulseLabel*>(QStringLiteral("TimeError"))) {
        error->setVisible(m_model->timeErrorText().has_value());
        error->setText(m_model->timeErrorText().value_or(QString()));
    }
}
