#pragma once

#include "auth/AuthRoute.h"
#include "auth/AuthState.h"
#include "auth/SignInModel.h"
#include "ui/FunnelColumnModifier.h"

#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <memory>
#include <optional>

class URLOpener;
class BoltAvatar;
class LongPressGesture;
class QDialog;
class QSpacerItem;
class QStackedWidget;
class ReviewPasswordSignInSheet;
class SignInPill;
class SignInPrimaryButton;
class SignInScreenColumn;

// The signed-out entry screen of the email road: "Continue with email" pushes
// the email entry screen, which leads on to the check-your-email screen. It
// shows the sign-in's progress (a busy overlay) and the last failure (a
// banner), and holding the bolt mark for two seconds opens the review
// password sheet. It owns the route of the pushed screens and never talks to
// the backend itself.
class SignInView : public QWidget {
    Q_OBJECT

public:
    struct Fields {
        AuthState state = AuthState::bootstrapping();
        std::optional<UserInterfaceSizeClass> horizontalSizeClass;
    };

    struct Display {
        bool wideLayout;          // fixed gaps; otherwise the top and middle spaces flex
        bool showsContinueButton; // removed while a sign-in is in flight
        std::optional<QString> errorText;
        bool showsOverlay;
        QString overlayLabel; // "Loading" or "Signing in"
        QString phaseKey;     // changes of it animate the overlay and the banner
    };

    // How long the avatar is held to open the review sign-in.
    static constexpr int reviewLongPressMs = 2000;
    static constexpr int wideTopGap = 32;
    static constexpr int wideMiddleGap = 20;
    static constexpr int compactTopMinimum = 32;

    static Display derive(const Fields& fields);
    static std::optional<QString> errorText(const AuthState& state);
    static QString phaseKey(const AuthState& state);
    // A page of the product's website ("/terms", "/privacy").
    static QUrl websiteURL(const QString& path);

    // The legal links open through `opener`.
    // The pushed screens' models come from `model`.
    SignInView(std::unique_ptr<SignInModel> model, URLOpener* opener, QWidget* parent = nullptr);
    ~SignInView() override;

    Fields fields() const;
    Display display() const { return derive(fields()); }

    const std::optional<AuthRoute>& route() const { return m_route; }
    // Pushes the screen of `route` (a fresh one for every new value), or pops
    // back to this screen with none. An equal route changes nothing.
    void setRoute(std::optional<AuthRoute> route);
    // The pushed screen, or nullptr.
    QWidget* pushedScreen() const;
    // Pops the pushed screen, as the navigation's back button does.
    void navigateBack() { setRoute(std::nullopt); }

    bool showReviewPasswordSheet() const { return m_showReviewPasswordSheet; }
    void setShowReviewPasswordSheet(bool show);
    ReviewPasswordSignInSheet* reviewSheet() const;

    BoltAvatar* avatar() const { return m_avatar; }
    LongPressGesture* longPress() const { return m_longPress; }
    SignInPrimaryButton* continueButton() const { return m_continueButton; }
    SignInPill* errorBanner() const { return m_errorBanner; }
    QWidget* overlay() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* buildRoot();
    void applySizeClass(UserInterfaceSizeClass sizeClass);
    void applyState();

    std::unique_ptr<SignInModel> m_model;
    URLOpener* m_opener;
    std::optional<AuthRoute> m_route;
    bool m_showReviewPasswordSheet = false;
    QString m_phaseKey;

    QStackedWidget* m_stack = nullptr;
    SignInScreenColumn* m_column = nullptr;
    QWidget* m_pushed = nullptr; // the pushed screen's page, with its back button
    BoltAvatar* m_avatar = nullptr;
    LongPressGesture* m_longPress = nullptr;
    SignInPrimaryButton* m_continueButton = nullptr;
    QWidget* m_errorBlock = nullptr;
    SignInPill* m_errorBanner = nullptr;
    QWidget* m_overlay = nullptr;
    QSpacerItem* m_topSpace = nullptr;
    QSpacerItem* m_middleSpace = nullptr;
    QPointer<QDialog> m_sheetDialog;
};
