/*
 * Shows one day's checkup as a scrolling form over a CheckupFormModel, which holds the answers and
 * does the saving. Edits travel from a row's valueEdited() to the model, and the model's signals
 * come back to rebuild the rows, refresh their values or redraw the status row and the footer.
 * build() makes the frame once, while buildRows() remakes only what lies inside m_rows. The model
 * may be null: the page then shows a single message, and a catch-up skip runs through runSkip(),
 * whose busy flag is shared with the page. The last save is started by the destructor, so it
 * depends on the page being destroyed, not just hidden.
 */
#include "day/views/CheckupFormSheet.h"

#include "day/views/DayPainting.h"
#include "health/CheckupFieldConfigModel.h"
#include "health/CheckupFormModel.h"
#include "health/TrainingLinkPickerModel.h"
#include "health/views/CheckupFieldConfigView.h"
#include "health/views/CheckupFormRow.h"
#include "health/views/CheckupTrainingLinkedRow.h"
#include "health/views/CheckupTrainingSection.h"
#include "health/views/TrainingLinkPickerSheet.h"
#include "ui/Appearance.h"
#include "ui/BusyDismissGuard.h"
#include "ui/ButtonSpinner.h"
#include "ui/CloseCircleButton.h"
#include "ui/ModalScaffold.h"
#include "ui/PulseFont.h"
#include "ui/PulseLabel.h"
#include "ui/SheetOverlay.h"

#include <QCloseEvent>
#include <QDialog>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// A free coroutine rather than a member, because the page can be destroyed while the skip is
// awaited. All parameters are taken by value so they live in the coroutine's frame: onSkip has to
// outlast the task it returned, since a lambda coroutine reads its captures from the lambda
// object. `done` is called twice, after the flag goes up and after it comes down, each time only
// if the page still exists.
QCoro::Task<> runSkip(std::function<QCoro::Task<>()> onSkip, std::shared_ptr<bool> busy,
                      QPointer<CheckupFormSheet> page, std::function<void()> done) {
    *busy = true;
    // This runs before the first suspension, so the footer turns busy within the click that
    // started the skip.
    if (page)
        done();
    // A skip that throws ends like one that succeeds: the flag is cleared and the footer can be
    // pressed again. Nothing is reported to the user.
    try {
        QCoro::Task<> skipping = onSkip();
        co_await skipping;
    } catch (const std::exception&) {
    }
    *busy = false;
    if (page)
        done();
}

// A 1-point rule in "PulseLineSoft".
QWidget* divider(QWidget* parent) {
    class Rule : public QWidget {
    public:
        using QWidget::QWidget;

    protected:
        void paintEvent(QPaintEvent*) override {
            // The colour is resolved at each paint, so a rule holds no colour that could go stale
            // when the scheme changes.
            QPainter(this).fillRect(rect(), ThemedColor(PulseColor::PulseLineSoft).resolve());
        }
    };
    auto* rule = new Rule(parent);
    rule->setFixedHeight(1);
    return rule;
}

} // namespace

CheckupFormSheet::CheckupFormSheet(Fields fields, QWidget* parent)
    : CheckupFormSheet(std::move(fields), static_cast<CheckupFormModel*>(nullptr), parent) {}

CheckupFormSheet::CheckupFormSheet(Fields fields, CheckupFormModel* model, QWidget* parent)
    : QWidget(parent)
    , m_fields(std::move(fields))
    , m_model(model) {
    // m_model has to be set before build(), which decides from it which parts exist. The colour
    // scheme is followed only after build(), because applyStatus() uses the widgets made there.
    setObjectName(QStringLiteral("CheckupFormSheet"));
    build();
    Appearance::current().followColorScheme(this, [this] { applyStatus(); });
}

CheckupFormSheet::~CheckupFormSheet() {
    // The closing save: the model sends what is left and then deletes itself.
    if (m_model) {
        // This runs before the child widgets are destroyed, which happens later in the QWidget
        // destructor. m_model is a QPointer, so a model that is already gone is passed over.
        m_model->close();
        m_model->release();
    }
}

std::function<QWidget*(const CheckupFormSheet::Fields&, QWidget*)>
CheckupFormSheet::factory(DayScreens screens, DayStateStore* dayState) {
    // The model maker is created once and kept in the returned function; each call then asks it
    // for a new model. A null answer selects the constructor without a model.
    return [makeModel = screens.checkupForms(dayState)](const Fields& fields,
                                                        QWidget* parent) -> QWidget* {
        CheckupFormModel* model = makeModel(fields.date, fields.slotKey, fields.onSaved);
        return model ? new CheckupFormSheet(fields, model, parent)
                     : new CheckupFormSheet(fields, parent);
    };
}

bool CheckupFormSheet::busy() const {
    // Two sources, one for each way a catch-up action can run: m_busy is raised by runSkip() when
    // there is no model, and catchUpBusy() covers actions the model runs.
    return *m_busy || (m_model && m_model->catchUpBusy());
}

CheckupFormModel* CheckupFormSheet::model() const {
    return m_model;
}

QAbstractButton* CheckupFormSheet::skipButton() const {
    return m_footer;
}

QAbstractButton* CheckupFormSheet::retryButton() const {
    return m_retry;
}

CheckupFormRow* CheckupFormSheet::row(const QString& key) const {
    return findChild<CheckupFormRow*>(QStringLiteral("CheckupFormRow_") + key);
}

QString CheckupFormSheet::statusText() const {
    // isHidden() is used rather than !isVisible(), since a child of a page not yet shown is not
    // visible either, and the text should be readable then too. In the idle state the result is
    // empty because applyStatus() clears the label.
    return m_statusText && !m_status->isHidden() ? m_statusText->text() : QString();
}

void CheckupFormSheet::build() {
    auto* body = new QWidget;
    auto* bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(16, 14, 16, 14);
    bodyLayout->setSpacing(8);
    // The rows get a container of their own, so buildRows() can empty its layout without touching
    // the training section or the status row below it.
    m_rows = new QWidget(body);
    m_rowsLayout = new QVBoxLayout(m_rows);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(8);
    bodyLayout->addWidget(m_rows);

    // Training is logged from the evening form and the form of the whole day.
    if (m_model && m_model->showsTrainingSection()) {
        // Whether the section exists is settled once, here. It sits outside m_rows, so a row
        // rebuild leaves it in place and it needs its own connection to dayChanged().
        bodyLayout->addWidget(divider(body));
        auto* section = new CheckupTrainingSection(m_model->trainingSection(), body);
        bodyLayout->addWidget(section);
        connect(m_model, &CheckupFormModel::dayChanged, section, &CheckupTrainingSection::refresh);
    }

    // The status row keeps its height when it shows nothing.
    bodyLayout->addSpacing(14);
    m_status = new QWidget(body);
    m_status->setObjectName(QStringLiteral("CheckupStatusRow"));
    m_status->setMinimumHeight(24);
    auto* status = new QHBoxLayout(m_status);
    status->setContentsMargins(0, 0, 0, 0);
    status->setSpacing(8);
    auto* spinner = new QWidget(m_status);
    spinner->setObjectName(QStringLiteral("CheckupStatusSpinner"));
    spinner->setFixedSize(16, 16);
    ButtonSpinner::attach(spinner, PulseColor::PulseInkMute, 0.6);
    m_statusIcon = PulseLabel::label({}, PulseFont::makeSystem(13, QFont::Bold),
                                     PulseColor::PulseGood, m_status);
    m_statusText =
        PulseLabel::label({}, PulseFont::regular14(), PulseColor::PulseInkMute, m_status);
    m_retry = new QPushButton(tr("Retry"), m_status);
    m_retry->setObjectName(QStringLiteral("CheckupRetry"));
    m_retry->setFlat(true);
    m_retry->setCursor(Qt::PointingHandCursor);
    connect(m_retry, &QPushButton::clicked, this, [this] {
        if (m_model)
            m_model->retrySave();
    });
    status->addWidget(spinner);
    status->addWidget(m_statusIcon);
    status->addWidget(m_statusText);
    status->addWidget(m_retry);
    status->addStretch(1);
    m_status->setAccessibleDescription(tr("Save status"));
    bodyLayout->addWidget(m_status);
    bodyLayout->addStretch(1);

    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(body);
    scroll->viewport()->setAutoFillBackground(false);
    // QScrollArea::setWidget() turns the widget's background filling on, so it has to be switched
    // off after that call; set earlier, it would be overwritten.
    body->setAutoFillBackground(false);

    // The bar: the close button (the field editor joins it once it exists).
    auto* trailing = new QWidget;
    auto* trailingLayout = new QHBoxLayout(trailing);
    trailingLayout->setContentsMargins(0, 0, 0, 0);
    trailingLayout->setSpacing(12);
    // The field editor is offered only outside catch-up and only with a model. Otherwise
    // m_configure stays null, which buildRows() checks for before using it.
    if (m_model && !m_fields.catchUp) {
        auto* configure = new QPushButton(QStringLiteral("☰"), trailing);
        configure->setObjectName(QStringLiteral("CheckupConfigureFields"));
        configure->setAccessibleName(tr("Configure checkup fields"));
        configure->setFlat(true);
        configure->setCursor(Qt::PointingHandCursor);
        configure->setFont(PulseFont::makeSystem(18, QFont::Normal));
        DayPainting::styleButton(configure, PulseColor::PulseInk, ThemedColor::clear(),
                                 ThemedColor::clear(), 0);
        connect(configure, &QPushButton::clicked, this, &CheckupFormSheet::openFieldConfig);
        trailingLayout->addWidget(configure);
        m_configure = configure;
    }
    auto* close = new CloseCircleButton({32, false}, trailing);
    connect(close, &CloseCircleButton::clicked, this, [this] { closeForm(); });
    close->setObjectName(QStringLiteral("CheckupClose"));
    close->setAccessibleName(tr("Close"));
    trailingLayout->addWidget(close);
    m_close = close;

    QWidget* footer = nullptr;
    if (m_fields.catchUp) {
        footer = new QWidget;
        auto* footerLayout = new QVBoxLayout(footer);
        footerLayout->setContentsMargins(16, 0, 16, 14);
        // Created without text: applyFooter() supplies the label, which depends on whether the
        // form holds a value.
        m_footer = new QPushButton(footer);
        m_footer->setObjectName(QStringLiteral("CheckupSkipToday"));
        m_footer->setMinimumHeight(52);
        m_footer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        ButtonSpinner::attach(m_footer, ThemedColor::white());
        const auto restyle = [this] {
            DayPainting::styleButton(m_footer, ThemedColor::white(), PulseColor::PulseBlue,
                                     ThemedColor::clear(), 16);
        };
        restyle();
        Appearance::current().followColorScheme(m_footer, restyle);
        connect(m_footer, &QPushButton::clicked, this, &CheckupFormSheet::footerTapped);
        footerLayout->addWidget(m_footer);
    }

    ModalScaffold::Config config;
    config.title = m_fields.slotName.value_or(tr("Checkup"));
    config.titleDisplayMode = TitleDisplayMode::inlineTitle;
    config.leading = ModalBarSlot::none();
    config.trailing = ModalBarSlot::custom(trailing);
    config.detents = {PresentationDetent::large};
    config.dragIndicator = Visibility::hidden;
    // Outside catch-up there is no footer, and the scaffold is given a null one.
    config.wrapsNavigationStack = !m_fields.catchUp;
    auto* scaffold = new ModalScaffold(config, scroll, footer, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scaffold);

    if (m_model) {
        connect(m_model, &CheckupFormModel::autosaveStateChanged, this,
                &CheckupFormSheet::applyStatus);
        // The footer is updated along with the rows, because the first value entered turns "Skip
        // today" into "Mark as complete", and clearing the last one turns it back.
        connect(m_model, &CheckupFormModel::valuesChanged, this, [this] {
            refreshValues();
            applyFooter();
        });
        // dayChanged() does not always mean new rows: buildRows() compares the definitions first
        // and only refreshes the values when they are the same.
        connect(m_model, &CheckupFormModel::dayChanged, this, &CheckupFormSheet::buildRows);
        connect(m_model, &CheckupFormModel::catchUpBusyChanged, this,
                &CheckupFormSheet::applyFooter);
    }
    // The first fill comes last, when every widget these three calls use has been made.
    buildRows();
    applyStatus();
    applyFooter();
}

// Describes the wanted rows as a list of strings, compares it with the list from the last build,
// and remakes the widgets only when the two differ. Values are left out of the strings on purpose:
// typing an answer must not replace the row being typed in.
void CheckupFormSheet::buildRows() {
    const bool available = m_model && m_model->available();
    QList<QString> keys;
    if (available) {
        // The first entry records whether the weight row is shown, so showing or hiding it also
        // counts as a change.
        keys.append(m_model->showsWeight() ? QStringLiteral("weight") : QString());
        for (const DayCheckupField& field : m_model->rows()) {
            // A row is rebuilt when anything it shows from the definitions changes.
            keys.append(field.key + u'|' + field.label + u'|' +
                        QString::number(int(field.inputKind)) + u'|' +
                        (field.trainingLink ? QStringLiteral("L") : QString()) +
                        (field.trainingLinkSuggestion && m_model->fromSheet() ? QStringLiteral("S")
                                                                              : QString()) +
                        (m_model->isDisabled(field) ? QStringLiteral("D") : QString()));
        }
    }
    // m_built covers the first call. Without a model, `available` is false and `keys` is empty,
    // which equals the initial members, so without this flag the "not available" message would
    // never be created.
    if (m_built && available == m_builtAvailable && keys == m_builtKeys) {
        refreshValues();
        return;
    }
    m_built = true;
    m_builtAvailable = available;
    if (m_configure)
        m_configure->setVisible(available);
    m_builtKeys = keys;
    // takeAt() hands the layout item over, so it is deleted here; the widget it held is a separate
    // object. Widgets go through deleteLater() because a rebuild may be triggered from a signal
    // that one of these rows is still emitting.
    while (QLayoutItem* item = m_rowsLayout->takeAt(0)) {
        if (QWidget* widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    if (!available) {
        auto* unavailable =
            PulseLabel::label(tr("Checkup is not available right now."), PulseFont::regular14(),
                              PulseColor::PulseInkMute, m_rows, true);
        unavailable->setObjectName(QStringLiteral("CheckupUnavailable"));
        unavailable->setContentsMargins(0, 14, 0, 14);
        m_rowsLayout->addWidget(unavailable);
        return;
    }
    // The scale link keeps this pointer in its callback and may report a weight after the model
    // has gone; the QPointer is then null and the weight is dropped.
    const QPointer<CheckupFormModel> model(m_model);
    bool first = true;
    if (m_model->showsWeight()) {
        CheckupFormRow::Fields weight;
        weight.field = CheckupFormModel::weightField();
        weight.value = m_model->value(weight.field.key);
        weight.placeholder = m_model->weightPlaceholder();
        auto* weightRow = new CheckupFormRow(weight, m_rows);
        connect(weightRow, &CheckupFormRow::valueEdited, m_model, &CheckupFormModel::setValue);
        m_rowsLayout->addWidget(weightRow);
        if (m_fields.scaleEntry) {
            // The link is used straight away, so a scaleEntry that is set has to return a widget.
            // Reparenting it to m_rows makes it go with the other rows at the next rebuild.
            QWidget* link = m_fields.scaleEntry([model](double kg) {
                if (model)
                    model->applyScaleWeight(kg);
            });
            link->setParent(m_rows);
            m_rowsLayout->addWidget(link, 0, Qt::AlignRight);
        }
        first = false;
    }
    // A rule goes before each field except when that field is the first thing shown. With the
    // weight row and fields A and B the order is weight, rule, A, rule, B; without the weight row
    // it is A, rule, B.
    for (const DayCheckupField& field : m_model->rows()) {
        if (!first)
            m_rowsLayout->addWidget(divider(m_rows));
        first = false;
        if (field.trainingLink) {
            // A training-linked field is answered by logging training.
            auto* linked = new CheckupTrainingLinkedRow(m_model->linkedRow(field.key), m_rows);
            linked->setObjectName(QStringLiteral("CheckupLinkedRow_") + field.key);
            m_rowsLayout->addWidget(linked);
            // A linked field gets neither an input row nor a link suggestion.
            continue;
        }
        CheckupFormRow::Fields row;
        row.field = field;
        row.value = m_model->value(field.key);
        row.isDisabled = m_model->isDisabled(field);
        auto* answer = new CheckupFormRow(row, m_rows);
        connect(answer, &CheckupFormRow::valueEdited, m_model, &CheckupFormModel::setValue);
        m_rowsLayout->addWidget(answer);
        // This is the same condition that adds "S" to the row's string in the comparison above.
        // The two have to stay in step, or the offer would not appear or vanish when the condition
        // changes.
        if (m_model->fromSheet() && field.trainingLinkSuggestion) {
            auto* suggest = new QPushButton(
                QStringLiteral("✦  ") + tr("Looks like training. Link it."), m_rows);
            suggest->setObjectName(QStringLiteral("CheckupLinkSuggestion_") + field.key);
            suggest->setFlat(true);
            suggest->setCursor(Qt::PointingHandCursor);
            suggest->setAccessibleDescription(tr("Links this field to a training type"));
            suggest->setFont(PulseFont::regular14());
            const auto restyle = [suggest] {
                DayPainting::styleButton(suggest, PulseColor::PulseBlue, ThemedColor::clear(),
                                         ThemedColor::clear(), 0,
                                         QStringLiteral("text-align: left;"));
            };
            restyle();
            Appearance::current().followColorScheme(suggest, restyle);
            // The key is copied because `field` refers to an element of the loop's list, which is
            // gone by the time the button is clicked.
            const QString key = field.key;
            connect(suggest, &QPushButton::clicked, this, [this, key] { openLinkPicker(key); });
            m_rowsLayout->addWidget(suggest);
        }
    }
}

// Puts the model's current values into the existing rows without replacing any widget.
void CheckupFormSheet::refreshValues() {
    if (!m_model)
        return;
    for (CheckupFormRow* row : m_rows->findChildren<CheckupFormRow*>()) {
        // Starting from the row's own fields keeps its definition and disabled state; only the
        // value and, for weight, the placeholder are replaced.
        CheckupFormRow::Fields fields = row->fields();
        fields.value = m_model->value(fields.field.key);
        if (fields.field.key == QLatin1String("weight"))
            fields.placeholder = m_model->weightPlaceholder();
        row->setFields(fields);
    }
    for (CheckupTrainingLinkedRow* linked : m_rows->findChildren<CheckupTrainingLinkedRow*>())
        linked->refresh();
}

// Draws the status row for the model's autosave state, or as idle without a model. It also runs at
// each colour scheme change, so it has to be repeatable and must not depend on the previous state.
// In the failed state, for example, the spinner is hidden while the warning sign, "Not saved" and
// Retry show.
void CheckupFormSheet::applyStatus() {
    using State = CheckupFormModel::AutosaveState;
    const State state = m_model ? m_model->autosaveState() : State::idle;
    auto* spinner = m_status->findChild<QWidget*>(QStringLiteral("CheckupStatusSpinner"));
    spinner->setVisible(state == State::saving);
    ButtonSpinner::setBusy(spinner, state == State::saving);
    // The icon keeps its last sign while idle or saving, which does not matter because it is
    // hidden then.
    m_statusIcon->setVisible(state == State::saved || state == State::failed);
    m_statusText->setVisible(state != State::idle);
    m_retry->setVisible(state == State::failed);
    switch (state) {
    case State::idle:
        m_statusText->clear();
        break;
    case State::saving:
        m_statusText->setText(tr("Saving…"));
        m_statusText->setColor(PulseColor::PulseInkMute);
        break;
    case State::saved:
        m_statusIcon->setText(QStringLiteral("✓"));
        m_statusIcon->setColor(PulseColor::PulseGood);
        m_statusText->setText(tr("Saved"));
        m_statusText->setColor(PulseColor::PulseInkMute);
        break;
    case State::failed:
        m_statusIcon->setText(QStringLiteral("⚠"));
        m_statusIcon->setColor(PulseColor::PulseWarn);
        m_statusText->setText(tr("Not saved"));
        m_statusText->setColor(PulseColor::PulseWarn);
        break;
    }
    DayPainting::styleButton(m_retry, PulseColor::PulseBlue, ThemedColor::clear(),
                             ThemedColor::clear(), 0);
}

void CheckupFormSheet::applyFooter() {
    // The footer exists only in catch-up, yet the model's signals and build() call this in either
    // case.
    if (!m_footer)
        return;
    const bool running = busy();
    const QString label =
        m_model && m_model->hasAnyValue() ? tr("Mark as complete") : tr("Skip today");
    m_footer->setEnabled(!running);
    // The label is passed along with the busy state; this is where the button gets its text.
    ButtonSpinner::setBusy(m_footer, running, label);
    m_footer->setAccessibleName(label);
}

void CheckupFormSheet::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A show event can come more than once, for instance when the page is hidden and shown again,
    // so appear() is called each time and not just at first.
    if (m_model)
        m_model->appear();
}

// In catch-up the page is one step of a flow and may not close the window around it, so it only
// asks. Elsewhere it closes the enclosing sheet; if sheetOf() gives back the page itself, nothing
// happens.
void CheckupFormSheet::closeForm() {
    if (m_fields.catchUp) {
        emit closeRequested();
        return;
    }
    if (QWidget* top = SheetOverlay::sheetOf(this); top != this)
        top->close();
}

void CheckupFormSheet::footerTapped() {
    // busy() is asked again although the button is disabled while an action runs, so that a second
    // call cannot start a second action.
    if (!m_fields.catchUp || busy())
        return;
    if (m_model) {
        // The model gets both callbacks and decides between them. The path without a model below
        // can only skip, so onComplete is not used there.
        m_model->runCatchUpAction(m_fields.catchUp->onSkip, m_fields.catchUp->onComplete);
        applyFooter();
        return;
    }
    if (!m_fields.catchUp->onSkip)
        return;
    const QPointer<CheckupFormSheet> self(this);
    // The returned task is dropped on purpose: a QCoro task starts at once and runs on without its
    // handle. It shares m_busy, so clearing the flag at the end works even if the page has been
    // destroyed meanwhile.
    runSkip(m_fields.catchUp->onSkip, m_busy, self, [self] {
        if (self)
            self->applyFooter();
    });
}

void CheckupFormSheet::openLinkPicker(const QString& fieldKey) {
    if (!m_model)
        return;
    std::unique_ptr<TrainingLinkPickerModel> picker = m_model->makeLinkPicker(fieldKey);
    if (!picker)
        return;
    auto* sheet = new TrainingLinkPickerSheet(picker.get());
    // The picker's ownership passes to the sheet only once the sheet exists; until then the
    // unique_ptr would free it. The two are destroyed together from here on.
    picker.release()->setParent(sheet);
    connect(sheet, &TrainingLinkPickerSheet::confirmed, m_model,
            [model = m_model, fieldKey](const QStringList& typeIds,
                                        const std::optional<QString>& category) {
                model->saveTrainingLink(fieldKey, typeIds, category);
            });
    // Stacked over the form, as a sheet opened from a sheet is.
    SheetOverlay::present(sheet, this, QStringLiteral("CheckupLinkDialog"), QSize(420, 560));
}

void CheckupFormSheet::openFieldConfig() {
    // One editor at a time: m_editor is a QPointer and becomes null again when the dialog is
    // destroyed, which allows the next one.
    if (!m_model || m_editor)
        return;
    // A saved editor closes once its save has ended and the form shows
    // again; the editor's close button closes the form with it.
    auto window = std::make_shared<QPointer<QDialog>>();
    // The callback is needed before the dialog exists, so it captures a shared holder that is
    // filled further down, after present(). If the dialog is already gone when the callback runs,
    // the holder reads null.
    auto* model = m_model->makeFieldConfig(
        [window] {
            // Closing waits for the event loop, since the model is still inside its own call here
            // and belongs to the editor that closing may destroy.
            QTimer::singleShot(0, [window] {
                if (*window)
                    (*window)->close();
            });
        },
        nullptr);
    auto* editor = new CheckupFieldConfigView(model);
    model->setParent(editor);
    editor->setCloseButtonShown(true);
    // The editor stays while a save runs.
    new BusyDismissGuard(editor, [model = QPointer(model)] { return model && model->busy(); });
    connect(editor, &CheckupFieldConfigView::closeRequested, this, [this, window] {
        if (*window)
            (*window)->close();
        closeForm();
    });
    // Stacked over the form, as a sheet opened from a sheet is.
    *window = SheetOverlay::present(editor, this, QStringLiteral("CheckupFieldConfigDialog"),
                                    QSize(460, 640));
    m_editor = *window;
}
