/*
 * Shows the state of the coach's spreadsheet link and opens the dialogs that belong to it. The
 * section model holds the state: its changed signal leads through a zero-delay timer to rebuild(),
 * which replaces the content with widgets made from a snapshot of fields, and button clicks go
 * straight back to the model. The remove alert, browser wait, picker and review each have a
 * present method that brings the dialog in line with the model. In the last three, the dialog
 * pointer is cleared before the dialog is closed from code, which is how their finished handlers
 * tell that from a close by the user.
 */
#include "sheets/views/MentorSheetSection.h"

#include "sheets/MentorSheetSetupModel.h"
#include "sheets/SpreadsheetPickerModel.h"
#include "sheets/views/MentorSheetSetupSheet.h"
#include "sheets/views/SheetWidgets.h"
#include "sheets/views/SpreadsheetPickerSheet.h"
#include "ui/ActivitySpinner.h"
#include "ui/MessageSheet.h"
#include "ui/PulseEyebrow.h"
#include "ui/PulseFont.h"
#include "ui/PulseLabel.h"
#include "ui/SheetOverlay.h"

#include <QDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

PulseColor toneColor(MentorSheetSectionModel::Tone tone) {
    switch (tone) {
    case MentorSheetSectionModel::Tone::mute:
        return PulseColor::PulseInkMute;
    case MentorSheetSectionModel::Tone::good:
        return PulseColor::PulseGood;
    case MentorSheetSectionModel::Tone::warn:
        return PulseColor::PulseWarn;
    case MentorSheetSectionModel::Tone::bad:
        return PulseColor::PulseBad;
    }
    return PulseColor::PulseInkMute;
}

// A plain button of a symbol or spinner and a heavy text.
RowButton* textButton(const QString& symbol, const QString& text, PulseColor color, bool busy,
                      const QString& busyText = {}) {
    auto* button = new RowButton;
    button->row()->setSpacing(6);
    if (busy) {
        button->row()->addWidget(new ActivitySpinner(PulseColor::PulseInkMute, 0.7));
    } else if (!symbol.isEmpty()) {
        button->row()->addWidget(new SheetSymbol(symbol, 13, color));
    }
    const QString shown = busy && !busyText.isEmpty() ? busyText : text;
    button->row()->addWidget(PulseLabel::label(shown, PulseFont::heavy14(), color));
    button->setText(text);
    button->setAccessibleName(text);
    // Keeps the button at the size of its content, so a row's spare width doesn't stretch it.
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return button;
}

} // namespace

MentorSheetSection::MentorSheetSection(std::unique_ptr<MentorSheetSectionModel> model,
                                       QWidget* parent)
    : QWidget(parent)
    , m_model(std::move(model)) {
    setObjectName(QStringLiteral("MentorSheetSection"));
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(8);
    auto* header = new PulseLabel(tr("MENTOR SHEET"));
    PulseEyebrow{PulseColor::PulseInkMute}.apply(header);
    m_column->addWidget(header);
    m_rebuildTimer.setSingleShot(true);
    // With a delay of 0 the rebuild runs once control is back in the event loop. Several changed
    // signals in a row then cost one rebuild, and a signal sent during a button's click doesn't
    // replace that button in the middle of its own handler.
    m_rebuildTimer.setInterval(0);
    connect(&m_rebuildTimer, &QTimer::timeout, this, &MentorSheetSection::rebuild);
    connect(m_model.get(), &MentorSheetSectionModel::changed, this,
            &MentorSheetSection::scheduleRebuild);
    connect(m_model.get(), &MentorSheetSectionModel::confirmRemoveChanged, this,
            &MentorSheetSection::presentRemoveAlert);
    connect(m_model.get(), &MentorSheetSectionModel::awaitingBrowserChanged, this,
            &MentorSheetSection::presentBrowserWait);
    connect(m_model.get(), &MentorSheetSectionModel::pickerSessionChanged, this,
            &MentorSheetSection::presentPicker);
    connect(m_model.get(), &MentorSheetSectionModel::reviewOpenChanged, this,
            &MentorSheetSection::presentSetup);
    // The status is read again whenever the app is active again while the
    // section is on screen.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) {
                if (state == Qt::ApplicationActive && isVisible())
                    m_model->shown();
            });
    rebuild();
    // The signals tell only of later changes, so a picker session or a review that is already open
    // has to be presented here.
    presentPicker();
    presentSetup();
}

MentorSheetSection::~MentorSheetSection() {
    // Sessions presented here end with the section.
    if (m_picker)
        m_model->cancelPick();
    if (m_setup)
        m_model->cancelReview();
    delete m_picker;
    delete m_setup;
    delete m_browserWait;
    delete m_removeAlertSheet;
}

void MentorSheetSection::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Runs at each show, also when the section was only hidden for a while, so the model's shown()
    // has to cope with repeated calls.
    m_model->shown();
}

QAbstractButton* MentorSheetSection::button(const QString& accessibleName) const {
    if (!m_content)
        return nullptr;
    // Searches the current content at any depth and returns the first match. The names are
    // translated texts, so the caller has to pass the text in the app's language. The pointer is
    // good only until the next rebuild, which deletes the content.
    for (QAbstractButton* button : m_content->findChildren<QAbstractButton*>()) {
        if (button->accessibleName() == accessibleName)
            return button;
    }
    return nullptr;
}

void MentorSheetSection::scheduleRebuild() {
    m_rebuildTimer.start();
}

void MentorSheetSection::rebuild() {
    using Content = MentorSheetSectionModel::Content;
    using Actions = MentorSheetSectionModel::Actions;
    const MentorSheetSectionModel::Fields fields = m_model->fields();
    // Equal fields would give the same widgets, so the old ones stay, along with focus and running
    // spinners. m_built is needed because the first fields could equal the default m_shown, and
    // then nothing would ever be built.
    if (m_built && fields == m_shown)
        return;
    m_built = true;
    m_shown = fields;
    if (m_content) {
        // The old content is hidden and taken out of the layout at once, so that it doesn't show
        // beside the new one, but deleted later, because an event of one of its widgets may still
        // be under way.
        m_content->hide();
        m_column->removeWidget(m_content);
        m_content->deleteLater();
    }
    m_content = new QWidget(this);
    auto* column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    m_column->addWidget(m_content);
    MentorSheetSectionModel* model = m_model.get();

    const auto addError = [&](const QString& text, PulseColor color) {
        auto* label = PulseLabel::label(text, PulseFont::regular14(), color, nullptr, true);
        label->setContentsMargins(0, 4, 0, 4);
        column->addWidget(label);
    };

    // A failed load and a running load end here with a single line. The states further down need a
    // status to show.
    if (fields.content == Content::loadFailed) {
        auto* label =
            PulseLabel::label(tr("Couldn't load mentor-sheet status."), PulseFont::regular14(),
                              PulseColor::PulseBad, nullptr, true);
        label->setContentsMargins(0, 8, 0, 8);
        column->addWidget(label);
        return;
    }
    if (fields.content == Content::loading) {
        auto* row = new QHBoxLayout;
        row->setContentsMargins(0, 8, 0, 8);
        row->addWidget(new ActivitySpinner(PulseColor::PulseInkMute, 0.7));
        row->addStretch(1);
        column->addLayout(row);
        return;
    }

    // Stands before the branches on the content, so the banner can appear above the connect
    // button, the pick button or the linked sheet.
    if (fields.scopeBanner) {
        auto* banner = new RoundedFrame(ThemedColor(PulseColor::PulseWarn, 0.12), 10);
        banner->setObjectName(QStringLiteral("scopeBanner"));
        auto* inner = new QVBoxLayout(banner);
        inner->setContentsMargins(12, 12, 12, 12);
        inner->setSpacing(8);
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        row->addWidget(new SheetSymbol(QStringLiteral("arrow.triangle.2.circlepath"), 13,
                                       PulseColor::PulseWarn),
                       0, Qt::AlignTop);
        row->addWidget(PulseLabel::label(tr("Reconnect Google to see your spreadsheets. We've "
                                            "updated the permissions needed to list them."),
                                         PulseFont::regular14(), PulseColor::PulseInk, nullptr,
                                         true),
                       1);
        inner->addLayout(row);
        auto* reconnect =
            textButton(QStringLiteral("link"), tr("Reconnect Google"), PulseColor::PulseInk,
                       fields.connecting, tr("Reconnecting\u2026"));
        // Disabled during the attempt, so that a second click can't start another one.
        reconnect->setEnabled(!fields.connecting);
        connect(reconnect, &QAbstractButton::clicked, model,
                &MentorSheetSectionModel::connectGoogle);
        inner->addWidget(reconnect);
        // The banner's own margins lie inside its coloured frame; this plain widget adds the 4
        // pixels above and below it.
        auto* wrap = new QWidget;
        auto* wrapLayout = new QVBoxLayout(wrap);
        wrapLayout->setContentsMargins(0, 4, 0, 4);
        wrapLayout->addWidget(banner);
        column->addWidget(wrap);
    }

    if (fields.content == Content::notConnected) {
        auto* connectButton = new ActionRowButton(QStringLiteral("link"), tr("Connect Google"));
        connectButton->setBusy(fields.connecting);
        connectButton->setEnabled(!fields.connecting);
        connect(connectButton, &QAbstractButton::clicked, model,
                &MentorSheetSectionModel::connectGoogle);
        column->addWidget(connectButton);
        // The error takes the place of the hint, so there is one line of text under the button in
        // either case.
        if (fields.errorText)
            addError(*fields.errorText, PulseColor::PulseBad);
        else
            column->addWidget(PulseLabel::label(
                tr("Sync your daily macros with a Google Sheet your coach maintains."),
                PulseFont::regular14(), PulseColor::PulseInkMute, nullptr, true));
        return;
    }
    if (fields.content == Content::pick) {
        auto* pick = new ActionRowButton(QStringLiteral("doc.text"), tr("Pick spreadsheet"));
        pick->setBusy(fields.picking);
        pick->setEnabled(!fields.picking);
        connect(pick, &QAbstractButton::clicked, model, &MentorSheetSectionModel::pickSheet);
        column->addWidget(pick);
        if (fields.errorText)
            addError(*fields.errorText, PulseColor::PulseBad);
        else
            column->addWidget(
                PulseLabel::label(tr("Google connected. Choose the sheet your coach uses."),
                                  PulseFont::regular14(), PulseColor::PulseInkMute, nullptr, true));
        // From here on the content is the linked sheet, and the code below relies on the other
        // states having returned.
        return;
    }

    // The linked sheet.
    auto* fileRow = new QHBoxLayout;
    fileRow->setContentsMargins(0, 8, 0, 8);
    fileRow->setSpacing(8);
    fileRow->addWidget(
        new SheetSymbol(QStringLiteral("doc.text.fill"), 14, PulseColor::PulseInkSoft));
    auto* fileName =
        PulseLabel::label(fields.fileName, PulseFont::regular14(), PulseColor::PulseInk);
    fileName->setObjectName(QStringLiteral("fileName"));
    fileName->setMinimumWidth(40);
    // With the Ignored policy the label's own width doesn't count, so a long file name can't widen
    // the section: the label takes what the row leaves, down to the 40 pixels set above. The
    // tooltip gives the full name.
    fileName->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    fileName->setToolTip(fields.fileName);
    fileRow->addWidget(fileName, 1);
    if (fields.openURL) {
        auto* open = new RowButton;
        open->row()->addWidget(
            new SheetSymbol(QStringLiteral("arrow.up.right.square"), 13, PulseColor::PulseInkMute));
        open->setAccessibleName(tr("Open in Google Sheets"));
        open->setToolTip(tr("Open in Google Sheets"));
        open->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        // The URL is copied into the lambda, because fields is a local that is gone by the time of
        // the click. The section doesn't open the page itself but passes the request on as a
        // signal.
        connect(open, &QAbstractButton::clicked, this,
                [this, url = *fields.openURL] { emit openSheetRequested(url); });
        fileRow->addWidget(open);
    }
    column->addLayout(fileRow);

    auto* statusRow = new QHBoxLayout;
    statusRow->setContentsMargins(0, 8, 0, 8);
    statusRow->setSpacing(8);
    auto* statusText = PulseLabel::label(fields.statusText, PulseFont::regular14(),
                                         toneColor(fields.statusTone), nullptr, true);
    statusText->setObjectName(QStringLiteral("statusText"));
    statusRow->addWidget(statusText, 1);
    if (fields.lastSyncLabel) {
        auto* last = PulseLabel::label(
            *fields.lastSyncLabel,
            PulseFont::makeSystemVariant(12, QFont::DemiBold, PulseFont::Variant::monospacedDigits),
            PulseColor::PulseInkMute);
        last->setObjectName(QStringLiteral("lastSync"));
        statusRow->addWidget(last, 0, Qt::AlignRight);
    }
    column->addLayout(statusRow);
    if (fields.errorDetail) {
        auto* detail = PulseLabel::label(
            *fields.errorDetail,
            PulseFont::makeSystemVariant(11, QFont::Normal, PulseFont::Variant::monospaced),
            PulseColor::PulseInkMute, nullptr, true);
        detail->setObjectName(QStringLiteral("errorDetail"));
        // Room for two lines plus the 4 pixels of bottom margin set below: with a line spacing of
        // 14 that is 14 * 2 + 4 = 32. Longer detail gets no more height, so it can't push the
        // buttons far down.
        detail->setMaximumHeight(detail->fontMetrics().lineSpacing() * 2 + 4);
        detail->setContentsMargins(0, 0, 0, 4);
        column->addWidget(detail);
    }
    if (fields.banner) {
        auto* banner = new ToneBanner(fields.banner->symbol, fields.banner->text,
                                      toneColor(fields.banner->tone), 0.12, 10);
        banner->setObjectName(QStringLiteral("syncBanner"));
        column->addWidget(banner);
    }

    // Puts Remove on a line of its own under the main action. The sync row doesn't use it, because
    // there Remove shares the row and has a busy state. The click only asks for confirmation; the
    // removal waits for the alert's answer.
    const auto addRemove = [&] {
        auto* remove = textButton({}, tr("Remove"), PulseColor::PulseBad, false);
        remove->row()->setContentsMargins(0, 8, 0, 8);
        connect(remove, &QAbstractButton::clicked, model, &MentorSheetSectionModel::requestRemove);
        column->addWidget(remove);
    };
    // There is no default, so a value without a case adds no buttons.
    switch (fields.actions) {
    case Actions::confirmSetup: {
        auto* confirm =
            new ActionRowButton(QStringLiteral("checkmark.shield"), tr("Confirm setup"));
        connect(confirm, &QAbstractButton::clicked, model, &MentorSheetSectionModel::confirmSetup);
        column->addWidget(confirm);
        addRemove();
        break;
    }
    case Actions::reconnect: {
        auto* reconnect = new ActionRowButton(QStringLiteral("link"), tr("Reconnect Google"));
        reconnect->setBusy(fields.connecting);
        reconnect->setEnabled(!fields.connecting);
        connect(reconnect, &QAbstractButton::clicked, model,
                &MentorSheetSectionModel::connectGoogle);
        column->addWidget(reconnect);
        addRemove();
        break;
    }
    case Actions::syncRow: {
        auto* row = new QHBoxLayout;
        row->setContentsMargins(0, 12, 0, 12);
        row->setSpacing(12);
        auto* sync = textButton(QStringLiteral("arrow.clockwise"), tr("Sync now"),
                                fields.syncing ? PulseColor::PulseInkMute : PulseColor::PulseInk,
                                fields.syncing, tr("Validating\u2026"));
        // A removal blocks the sync as well, but a running sync doesn't block Remove.
        sync->setEnabled(!fields.syncing && !fields.removing);
        connect(sync, &QAbstractButton::clicked, model, &MentorSheetSectionModel::syncNow);
        row->addWidget(sync);
        row->addStretch(1);
        auto* remove = textButton({}, tr("Remove"), PulseColor::PulseBad, false);
        // Index 0 puts the spinner in front of the label, which goes on reading "Remove".
        if (fields.removing)
            remove->row()->insertWidget(0, new ActivitySpinner(PulseColor::PulseBad, 0.7));
        remove->setEnabled(!fields.removing);
        connect(remove, &QAbstractButton::clicked, model, &MentorSheetSectionModel::requestRemove);
        row->addWidget(remove);
        column->addLayout(row);
        break;
    }
    }
}

void MentorSheetSection::presentRemoveAlert(bool shown) {
    if (!shown) {
        if (m_removeAlertSheet)
            m_removeAlertSheet->close();
        return;
    }
    // The model may report the same state twice; one alert is enough.
    if (m_removeAlertSheet)
        return;
    auto* alert = new MessageSheet(tr("Remove mentor sheet?"),
                                   tr("Data already written to your sheet stays. This just unlinks "
                                      "it. You can reconnect anytime."),
                                   {{tr("Cancel"), MessageSheet::Role::cancel},
                                    {tr("Remove"), MessageSheet::Role::destructive}});
    alert->setObjectName(QStringLiteral("removeMentorSheetAlert"));
    connect(alert, &MessageSheet::finished, this, [this](int answer) {
        // Both pointers are cleared before the model hears the answer. If it then reports that the
        // confirmation is over, presentRemoveAlert finds nothing to close, and a new request can
        // open a new alert.
        m_removeAlert.clear();
        m_removeAlertSheet.clear();
        // An answer of 1 confirms the removal; any other value reaches the model as a no.
        m_model->answerRemove(answer == 1);
    });
    m_removeAlert = alert;
    m_removeAlertSheet =
        MessageSheet::present(alert, this, QStringLiteral("removeMentorSheetAlertSheet"));
}

QDialog* MentorSheetSection::makeDialog(QWidget* content, const QString& name, QSize size) {
    // A sheet over the sheet this section sits in (or over its window), not
    // a window of its own.
    return SheetOverlay::present(content, this, name, size);
}

void MentorSheetSection::presentBrowserWait() {
    const bool waiting = m_model->awaitingBrowser();
    if (!waiting) {
        if (m_browserWait) {
            QDialog* wait = m_browserWait;
            // Cleared before close(), because closing emits finished. The handler below then finds
            // that the pointer no longer matches and doesn't cancel a connection whose wait has
            // just ended by itself.
            m_browserWait = nullptr;
            wait->close();
        }
        return;
    }
    if (m_browserWait)
        return;
    auto* content = new RoundedFrame(PulseColor::PulseSheet, 0);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(12);
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    row->addWidget(new ActivitySpinner(PulseColor::PulseInkMute, 0.8));
    row->addWidget(PulseLabel::label(tr("Continue in your browser to connect Google."),
                                     PulseFont::heavy15(), PulseColor::PulseInk, nullptr, true),
                   1);
    column->addLayout(row);
    column->addWidget(PulseLabel::label(tr("Kolvane picks up where you left off once Google "
                                           "sends you back."),
                                        PulseFont::regular14(), PulseColor::PulseInkMute, nullptr,
                                        true));
    auto* cancel = new QPushButton(tr("Cancel"));
    cancel->setAccessibleName(tr("Cancel"));
    column->addWidget(cancel, 0, Qt::AlignRight);
    // The width is fixed and the height follows the content, which is why the dialog is made only
    // after the texts and the button are in place.
    QDialog* dialog = makeDialog(content, QStringLiteral("GoogleConnectWait"),
                                 QSize(380, content->sizeHint().height()));
    dialog->setWindowTitle(tr("Connect Google"));
    // Cancel takes the same way as closing the dialog: reject() emits finished, and the handler
    // there cancels the connection.
    connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    connect(dialog, &QDialog::finished, this, [this, dialog] {
        // Closed by the user (not because the wait ended): cancel it.
        if (m_browserWait == dialog) {
            // Cleared first, so that a change reported from within cancelConnect() finds no dialog
            // left to close.
            m_browserWait = nullptr;
            m_model->cancelConnect();
        }
    });
    m_browserWait = dialog;
}

void MentorSheetSection::presentPicker() {
    const std::optional<QUuid> session = m_model->pickerSession();
    // The open dialog stays as long as the session id is the same. A new id means a new token, so
    // the old dialog goes and another is built with the new one.
    if (m_picker && session == m_pickerSession)
        return;
    if (m_picker) {
        QDialog* old = m_picker;
        // The pointer is cleared before close(), so the finished handler doesn't take this for a
        // cancel by the user and end the new session with cancelPick().
        m_picker = nullptr;
        old->close();
    }
    m_pickerSession = session;
    if (!session)
        return;
    std::unique_ptr<SpreadsheetPickerModel> pickerModel = m_model->makePicker();
    // m_picker stays null here, so the next call tries again, even for the same session.
    if (!pickerModel)
        return;
    auto* view = new SpreadsheetPickerSheet(std::move(pickerModel));
    QDialog* dialog = makeDialog(view, QStringLiteral("SpreadsheetPickerDialog"), QSize(440, 560));
    dialog->setWindowTitle(tr("Pick spreadsheet"));
    // A pick goes to the model and leaves the dialog open. It closes when the model reports that
    // the session has ended or changed, so the picker can stay in view while the file is being
    // confirmed.
    connect(view, &SpreadsheetPickerSheet::picked, m_model.get(),
            &MentorSheetSectionModel::confirmPick);
    connect(view, &SpreadsheetPickerSheet::cancelRequested, dialog, &QDialog::reject);
    connect(dialog, &QDialog::finished, this, [this, dialog] {
        // True only when the user closed the dialog. The pointer is cleared before cancelPick(),
        // so a session change that comes back from it finds no dialog to close.
        if (m_picker == dialog) {
            m_picker = nullptr;
            m_model->cancelPick();
        }
    });
    m_picker = dialog;
}

void MentorSheetSection::presentSetup() {
    const bool open = m_model->reviewOpen();
    // Nothing to do when the dialog already matches the model. This also ends the call that comes
    // back when cancelReview() below reports the review as closed.
    if (open == bool(m_setup))
        return;
    if (!open) {
        QDialog* old = m_setup;
        // As with the picker, clearing the pointer before close() keeps the handler from
        // cancelling a review that the model has already ended.
        m_setup = nullptr;
        old->close();
        return;
    }
    std::unique_ptr<MentorSheetSetupModel> setupModel = m_model->makeSetup();
    // Without a model no dialog opens, and m_setup stays null, so a later signal can try again.
    if (!setupModel)
        return;
    auto* view = new MentorSheetSetupSheet(std::move(setupModel));
    QDialog* dialog = makeDialog(view, QStringLiteral("MentorSheetSetupDialog"), QSize(560, 720));
    dialog->setWindowTitle(tr("Set up sync"));
    // Leaving from inside the view and closing the dialog both end in finished, so cancelReview()
    // has one place to be called from while the section lives.
    connect(view, &MentorSheetSetupSheet::dismissRequested, dialog, &QDialog::reject);
    connect(dialog, &QDialog::finished, this, [this, dialog] {
        if (m_setup == dialog) {
            m_setup = nullptr;
            m_model->cancelReview();
        }
    });
    m_setup = dialog;
}
