#include "app/views/ShellSheets.h"

#include "app/ChatShellModel.h"
#include "app/state/AppStore.h"
#include "app/views/AccountSheet.h"
#include "day/views/CheckupFormSheet.h"
#include "day/views/DayStructureSetupSheet.h"
#include "day/views/MyDayEditorSheet.h"
#include "health/views/TrainingPickerSheet.h"
#include "health/views/WeightQuickLogSheet.h"
#include "shell/ShellScreens.h"
#include "ui/SheetOverlay.h"

#include <QDialog>
#include <QMetaMethod>

namespace {

template <typename Screen>
ShellSheets::Sheet sheet(ShellSheet which) {
    const ShellSheetFlag& flag = shellSheetFlag(which);
    return {which,
            ShellScreens::name<Screen>(),
            &ShellScreens::make<Screen>,
            &ShellScreens::has<Screen>,
            flag.isOpen,
            flag.setOpen,
            flag.openChanged};
}

// A view that asks to be closed by a signal of its own (its back or close
// button, a save that ends the sheet) closes its sheet through it.
void closeOnRequest(QWidget* view, QDialog* sheet) {
    const QMetaObject* meta = view->metaObject();
    for (const char* name : {"closeRequested()", "dismissRequested()"}) {
        const int index = meta->indexOfSignal(name);
        if (index < 0)
            continue;
        const int reject = sheet->metaObject()->indexOfSlot("reject()");
        QObject::connect(view, meta->method(index), sheet, sheet->metaObject()->method(reject));
    }
}

} // namespace

const QList<ShellSheets::Sheet>& ShellSheets::sheets() {
    static const QList<Sheet> all = {
        sheet<AccountSheet>(ShellSheet::account),
        sheet<EstimateFlowScreen>(ShellSheet::estimate),
        sheet<WeightQuickLogSheet>(ShellSheet::weight),
        sheet<TrainingPickerSheet>(ShellSheet::training),
        sheet<EditTargetsScreen>(ShellSheet::targets),
        sheet<CheckupFormSheet>(ShellSheet::checkup),
        sheet<MyDayEditorSheet>(ShellSheet::myDay),
        sheet<DayStructureSetupSheet>(ShellSheet::daySetup),
    };
    return all;
}

ShellSheets::ShellSheets(ChatShellModel& model, const ShellScreens& screens, QWidget* host)
    : m_model(model)
    , m_screens(screens)
    , m_host(host) {
    // The layer is there from the start, so that a sheet a card or a section
    // opens from inside the shell finds it and shows as a panel, not as a
    // window of its own.
    SheetOverlay::install(m_host);
    AppStore& app = model.app();
    for (const Sheet& sheet : sheets()) {
        connect(&app, sheet.openChanged, this, [this, sheet] { sync(sheet); });
        sync(sheet);
    }
}

ShellSheets::~ShellSheets() {
    for (const QPointer<QDialog>& dialog : std::as_const(m_dialogs)) {
        if (dialog) {
            dialog->disconnect(this);
            delete dialog.data();
        }
    }
}

void ShellSheets::syncAll() {
    for (const Sheet& sheet : sheets())
        sync(sheet);
}

QDialog* ShellSheets::dialog(const QString& viewName) const {
    return m_dialogs.value(viewName);
}

QDialog* ShellSheets::present(QWidget* view, const QString& objectName, QSize preferred) {
    return SheetOverlay::install(m_host)->push(view, objectName, preferred);
}

void ShellSheets::sync(const Sheet& sheet) {
    AppStore& app = m_model.app();
    const SheetRequests requests(&app);
    const bool open = (app.*sheet.isOpen)();
    QPointer<QDialog> shown = m_dialogs.value(sheet.viewName);
    if (open && !shown) {
        // A sheet the app does not have is never shown as an empty panel, and
        // a request the shell cannot show now must not open it later by
        // itself.
        if (!(m_screens.*sheet.has)() || !m_host->isVisible()) {
            requests.close(sheet.sheet);
            if (sheet.sheet == ShellSheet::checkup)
                m_model.checkupDismissed();
            return;
        }
        const QString date =
            sheet.sheet == ShellSheet::checkup ? m_model.checkupDate() : app.currentDate();
        ShellContext context{m_model.auth(),
                             app,
                             m_model.chat(),
                             m_model.dayState(),
                             [model = &m_model] { model->reloadViewedDay(); },
                             date,
                             m_model.mentorSheet()};
        QWidget* view = (m_screens.*sheet.make)(context, nullptr);
        if (!view) {
            requests.close(sheet.sheet);
            return;
        }
        if (view->objectName().isEmpty())
            view->setObjectName(sheet.viewName);
        SheetPanel* panel =
            SheetOverlay::install(m_host)->push(view, sheet.viewName + QStringLiteral("Sheet"));
        closeOnRequest(view, panel);
        connect(panel, &QDialog::finished, this, [this, sheet] { dismissed(sheet); });
        m_dialogs.insert(sheet.viewName, panel);
    } else if (!open && shown) {
        m_dialogs.remove(sheet.viewName);
        shown->disconnect(this);
        shown->close();
        if (sheet.sheet == ShellSheet::checkup)
            m_model.checkupDismissed();
    }
}

void ShellSheets::dismissed(const Sheet& sheet) {
    m_dialogs.remove(sheet.viewName);
    SheetRequests(&m_model.app()).close(sheet.sheet);
    if (sheet.sheet == ShellSheet::checkup)
        m_model.checkupDismissed();
}
