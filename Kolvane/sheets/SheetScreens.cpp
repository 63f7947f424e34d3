/*
 * Builds the spreadsheet store and the models of its screens from one stored set of services, so
 * that callers need not know them. Each call makes a new object and hands its ownership to the
 * caller, while the services stay raw pointers that this class doesn't delete.
 */
#include "sheets/SheetScreens.h"

#include "sheets/GoogleDriveClient.h"
#include "sheets/MentorSheetSectionModel.h"
#include "sheets/MentorSheetSetupModel.h"
#include "sheets/MentorSheetStore.h"
#include "sheets/SpreadsheetPickerModel.h"

SheetScreens::SheetScreens(Services services)
    : m_services(std::move(services)) {}

std::unique_ptr<MentorSheetStore> SheetScreens::makeStore(QObject* parent) const {
    return std::make_unique<MentorSheetStore>(m_services.api, m_services.webSession, parent);
}

std::unique_ptr<MentorSheetSectionModel> SheetScreens::sectionModel(MentorSheetStore* store) const {
    return std::make_unique<MentorSheetSectionModel>(store, m_services.clock,
                                                     m_services.sheetsOrigin, this);
}

std::unique_ptr<SpreadsheetPickerModel>
SheetScreens::pickerModel(const QString& accessToken) const {
    // Each picker gets its own Drive client, built with the origin held at this moment, so
    // setOrigins has to come first.
    return std::make_unique<SpreadsheetPickerModel>(
        GoogleDriveClient(m_services.network, m_services.driveOrigin), m_services.clock,
        accessToken);
}

std::unique_ptr<MentorSheetSetupModel> SheetScreens::setupModel(MentorSheetStore* store) const {
    return std::make_unique<MentorSheetSetupModel>(store, m_services.api);
}
