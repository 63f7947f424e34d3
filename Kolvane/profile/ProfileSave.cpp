/*
 * Sends a profile change and turns a thrown error into the text to show, so that callers test an
 * optional and need no exception handling of their own.
 */
#include "profile/ProfileSave.h"

#include "net/APIClient.h"
#include "net/APIError.h"

#include <QCoreApplication>

QString ProfileSave::failureText(const std::exception& error, const QString& rejectedText) {
    if (APIError::rejectsInput(error))
        return rejectedText;
    // The shared wording of the editing sheets' failed saves.
    return QCoreApplication::translate("QuickLogSupport",
                                       "Could not save. Check your connection and try again.");
}

QCoro::Task<std::optional<QString>> ProfileSave::send(APIClient* api, UpdateUserProfileBody body,
                                                      QString rejectedText) {
    try {
        co_await api->request(Endpoints::updateUserProfile(body));
    } catch (const std::exception& error) {
        // The text is built while the exception is still alive; co_return is allowed inside a
        // catch block, where co_await is not.
        co_return failureText(error, rejectedText);
    }
    co_return std::nullopt;
}
