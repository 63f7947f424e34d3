#pragma once

#include <QUrl>

#include <memory>

class APIClient;
class Clock;
class MentorSheetSectionModel;
class MentorSheetSetupModel;
class MentorSheetStore;
class QNetworkAccessManager;
class QObject;
class SpreadsheetPickerModel;
class WebAuthenticationSession;

// Builds the coach spreadsheet's store and screen models; the composition
// root fills it once with the services.
class SheetScreens {
public:
    struct Services {
        APIClient* api = nullptr;
        WebAuthenticationSession* webSession = nullptr;
        QNetworkAccessManager* network = nullptr; // for Drive, never the backend client
        const Clock* clock = nullptr;
        QUrl driveOrigin;  // Google Drive's API host
        QUrl sheetsOrigin; // where a spreadsheet opens in the browser
    };

    explicit SheetScreens(Services services);

    const Services& services() const { return m_services; }
    // The Google hosts, from the app's settings.
    void setOrigins(QUrl driveOrigin, QUrl sheetsOrigin) {
        m_services.driveOrigin = std::move(driveOrigin);
        m_services.sheetsOrigin = std::move(sheetsOrigin);
    }

    std::unique_ptr<MentorSheetStore> makeStore(QObject* parent = nullptr) const;
    std::unique_ptr<MentorSheetSectionModel> sectionModel(MentorSheetStore* store) const;
    std::unique_ptr<SpreadsheetPickerModel> pickerModel(const QString& accessToken) const;
    std::unique_ptr<MentorSheetSetupModel> setupModel(MentorSheetStore* store) const;

private:
    Services m_services;
};
