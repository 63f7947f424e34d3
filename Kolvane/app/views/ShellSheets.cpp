#include "app/views/ShellSheets.h"

#include "app/ChatShellModel.h"
#include "app/state/AppStore.h"
#include "shell/SheetRequests.h"
#include "shell/ShellScreens.h"
#include "ui/SheetOverlay.h"

#include <QDialog>
#include <QMetaMethod>

namespace {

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

ShellSheets::ShellSheets(ChatShellModel& model, const ShellScreens& screens, QWidget* host)
    : m_model(model)
    , m_screens(screens)
    , m_host(host) {
    // The layer is there from the start, so that a sheet a card or a section
    // opens from inside the shell finds it and shows as a panel, not as a
    // window of its own.
    SheetOverlay::install(m_host);
    connect(&model.app(), &AppStore::sheetOpenChanged, this, &ShellSheets::sync);
    syncAll();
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
    for (ShellSheet sheet : shellSheets())
        sync(sheet);
}

QDialog* ShellSheets::dialog(ShellSheet sheet) const {
    return m_dialogs.value(sheet);
}

QDialog* ShellSheets::present(QWidget* view, const QString& objectName, QSize preferred) {
    return SheetOverlay::install(m_host)->push(view, objectName, preferred);
}

void ShellSheets::sync(ShellSheet sheet) {
    AppStore& app = m_model.app();
    const SheetRequests requests(&app);
    const bool open = app.isSheetOpen(sheet);
    QPointer<QDialog> shown = m_dialogs.value(sheet);
    if (open && !shown) {
        // A sheet the app does not have is never shown as an empty panel, and
        // a request the shell cannot show now must not open it later by
        // itself.
        if (!m_screens.has(sheet) || !m_host->isVisible()) {
            requests.close(sheet);
            if (sheet == ShellSheet::checkup)
                m_model.checkupDismissed();
            return;
        }
        const QString date =
            sheet == ShellSheet::checkup ? m_model.checkupDate() : app.currentDate();
        const ShellHostContext context = m_model.context(date, nullptr);
        QWidget* view = m_screens.make(sheet, context, nullptr);
        if (!view) {
            requests.close(sheet);
            return;
        }
        const QString name = shellSheetName(sheet);
        if (view->objectName().isEmpty())
            view->setObjectName(name);
        SheetPanel* panel =
            SheetOverlay::install(m_host)->push(view, name + QStringLiteral("Sheet"));
        closeOnRequest(view, panel);
        connect(panel, &QDialog::finished, this, [this, sheet] { dismissed(sheet); });
        m_dialogs.insert(sheet, panel);
    } else if (!open && shown) {
        m_dialogs.remove(sheet);
        shown->disconnect(this);
        shown->close();
        if (sheet == ShellSheet::checkup)
            m_model.checkupDismissed();
    }
}

void ShellSheets::dismissed(ShellSheet sheet) {
    m_dialogs.remove(sheet);
    SheetRequests(&m_model.app()).close(sheet);
    if (sheet == ShellSheet::checkup)
        m_model.checkupDismissed();
}
