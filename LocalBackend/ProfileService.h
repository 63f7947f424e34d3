#pragma once

#include <QJsonObject>
#include <QString>

namespace localbackend {

class BackendStore;

// The account's own data: gender, birth date, preferred foods and the reply
// language. Bad values are refused with status 400.
class ProfileService {
public:
    explicit ProfileService(BackendStore& store);

    // {gender?, birthdate?, preferredFoods}
    QJsonObject profile(const QString& userId);
    // A partial update: only the keys present change.
    void updateProfile(const QString& userId, const QJsonObject& body);
    void setLanguage(const QString& userId, const QString& language);
    void declineLanguagePrompt(const QString& userId);

private:
    BackendStore& m_store;
};

} // namespace localbackend
