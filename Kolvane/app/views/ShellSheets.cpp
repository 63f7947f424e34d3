#include "app/views/ShellSheets.h"

#include "app/ChatShellModel.h"
#include "app/state/AppStore.h"
#include "app/views/AccountSheet.h"
#include "app/views/ShellScreens.h"
#include "day/views/CheckupFormSheet.h"
#include "day/views/DayStructureSetupSheet.h"
#include "day/views/MyDayEditorSheet.h"
#include "health/views/TrainingPickerSheet.h"
#include "health/views/WeightQuickLogSheet.h"

#include <QDialog>
#include <QVBoxLayout>

namespace {

template <typename Screen>
ShellSheets::Sheet sheet(bool (AppStore::*isOpen)() const, void (AppStore::*setOpen)(bool),
                         void (AppStore::*openChanged)()) {
    return {ShellScreens::name<Screen>(),
            &ShellScreens::make<Screen>,
            &ShellScreens::has<Screen>,
            isOpen,
            setOpen,
            openChanged};
}

} // namespace

const QList<ShellSheets::Sheet>& ShellSheets::sheets() {
    static const QList<Sheet> all = {
        sheet<AccountSheet>(&AppStore::accountSheetOpen, &AppStore::setAccountSheetOpen,
                            &AppStore::accountSheetOpenChanged),
        sheet<EstimateFlowScreen>(&AppStore::estimateSheetOpen, &AppStore::setEstimateSheetOpen,
                                  &AppStore::estimateSheetOpenChanged),
        sheet<WeightQuickLogSheet>(&AppStore::weightSheetOpen, &AppStore::setWeightSheetOpen,
                                   &AppStore::weightSheetOpenChanged),
        sheet<TrainingPickerSheet>(&AppStore::trainingSheetOpen, &AppStore::setTrainingSheetOpen,
                                   &AppStore::trainingSheetOpenChanged),
        sheet<EditTargetsScreen>(&AppStore::targetsSheetOpen, &AppStore::setTargetsSheetOpen,
                                 &AppStore::targetsSheetOpenChanged),
        sheet<CheckupFormSheet>(&AppStore::checkupSheetOpen, &AppStore::setCheckupSheetOpen,
                                &AppStore::checkupSheetOpenChanged),
        sheet<MyDayEditorSheet>(&AppStore::myDaySheetOpen, &AppStore::setMyDaySheetOpen,
                                &AppStore::myDaySheetOpenChanged),
        sheet<DayStructureSetupSheet>(&AppStore::daySetupSheetOpen, &AppStore::setDaySetupSheetOpen,
                                      &AppStore::daySetupSheetOpenChanged),
    };
    return all;
}

ShellSheets::ShellSheets(ChatShellModel& model, const ShellScreens& screens, QWidget* host)
    : m_model(model)
    , m_screens(screens)
    , m_host(host) {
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

void ShellSheets::sync(const Sheet& sheet) {
    AppStore& app = m_model.app();
    const bool open = (app.*sheet.isOpen)();
    QPointer<QDialog> shown = m_dialogs.value(sheet.viewName);
    if (open && !shown && !(m_screens.*sheet.has)()) {
        // A sheet the app does not have is never shown as an empty panel.
        (app.*sheet.setOpen)(false);
    } else if (open && !shown) {
        if (!m_host->isVisible())
            return; // presented once the shell shows
        auto* dialog = new QDialog(m_host->window());
        dialog->setObjectName(sheet.viewName + QStringLiteral("Sheet"));
        dialog->setWindowModality(Qt::WindowModal);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        auto* layout = new QVBoxLayout(dialog);
        layout->setContentsMargins(0, 0, 0, 0);
        const QString date = sheet.make == &ShellScreens::make<CheckupFormSheet>
                                 ? m_model.checkupDate()
                                 : app.currentDate();
        ShellContext context{m_model.auth(),
                             app,
                             m_model.chat(),
                             m_model.dayState(),
                             [model = &m_model] { model->reloadViewedDay(); },
                             date,
                             m_model.mentorSheet()};
        QWidget* view = (m_screens.*sheet.make)(context, dialog);
        layout->addWidget(view);
        dialog->resize(view->sizeHint().expandedTo(QSize(420, 560)));
        connect(dialog, &QDialog::finished, this, [this, sheet] { dismissed(sheet); });
        m_dialogs.insert(sheet.viewName, dialog);
        dialog->show();
    } else if (!open && shown) {
        m_dialogs.remove(sheet.viewName);
        shown->disconnect(this);
        shown->close();
        if (sheet.make == &ShellScreens::make<CheckupFormSheet>)
            m_model.checkupDismissed();
    }
}

void ShellSheets::dismissed(const Sheet& sheet) {
    m_dialogs.remove(sheet.viewName);
    (m_model.app().*sheet.setOpen)(false);
    if (sheet.make == &ShellScreens::make<CheckupFormSheet>)
        m_model.checkupDismissed();
}
