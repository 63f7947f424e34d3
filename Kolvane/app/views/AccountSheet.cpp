/*
 * Lays out the account page as one scrolling column and keeps it in step with an AccountSheetModel
 * that it owns. Clicks go to the model or push a hosted page onto a stacked widget; a change in
 * the model comes back through refresh(), which updates the rows and opens or closes the delete
 * alert and the targets editor from the model's flags. Index 0 of the stack is the sheet's own
 * page, with at most one pushed page above it. While a pushed editor is busy, the close button,
 * going back, a further push and closing the surrounding dialog are all held off.
 */
#include "app/views/AccountSheet.h"

#include "app/views/AccountAdvancedSection.h"
#include "app/views/AccountLanguageSection.h"
#include "app/views/AccountSheetPieces.h"
#include "app/views/AccountTargetsSection.h"
#include "health/views/CheckupFieldConfigView.h"
#include "ui/Appearance.h"
#include "ui/CloseCircleButton.h"
#include "ui/MessageSheet.h"
#include "ui/PulseFont.h"
#include "ui/PulseLabel.h"
#include "ui/PulsePalette.h"
#include "ui/SheetOverlay.h"

#include <QAbstractButton>
#include <QDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <memory>

using namespace AccountSheetPieces;

// build() has to come before the connection and the first refresh(), because refresh() uses the
// widgets that build() creates.
AccountSheet::AccountSheet(AccountSheetModel::Collaborators collaborators,
                           std::optional<AccountSheetModel::AppHooks> app, Hosted hosted,
                           QWidget* parent)
    : QWidget(parent)
    , m_hosted(std::move(hosted))
    , m_model(new AccountSheetModel(
          collaborators, std::move(app), [this] { emit dismissRequested(); }, this)) {
    setObjectName(shellSheetName(shellSheet));
    build();
    connect(m_model, &AccountSheetModel::changed, this, &AccountSheet::refresh);
    Appearance::current().followColorScheme(this);
    refresh();
}

// Both dialogs are presented through overlays that may place them in the window and not under this
// widget, so they are deleted explicitly. The pointers are null if a dialog has already been
// destroyed.
AccountSheet::~AccountSheet() {
    if (m_deleteAlertSheet)
        delete m_deleteAlertSheet.data();
    if (m_targetsEditor)
        delete m_targetsEditor.data();
}

void AccountSheet::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), PulsePalette::color(PulseColor::PulseSheet));
}

// Returns a widget in each case, so callers can add or push the result without a check. An empty
// factory and one that returns null are treated alike. A name the screen gave itself is kept;
// viewName only fills a blank.
QWidget* AccountSheet::hosted(const std::function<QWidget*()>& factory, const QString& viewName) {
    if (factory) {
        if (QWidget* widget = factory()) {
            if (widget->objectName().isEmpty())
                widget->setObjectName(viewName);
            return widget;
        }
    }
    // Nothing to show: an empty widget, never the screen's name.
    auto* nothing = new QWidget;
    nothing->setObjectName(viewName);
    return nothing;
}

// Call it just before adding the row, as the divider belongs above it. Given an entry, the pair is
// remembered so that refresh() hides both together. The entry must be a QAbstractButton, since
// refresh() uses the cast result unchecked.
void AccountSheet::addDivider(QVBoxLayout* column, QWidget* entry) {
    auto* divider = new Divider;
    column->addWidget(divider);
    if (entry)
        m_shortcuts.append({divider, qobject_cast<QAbstractButton*>(entry)});
}

// Creates the rows in the order they appear, top to bottom. Whether an optional hosted section
// exists is decided here once; refresh() later changes only the visibility of the rows in
// m_shortcuts.
void AccountSheet::build() {
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    // The bar: the close button, and a way back from a pushed screen.
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(12, 12, 12, 4);
    m_closeButton = new CloseCircleButton({closeButtonDiameter, false});
    connect(m_closeButton, &CloseCircleButton::clicked, this, [this] {
        if (!pushedScreenBusy())
            emit dismissRequested();
    });
    bar->addWidget(m_closeButton);
    auto* back = new RowButton;
    auto* backRow = new QHBoxLayout(back);
    backRow->setContentsMargins(8, 4, 8, 4);
    backRow->setSpacing(4);
    backRow->addWidget(new SymbolView(QStringLiteral("chevron.left"), 14, PulseColor::PulseBlue));
    backRow->addWidget(clickThrough(PulseLabel::label(
        tr("Back"), PulseFont::makeSystem(15, QFont::DemiBold), PulseColor::PulseBlue)));
    back->setAccessibleName(tr("Back"));
    connect(back, &QAbstractButton::clicked, this, &AccountSheet::popScreen);
    SheetDialog::setBackControl(back);
    m_backBar = back;
    // Starts hidden because there is nothing to go back to. push() shows it, and popScreen() hides
    // it when the stack is down to one page.
    back->hide();
    bar->addWidget(back);
    bar->addStretch();
    root->addLayout(bar);

    // The scroll area added below must stay the first page: pushedScreen() takes index 0 for the
    // sheet itself and anything above it for a pushed page.
    m_stack = new QStackedWidget;
    root->addWidget(m_stack, 1);
    m_scroll = new QScrollArea;
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 24);
    column->setSpacing(0);
    m_scroll->setWidget(content);
    // This has to follow setWidget(), which turns background filling on for the widget it is
    // given.
    content->setAutoFillBackground(false); // the sheet's colour shows through
    m_stack->addWidget(m_scroll);

    // 1. Profile row.
    auto* profile = new QWidget;
    auto* profileRow = new QHBoxLayout(profile);
    profileRow->setContentsMargins(horizontalPadding, verticalPadding, horizontalPadding,
                                   verticalPadding);
    profileRow->setSpacing(12);
    m_avatar = new AvatarView;
    profileRow->addWidget(m_avatar);
    auto* names = new QVBoxLayout;
    names->setSpacing(2);
    // The two labels elide differently: a long name loses its end, while a long address loses its
    // middle and keeps the start and the domain readable. refresh() puts the full text in the
    // tooltips.
    m_name = new ElidingLabel(Qt::ElideRight);
    m_name->setFont(PulseFont::makeSystem(16, PulseFont::heavy));
    m_name->setColor(PulseColor::PulseInk);
    m_email = new ElidingLabel(Qt::ElideMiddle);
    m_email->setFont(PulseFont::regular14());
    m_email->setColor(PulseColor::PulseInkSoft);
    names->addWidget(m_name);
    names->addWidget(m_email);
    profileRow->addLayout(names, 1);
    auto* edit = new RowButton;
    auto* editLayout = new QHBoxLayout(edit);
    editLayout->setContentsMargins(8, 8, 8, 8);
    editLayout->addWidget(
        new SymbolView(QStringLiteral("chevron.right"), 14, PulseColor::PulseInkMute));
    edit->setAccessibleName(tr("Edit profile"));
    // The page is made anew on each click and is destroyed when it is popped, so it keeps no
    // widget state between visits.
    connect(edit, &QAbstractButton::clicked, this,
            [this] { push(hosted(m_hosted.editProfile, QStringLiteral("EditProfileView"))); });
    m_editProfile = edit;
    profileRow->addWidget(edit);
    // A screen the app does not have yet is not offered. (Hidden or shown
    // once it has its place: a button shown without a parent would flash up
    // as a window of its own and take the focus from the app's window.)
    edit->setVisible(bool(m_hosted.editProfile));
    column->addWidget(profile);

    // The title also becomes the object name, which is what shortcut() searches for. Titles are
    // translated, so a lookup has to use the translated text, and two rows should not share a
    // title.
    const auto shortcutRow = [](const QString& symbolName, const QString& title,
                                const QString& subtitle) {
        auto* row = new RowButton;
        row->setObjectName(title);
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(horizontalPadding, verticalPadding, horizontalPadding,
                                   verticalPadding);
        layout->setSpacing(12);
        layout->addWidget(new SymbolView(symbolName, 16, PulseColor::PulseBlue));
        auto* texts = new QVBoxLayout;
        texts->setSpacing(1);
        texts->addWidget(
            clickThrough(PulseLabel::label(title, PulseFont::heavy15(), PulseColor::PulseInk)));
        auto* sub = clickThrough(
            PulseLabel::label(subtitle, PulseFont::medium10(), PulseColor::PulseInkMute));
        sub->setWordWrap(true);
        texts->addWidget(sub);
        layout->addLayout(texts, 1);
        layout->addWidget(
            new SymbolView(QStringLiteral("chevron.right"), 12, PulseColor::PulseInkMute));
        row->setAccessibleName(title);
        row->setAccessibleDescription(subtitle);
        return row;
    };

    // 2. Food estimate hand-off.
    m_foodEstimate = shortcutRow(QStringLiteral("sparkles"), tr("Add a food estimate"),
                                 tr("No exact match? Estimate the macros and log it."));
    // Goes to the model and not to push(): the estimate is a sheet of the shell, reached through
    // the model's app hooks, while the pages pushed here live inside this sheet.
    connect(m_foodEstimate, &QAbstractButton::clicked, m_model,
            &AccountSheetModel::openFoodEstimate);
    addDivider(column, m_foodEstimate);
    column->addWidget(m_foodEstimate);

    // 3-4. Daily targets: the whole column opens the editor.
    column->addWidget(new Divider);
    m_targets = new AccountTargetsSection(*m_model);
    column->addWidget(m_targets);

    // 5-6. Weight (only once the app has its trend row).
    if (m_hosted.weightTrendRow) {
        column->addWidget(new Divider);
        auto* weight = new QWidget;
        auto* weightColumn = columnFrame(weight);
        weightColumn->addWidget(eyebrow(tr("WEIGHT")));
        // hosted() expects a factory without arguments, so the outer lambda supplies the row's
        // click callback. The trend page itself is not built until that callback runs.
        weightColumn->addWidget(hosted(
            [this] {
                return m_hosted.weightTrendRow([this] {
                    push(hosted(m_hosted.weightTrend, QStringLiteral("WeightTrendView")));
                });
            },
            QStringLiteral("WeightTrendRow")));
        column->addWidget(weight);
    }

    // The weight sync with the health store, where there is one.
    if (m_hosted.appleHealthSync) {
        column->addWidget(new Divider);
        auto* health = new QWidget;
        columnFrame(health)->addWidget(
            hosted(m_hosted.appleHealthSync, QStringLiteral("AppleHealthSyncSection")));
        column->addWidget(health);
    }

    // 7. Scales.
    if (m_hosted.scales) {
        column->addWidget(new Divider);
        auto* scales = new QWidget;
        columnFrame(scales)->addWidget(hosted(m_hosted.scales, QStringLiteral("ScalesSection")));
        column->addWidget(scales);
    }

    // 8-9. Reply language.
    column->addWidget(new Divider);
    m_language = new AccountLanguageSection(*m_model);
    column->addWidget(m_language);

    // 10-13. Memories, checkup fields, My day.
    column->addWidget(new Divider);
    auto* memories = shortcutRow(QStringLiteral("brain"), tr("What the app remembers"),
                                 tr("Preferences and interpretations the app has saved."));
    connect(memories, &QAbstractButton::clicked, this,
            [this] { push(hosted(m_hosted.memories, QStringLiteral("MemoriesView"))); });
    column->addWidget(memories);
    // Set once and not tracked in m_shortcuts, because it depends only on whether a factory was
    // given and on no field of the model.
    memories->setVisible(bool(m_hosted.memories));
    m_checkupFields = shortcutRow(QStringLiteral("checklist"), tr("Checkup fields"),
                                  tr("Choose morning, evening, or both, and reorder."));
    connect(m_checkupFields, &QAbstractButton::clicked, this, [this] {
        // The connection is queued so that popScreen() runs after the editor's emitting code has
        // returned. busy() is then read at that later point; a direct call made while the editor
        // was still busy would be refused and the page would stay.
        QWidget* screen = hosted(m_hosted.checkupFields, QStringLiteral("CheckupFieldConfigView"));
        // A saved editor goes back to the sheet's own page.
        if (auto* editor = qobject_cast<CheckupFieldConfigView*>(screen))
            connect(editor, &CheckupFieldConfigView::dismissRequested, this,
                    &AccountSheet::popScreen, Qt::QueuedConnection);
        push(screen);
    });
    addDivider(column, m_checkupFields);
    column->addWidget(m_checkupFields);
    m_myDay = shortcutRow(QStringLiteral("calendar.badge.clock"), tr("My day"),
                          tr("Manage your daily slots and usual times."));
    connect(m_myDay, &QAbstractButton::clicked, m_model, &AccountSheetModel::openMyDay);
    addDivider(column, m_myDay);
    column->addWidget(m_myDay);

    // 14-16. Reminders and the coach spreadsheet.
    if (m_hosted.reminders) {
        column->addWidget(new Divider);
        auto* reminders = new QWidget;
        columnFrame(reminders)->addWidget(
            hosted(m_hosted.reminders, QStringLiteral("RemindersSection")));
        column->addWidget(reminders);
    }
    if (m_hosted.mentorSheet) {
        column->addWidget(new Divider);
        auto* mentor = new QWidget;
        columnFrame(mentor)->addWidget(hosted(
            [this] {
                // The section keeps this callback, so it holds the model weakly and does nothing
                // if the model is already gone.
                QPointer<AccountSheetModel> model(m_model);
                return m_hosted.mentorSheet([model](const QUrl& url) {
                    if (model)
                        model->openWebAddress(url);
                });
            },
            QStringLiteral("MentorSheetSection")));
        column->addWidget(mentor);
    }

    // 17-18. Advanced: account deletion.
    column->addWidget(new Divider);
    m_advanced = new AccountAdvancedSection(*m_model);
    column->addWidget(m_advanced);

    // 19-20. Sign out.
    column->addWidget(new Divider);
    auto* signOut = new RowButton;
    auto* signOutRow = new QHBoxLayout(signOut);
    signOutRow->setContentsMargins(horizontalPadding, verticalPadding, horizontalPadding,
                                   verticalPadding);
    signOutRow->setSpacing(8);
    signOutRow->addStretch();
    signOutRow->addWidget(new SymbolView(QStringLiteral("rectangle.portrait.and.arrow.right"), 15,
                                         PulseColor::PulseInk));
    signOutRow->addWidget(clickThrough(
        PulseLabel::label(tr("Sign out"), PulseFont::heavy15(), PulseColor::PulseInk)));
    signOutRow->addStretch();
    signOut->setAccessibleName(tr("Sign out"));
    connect(signOut, &QAbstractButton::clicked, m_model, [this] { m_model->signOut(); });
    column->addWidget(signOut);
    // The stretch takes the leftover height when the rows are shorter than the view, which keeps
    // them packed at the top.
    column->addStretch();
}

// Installed by push() on the dialog around the sheet. sheetOf() can also return this widget
// itself, and then there is no dialog to guard.
bool AccountSheet::eventFilter(QObject* watched, QEvent* event) {
    // The sheet's dialog stays open while a pushed screen is saving.
    if (watched == SheetOverlay::sheetOf(this) && watched != this && pushedScreenBusy()) {
        if (event->type() == QEvent::Close) {
            // Both steps are needed: ignore() tells close() that the request was refused, and
            // returning true keeps the dialog from handling the event and accepting it after all.
            event->ignore();
            return true;
        }
        // QDialog rejects itself on Escape without a close event having to come first, so the key
        // is swallowed separately. Other keys pass through.
        if (event->type() == QEvent::KeyPress &&
            static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

QAbstractButton* AccountSheet::targetsButton() const {
    return m_targets->button();
}

QAbstractButton* AccountSheet::languageButton() const {
    return m_language->button();
}

QMenu* AccountSheet::languageMenu() const {
    return m_language->menu();
}

QAbstractButton* AccountSheet::advancedButton() const {
    return m_advanced->headerButton();
}

QAbstractButton* AccountSheet::deleteButton() const {
    return m_advanced->deleteButton();
}

MessageSheet* AccountSheet::deleteAlert() const {
    return m_deleteAlert;
}

QDialog* AccountSheet::targetsEditor() const {
    return m_targetsEditor;
}

// isVisibleTo() asks whether the row would show if the sheet did, so the result is right even
// before the sheet is on screen. A row that refresh() has hidden gives null, just like an unknown
// title.
QAbstractButton* AccountSheet::shortcut(const QString& title) const {
    auto* row = findChild<QAbstractButton*>(title);
    return row && row->isVisibleTo(const_cast<AccountSheet*>(this)) ? row : nullptr;
}

// Works from one copy of the fields, so the rows, the three sections and the two dialogs all
// reflect the same state. It runs on each change of the model and therefore has to be harmless
// when repeated.
void AccountSheet::refresh() {
    const AccountSheetModel::Fields fields = m_model->fields();

    m_avatar->setText(fields.profile.initials);
    m_name->setText(fields.profile.displayName);
    m_name->setToolTip(fields.profile.displayName);
    m_email->setVisible(fields.profile.email.has_value());
    m_email->setText(fields.profile.email.value_or(QString()));
    m_email->setToolTip(fields.profile.email.value_or(QString()));

    // A row without a case of its own stays shown. Checkup fields need two things: with
    // showsCheckupFields true but no factory, the result is false and both the row and its divider
    // disappear.
    for (const auto& [divider, row] : m_shortcuts) {
        bool shown = true;
        if (row == m_foodEstimate)
            shown = fields.showsFoodEstimate;
        else if (row == m_checkupFields)
            shown = fields.showsCheckupFields && bool(m_hosted.checkupFields);
        else if (row == m_myDay)
            shown = fields.showsMyDay;
        divider->setVisible(shown);
        row->setVisible(shown);
    }

    m_targets->refresh(fields);
    m_language->refresh(fields);
    m_advanced->refresh(fields);

    // These come last and receive plain flags. Each compares its flag with the dialog it already
    // has, so a repeated value opens nothing twice.
    presentDeleteAlert(fields.confirmDelete);
    presentTargetsEditor(fields.editTargetsOpen);
}

void AccountSheet::presentDeleteAlert(bool shown) {
    if (!shown) {
        if (m_deleteAlertSheet)
            m_deleteAlertSheet->close();
        return;
    }
    if (m_deleteAlertSheet)
        return;
    auto* alert = new MessageSheet(tr("Delete account?"),
                                   tr("This permanently deletes all your data. This cannot be "
                                      "undone."),
                                   {{tr("Cancel"), MessageSheet::Role::cancel},
                                    {tr("Delete"), MessageSheet::Role::destructive}});
    alert->setObjectName(QStringLiteral("deleteAlert"));
    connect(alert, &MessageSheet::finished, this, [this](int answer) {
        // The pointers are cleared before the model hears the answer. If its reaction triggers
        // refresh(), presentDeleteAlert() then finds no alert left over from this one.
        m_deleteAlert.clear();
        m_deleteAlertSheet.clear();
        // Buttons count from 0 in the order listed above, so Cancel is 0 and Delete is 1. Any
        // result other than 1 is taken as a cancel, so only an explicit Delete goes ahead.
        if (answer == 1)
            m_model->confirmDeleteAccount();
        else
            m_model->cancelDelete();
    });
    m_deleteAlert = alert;
    m_deleteAlertSheet = MessageSheet::present(alert, this, QStringLiteral("deleteAlertSheet"));
}

void AccountSheet::presentTargetsEditor(bool shown) {
    if (!shown) {
        if (m_targetsEditor) {
            // The member is cleared first, so a nested refresh() does not meet a dialog on its way
            // out. hide() does not emit finished(), so closeEditTargets() is not called from here.
            // deleteLater() is needed because this can run inside the dialog's own finished()
            // signal, when accepting it leads through the model back to refresh().
            QDialog* dialog = m_targetsEditor;
            m_targetsEditor = nullptr;
            dialog->hide();
            dialog->deleteLater();
        }
        return;
    }
    if (m_targetsEditor)
        return;
    // The editor's own close waits for the sheet it opens in.
    auto sheet = std::make_shared<QPointer<QDialog>>();
    // The editor keeps the callback, so the model is held weakly, and a save reported after the
    // model is gone is ignored.
    QPointer<AccountSheetModel> model(m_model);
    QWidget* editor = nullptr;
    if (m_hosted.editTargets) {
        editor = m_hosted.editTargets(
            m_model->editTargetsDate(),
            [model] {
                if (model)
                    model->targetsSaved();
            },
            [sheet] {
                // The editor is created before its dialog, so this pointer is null until
                // presenting is done, and null again once the dialog is destroyed. In both cases a
                // close request does nothing.
                if (*sheet)
                    (*sheet)->accept();
            });
    }
    // Reached when there is no factory or when it returned null. A label with the sheet's name
    // stands in, so there is still something to present and close.
    if (!editor) {
        editor = clickThrough(PulseLabel::label(shellSheetName(ShellSheet::targets),
                                                PulseFont::regular14(), PulseColor::PulseInkQuiet));
        editor->setObjectName(shellSheetName(ShellSheet::targets));
        editor->setContentsMargins(24, 24, 24, 24);
    }
    // Over the account sheet, in the window's sheets where it has them.
    QDialog* dialog = SheetOverlay::present(editor, this, QStringLiteral("editTargetsDialog"));
    *sheet = dialog;
    // Accepting and rejecting both end in finished(), so the model learns of the close either way
    // and can drop its open flag. Otherwise the next refresh() would still ask for the editor.
    connect(dialog, &QDialog::finished, this, [this] { m_model->closeEditTargets(); });
    m_targetsEditor = dialog;
}

void AccountSheet::push(QWidget* screen) {
    // The page on top may be saving, and replacing it would destroy it midway, so the push is
    // refused.
    if (pushedScreenBusy())
        return;
    // The filter is only needed once a page that can be busy may be showing, so the first push
    // installs it.
    if (QWidget* dialog = SheetOverlay::sheetOf(this); dialog != this)
        dialog->installEventFilter(this); // installing it again keeps one
    // Pages replace each other and do not pile up: pushing a second one first removes the one
    // before. The loop ends because the pushed page is the current one and was just found not to
    // be busy, so each popScreen() removes a page.
    while (m_stack->count() > 1)
        popScreen();
    m_stack->addWidget(screen);
    m_stack->setCurrentWidget(screen);
    m_backBar->show();
}

QWidget* AccountSheet::pushedScreen() const {
    return m_stack->currentIndex() > 0 ? m_stack->currentWidget() : nullptr;
}

// CheckupFieldConfigView is the one page type asked. For another page, or with nothing pushed, the
// cast gives null and the answer is false. A new page that must not be left while saving has to be
// added here.
bool AccountSheet::pushedScreenBusy() const {
    const auto* editor = qobject_cast<const CheckupFieldConfigView*>(pushedScreen());
    return editor && editor->busy();
}

// Does nothing on the sheet's own page or while the pushed editor is busy, so the back button and
// the editor's own dismissal can both call it freely.
void AccountSheet::popScreen() {
    QWidget* screen = pushedScreen();
    if (!screen || pushedScreenBusy())
        return;
    // removeWidget() takes the page off the stack without deleting it. Deletion is deferred
    // because the call may come from a signal of a widget inside that page.
    m_stack->removeWidget(screen);
    screen->deleteLater();
    m_stack->setCurrentIndex(0);
    m_backBar->setVisible(m_stack->count() > 1);
}
