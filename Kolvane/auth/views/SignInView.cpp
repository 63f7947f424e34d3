/*
 * Shows the sign-in root screen and the screens pushed over it, following a SignInModel. Each
 * state change runs applyState, which puts a derived Display into the widgets: the continue
 * button, the error pill and the busy overlay. Navigation goes through setRoute, which swaps the
 * one pushed page in a stack whose index 0 is the root. A long press on the avatar opens the
 * review sheet in a dialog of its own. The size class reported by the column decides whether the
 * root's gaps are fixed or flexible.
 */
#include "auth/views/SignInView.h"

#include "auth/MagicLinkSentModel.h"
#include "auth/ReviewPasswordSignInModel.h"
#include "auth/SignInModel.h"
#include "auth/views/EmailSignInView.h"
#include "auth/views/MagicLinkSentView.h"
#include "auth/views/ReviewPasswordSignInSheet.h"
#include "auth/views/SignInPill.h"
#include "auth/views/SignInPrimaryButton.h"
#include "auth/views/SignInScreenColumn.h"
#include "platform/Haptics.h"
#include "platform/URLOpener.h"
#include "ui/AccessibleElement.h"
#include "ui/ActivitySpinner.h"
#include "ui/BoltAvatar.h"
#include "ui/KeyboardPolicy.h"
#include "ui/LongPressGesture.h"
#include "ui/PulseEyebrow.h"
#include "ui/PulseFont.h"
#include "ui/PulseLabel.h"
#include "ui/TemplateImage.h"

#include <QAbstractButton>
#include <QDialog>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPainter>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {

constexpr int kTransitionMs = 200;

// The bolt mark with the eyebrow and title beside it, read as one element.
class HeaderRow : public QWidget, public AccessibleElement {
public:
    // The avatar comes from the caller, which keeps its pointer for the long press; adding it to
    // the layout makes this row its parent.
    HeaderRow(BoltAvatar* avatar, QWidget* parent = nullptr)
        : QWidget(parent) {
        AccessibleElement::installFactory();
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(12);
        row->addWidget(avatar, 0, Qt::AlignVCenter);

        auto* texts = new QVBoxLayout;
        texts->setContentsMargins(0, 0, 0, 0);
        texts->setSpacing(2);
        auto* eyebrow = new PulseLabel(SignInView::tr("ONE LAST STEP"));
        PulseEyebrow{PulseColor::PulseBlue}.apply(eyebrow);
        auto* title = new PulseLabel(SignInView::tr("Sign in to unlock your account."));
        title->setFont(PulseFont::heavy17());
        title->setColor(PulseColor::PulseInk);
        title->setWordWrap(true);
        texts->addWidget(eyebrow);
        texts->addWidget(title);
        // The stretch gives the texts the width left beside the avatar, which is where the title
        // wraps.
        row->addLayout(texts, 1);
        // One sentence-case name for the whole row, in place of the capitals of the eyebrow. It
        // has to be kept in step with the two labels above.
        setAccessibleName(SignInView::tr("One last step. Sign in to unlock your account."));
    }

    QAccessible::Role accessibleRole() const override { return QAccessible::StaticText; }
};

// A text link of the legal row.
class TextLink : public QAbstractButton, public AccessibleElement {
public:
    // The opener is held as a plain pointer and used at each click, so it must outlive the link.
    TextLink(const QString& text, QUrl url, URLOpener* opener, QWidget* parent = nullptr)
        : QAbstractButton(parent)
        , m_url(std::move(url)) {
        AccessibleElement::installFactory();
        setText(text);
        setAccessibleName(text);
        setFont(PulseFont::regular14());
        setCursor(Qt::PointingHandCursor);
        connect(this, &QAbstractButton::clicked, this, [this, opener] { opener->open(m_url); });
        Appearance::current().followColorScheme(this);
    }

    const QUrl& url() const { return m_url; }

    QSize sizeHint() const override {
        const QFontMetrics metrics(font());
        return {metrics.horizontalAdvance(text()) + 2, metrics.height() + 4};
    }

    QAccessible::Role accessibleRole() const override { return QAccessible::Link; }
    QStringList accessibleActionNames() const override {
        return {QAccessibleActionInterface::pressAction()};
    }
    // Goes through click(), so assistive technology opens the link by the same signal as a mouse
    // press.
    void doAccessibleAction(const QString&) override { click(); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setFont(font());
        painter.setPen(ThemedColor(PulseColor::PulseInkSoft, isDown() ? 0.6 : 1.0).resolve());
        painter.drawText(rect(), Qt::AlignCenter, text());
    }

private:
    QUrl m_url;
};

// The busy layer over the whole screen: the background at 60 % and a larger
// spinner, read as one element.
class BusyOverlay : public QWidget, public AccessibleElement {
public:
    // `parent` must not be null: it is the widget the overlay covers, and the filter below watches
    // it for resizes.
    explicit BusyOverlay(QWidget* parent)
        : QWidget(parent)
        , m_spinner(new ActivitySpinner(PulseColor::PulseBlue, 1.2, this)) {
        AccessibleElement::installFactory();
        m_fade.setDuration(kTransitionMs);
        m_fade.setEasingCurve(QEasingCurve::OutCubic);
        QObject::connect(&m_fade, &QVariantAnimation::valueChanged, this,
                         [this](const QVariant& value) {
                             // The fade applies on top of the background's own 60 %, so at half
                             // opacity the tint is 0.5 * 0.6 = 0.3.
                             m_opacity = value.toReal();
                             update();
                         });
        QObject::connect(&m_fade, &QVariantAnimation::finished, this, [this] {
            // The end of a fade in arrives here too, so the overlay hides only if it is still
            // meant to be gone.
            if (!m_shown)
                hide();
        });
        Appearance::current().followColorScheme(this);
        // Covers the whole screen, whatever size it takes.
        parent->installEventFilter(this);
        hide();
    }

    // The state asked for, not the visibility: while a fade out runs this is already false though
    // the widget is still visible.
    bool isShown() const { return m_shown; }

    void setShown(bool shown, bool animated) {
        if (shown == m_shown)
            return;
        m_shown = shown;
        m_fade.stop();
        // Without animation the opacity goes straight to 1, also when hiding, so no half-finished
        // fade is left over for the next time the overlay shows.
        if (!animated || Appearance::current().reduceMotion()) {
            m_opacity = 1.0;
            setVisible(shown);
            update();
            return;
        }
        // The widget has to be visible before the fade in starts. When hiding, it stays visible
        // until the fade finishes.
        if (shown) {
            m_opacity = 0.0;
            show();
            raise();
        }
        // A hide that interrupts a fade in at 0.4 runs from 0.4 to 0 without a jump, whereas a
        // show starts from 0.
        m_fade.setStartValue(m_opacity);
        m_fade.setEndValue(shown ? 1.0 : 0.0);
        m_fade.start();
    }

    QAccessible::Role accessibleRole() const override { return QAccessible::ProgressBar; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == parentWidget() && event->type() == QEvent::Resize)
            setGeometry(parentWidget()->rect());
        return QWidget::eventFilter(watched, event);
    }

    // The spinner is in no layout, so each new size centres it again.
    void resizeEvent(QResizeEvent*) override {
        const QSize side = m_spinner->sizeHint();
        m_spinner->setGeometry(
            QRect(QPoint((width() - side.width()) / 2, (height() - side.height()) / 2), side));
    }

    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setOpacity(m_opacity);
        painter.fillRect(rect(), ThemedColor(PulseColor::PulseBg, 0.6).resolve());
    }

private:
    ActivitySpinner* m_spinner;
    QVariantAnimation m_fade;
    qreal m_opacity = 1.0;
    bool m_shown = false;
};

// The bar of a pushed screen with the navigation's back button.
class BackBar : public QAbstractButton, public AccessibleElement {
public:
    explicit BackBar(QWidget* parent = nullptr)
        : QAbstractButton(parent) {
        AccessibleElement::installFactory();
        setAccessibleName(SignInView::tr("Back"));
        setCursor(Qt::PointingHandCursor);
        // A press area of 44 by 44, larger than the symbol drawn in its middle.
        setFixedSize(44, 44);
        Appearance::current().followColorScheme(this);
    }

    QAccessible::Role accessibleRole() const override { return QAccessible::Button; }
    QStringList accessibleActionNames() const override {
        return {QAccessibleActionInterface::pressAction()};
    }
    void doAccessibleAction(const QString&) override { click(); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        TemplateImage::paintSymbol(
            painter, QStringLiteral("chevron.left"), QRectF(rect()).center(), 20,
            ThemedColor(PulseColor::PulseBlue, isDown() ? 0.6 : 1.0).resolve());
    }
};

// A pushed screen under its navigation bar.
class PushedPage : public QWidget {
public:
    // The layout makes the page the parent of `screen`, so deleting the page deletes the screen
    // with it.
    explicit PushedPage(QWidget* screen, QWidget* parent = nullptr)
        : QWidget(parent)
        , m_screen(screen) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        layout->addWidget(screen);
        // The bar floats over the screen's own background.
        m_back = new BackBar(this);
    }

    QWidget* screen() const { return m_screen; }
    QAbstractButton* backButton() const { return m_back; }

protected:
    // The bar is outside the layout and takes no height from the screen. It is kept at 8, 8 and
    // raised above the screen whenever the page changes size.
    void resizeEvent(QResizeEvent*) override {
        m_back->move(8, 8);
        m_back->raise();
    }

private:
    QWidget* m_screen;
    BackBar* m_back;
};

} // namespace

// --- Display -----------------------------------------------------------------

std::optional<QString> SignInView::errorText(const AuthState& state) {
    // An error counts only while signed out. A canceled sign-in is the user's own choice and gives
    // no message, just like no error at all.
    if (!state.is(AuthState::Case::signedOut) || !state.error())
        return std::nullopt;
    switch (state.error()->kind()) {
    case AuthError::Case::canceled:
        return std::nullopt;
    case AuthError::Case::transport:
        return tr("Couldn't reach Kolvane. Check connection and try again.");
    case AuthError::Case::server:
    case AuthError::Case::unknown:
    case AuthError::Case::invalidCredential:
    case AuthError::Case::missingAuthHeader:
    case AuthError::Case::keychain:
        return tr("Sign-in failed. Try again.");
    case AuthError::Case::otherAccount:
        return tr("That link signs in another account. Open the link sent to the address you "
                  "entered.");
    case AuthError::Case::linkNotAsked:
        return tr("Link or code expired. Request a new one.");
    }
    return std::nullopt;
}

// The key by which applyState tells one phase from the next. The error's description is part of
// it, so going from one error to a different one counts as a change even though both are signed
// out.
QString SignInView::phaseKey(const AuthState& state) {
    if (state.is(AuthState::Case::signedOut) && state.error())
        return state.phaseName() + QLatin1Char('-') + state.error()->description();
    return state.phaseName();
}

SignInView::Display SignInView::derive(const Fields& fields) {
    const AuthState& state = fields.state;
    const bool bootstrapping = state.is(AuthState::Case::bootstrapping);
    const bool authenticating = state.is(AuthState::Case::authenticating);
    std::optional<QString> error = errorText(state);
    // An empty message counts as none, so no empty pill appears.
    if (error && error->isEmpty())
        error.reset();
    // The values are positional and must keep the order of Display's fields. Bootstrapping keeps
    // the button and shows the overlay as "Loading"; authenticating removes the button and shows
    // it as "Signing in"; otherwise the button stands without an overlay.
    return Display{
        fields.horizontalSizeClass == UserInterfaceSizeClass::regular,
        !authenticating,
        error,
        bootstrapping || authenticating,
        bootstrapping    ? tr("Loading")
        : authenticating ? tr("Signing in")
                         : QString(),
        phaseKey(state),
    };
}

// `path` starts with a slash, as in "/terms"; QUrl treats a host followed by a path without one as
// invalid.
QUrl SignInView::websiteURL(const QString& path) {
    QUrl url(QStringLiteral(KOLVANE_WEBSITE_ORIGIN));
    url.setPath(path);
    return url;
}

// --- Widget ------------------------------------------------------------------

SignInView::SignInView(std::unique_ptr<SignInModel> model, URLOpener* opener, QWidget* parent)
    : QWidget(parent)
    , m_model(std::move(model))
    , m_opener(opener) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_stack = new QStackedWidget(this);
    layout->addWidget(m_stack);
    // The root must be the first page: setRoute and showEvent both take index 0 to be the root. It
    // is also built before applyState runs, which uses its widgets.
    m_stack->addWidget(buildRoot());

    connect(m_model.get(), &SignInModel::stateChanged, this, [this] { applyState(); });
    applyState();
}

void SignInView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The screen comes with the keyboard: Return is "Continue with email" at
    // once, without a Tab first.
    if (m_stack->currentIndex() != 0)
        return;
    const QWidget* focus = window()->focusWidget();
    // Focus that is already inside this view stays where it is. Otherwise it goes to the content
    // around the button, the widget that was given the button as its primary action.
    if (!focus || !isAncestorOf(focus))
        m_continueButton->parentWidget()->setFocus(Qt::OtherFocusReason);
}

// The dialog's parent is the window, so it would outlive this view if it were not deleted here.
// This runs before the members are destroyed, so the model is still there while the sheet goes.
SignInView::~SignInView() {
    if (m_sheetDialog)
        delete m_sheetDialog.data();
}

QWidget* SignInView::buildRoot() {
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setSpacing(0);

    // Both flexible spaces are kept as members so that applySizeClass can change them later; the
    // layout owns them.
    m_topSpace = new QSpacerItem(0, wideTopGap, QSizePolicy::Minimum, QSizePolicy::Fixed);
    column->addSpacerItem(m_topSpace);

    m_avatar = new BoltAvatar({40, 22, false});
    // The root has no button for the review sheet; this callback is what opens it.
    m_longPress = new LongPressGesture(m_avatar, reviewLongPressMs, [this] {
        Haptics::impact(HapticImpactStyle::light);
        setShowReviewPasswordSheet(true);
    });
    column->addWidget(new HeaderRow(m_avatar));
    column->addSpacing(14);

    m_middleSpace = new QSpacerItem(0, wideMiddleGap, QSizePolicy::Minimum, QSizePolicy::Fixed);
    column->addSpacerItem(m_middleSpace);

    m_continueButton = new SignInPrimaryButton(tr("Continue with email"));
    m_continueButton->setAccessibleDescription(tr("Sign in using your email and a magic link."));
    connect(m_continueButton, &QAbstractButton::clicked, this,
            [this] { setRoute(AuthRoute::email()); });
    column->addWidget(m_continueButton);
    KeyboardPolicy::setPrimaryAction(content, m_continueButton);

    // The 12-point gap is a margin inside the block, so hiding the block removes the gap as well
    // as the pill.
    m_errorBlock = new QWidget;
    auto* errorLayout = new QVBoxLayout(m_errorBlock);
    errorLayout->setContentsMargins(0, 12, 0, 0);
    errorLayout->setSpacing(0);
    m_errorBanner =
        new SignInPill({QString(), ThemedColor(PulseColor::PulseBad, 0.9), PulseColor::PulseInk});
    errorLayout->addWidget(m_errorBanner);
    m_errorBlock->hide();
    column->addWidget(m_errorBlock);
    column->addSpacing(16);

    auto* legal = new QHBoxLayout;
    legal->setSpacing(14);
    legal->addStretch(1);
    legal->addWidget(new TextLink(tr("Terms"), websiteURL(QStringLiteral("/terms")), m_opener));
    auto* dot = new PulseLabel(QStringLiteral("\u00b7"));
    dot->setFont(PulseFont::regular14());
    dot->setColor(PulseColor::PulseInkMute);
    legal->addWidget(dot);
    legal->addWidget(new TextLink(tr("Privacy"), websiteURL(QStringLiteral("/privacy")), m_opener));
    legal->addStretch(1);
    column->addLayout(legal);
    column->addSpacing(24);

    // Done after the content has its layout, because the column sets its side insets on that
    // layout.
    m_column = new SignInScreenColumn(content);
    m_overlay = new BusyOverlay(m_column);
    connect(m_column, &SignInScreenColumn::sizeClassChanged, this, &SignInView::applySizeClass);
    // The signal comes only on a change, and a new column starts out compact while the spaces
    // above were made with the wide gaps. This first call brings them into line.
    applySizeClass(m_column->sizeClass());
    return m_column;
}

void SignInView::applySizeClass(UserInterfaceSizeClass sizeClass) {
    // Wide: fixed gaps, the column centred. Compact: the top and middle spaces
    // share the free height, the top one never under 32 points.
    const bool wide = sizeClass == UserInterfaceSizeClass::regular;
    m_topSpace->changeSize(0, wide ? wideTopGap : compactTopMinimum, QSizePolicy::Minimum,
                           wide ? QSizePolicy::Fixed : QSizePolicy::Expanding);
    m_middleSpace->changeSize(0, wide ? wideMiddleGap : 0, QSizePolicy::Minimum,
                              wide ? QSizePolicy::Fixed : QSizePolicy::Expanding);
    m_column->setFillsHeight(!wide);
    // A layout does not notice changeSize on its spacers by itself, so without this it would keep
    // the old gaps.
    if (QLayout* layout = m_column->content()->layout())
        layout->invalidate();
}

SignInView::Fields SignInView::fields() const {
    // The size class is left empty while there is no column.
    return {m_model->state(), m_column ? std::optional(m_column->sizeClass()) : std::nullopt};
}

void SignInView::applyState() {
    const Display shown = display();
    // The first call finds no earlier key and so sets the overlay without a fade. Later calls
    // animate it only when the phase has changed.
    const bool animated = !m_phaseKey.isEmpty() && shown.phaseKey != m_phaseKey;
    m_phaseKey = shown.phaseKey;

    m_continueButton->setVisible(shown.showsContinueButton);

    // isHidden tells whether the block itself was hidden. isVisible would also be false while the
    // whole view is not yet shown, and the pill would then seem new each time.
    const bool hadError = !m_errorBlock->isHidden();
    if (shown.errorText) {
        m_errorBanner->setFields(
            {*shown.errorText, ThemedColor(PulseColor::PulseBad, 0.9), PulseColor::PulseInk});
        m_errorBlock->show();
        // The entrance plays for a pill that was absent and for a new phase. A repeat of the same
        // error leaves the pill standing still.
        if (animated || !hadError)
            m_errorBanner->appear();
    } else {
        m_errorBlock->hide();
    }

    auto* overlay = static_cast<BusyOverlay*>(m_overlay);
    overlay->setAccessibleName(shown.overlayLabel);
    // The overlay's filter reacts only to later resizes of the column, so the current size is set
    // here.
    overlay->setGeometry(m_column->rect());
    overlay->setShown(shown.showsOverlay, animated);
    overlay->raise();
}

QWidget* SignInView::overlay() const {
    return m_overlay;
}

QWidget* SignInView::pushedScreen() const {
    // The cast holds because setRoute stores nothing but a PushedPage or null in m_pushed.
    return m_pushed ? static_cast<PushedPage*>(m_pushed)->screen() : nullptr;
}

// --- Navigation --------------------------------------------------------------

void SignInView::setRoute(std::optional<AuthRoute> route) {
    // Setting the current route again keeps the page and whatever has been typed into it.
    if (route == m_route)
        return;
    m_route = std::move(route);
    if (m_pushed) {
        // Deleted later: the screen may be in the middle of writing the route.
        m_stack->removeWidget(m_pushed);
        m_pushed->hide();
        m_pushed->deleteLater();
        m_pushed = nullptr;
    }
    if (!m_route) {
        m_stack->setCurrentIndex(0);
        return;
    }
    // A screen may hold this callback and call it late; the guarded pointer turns a call after the
    // view is gone into nothing.
    const QPointer<SignInView> self(this);
    const auto writeRoute = [self](std::optional<AuthRoute> next) {
        if (self)
            self->setRoute(std::move(next));
    };
    QWidget* screen = nullptr;
    // Each route gets a newly built screen. The email screen's model is handed the callback to
    // write the route with, while the sent screen's model asks through a signal; both end in
    // setRoute, so moving from one to the other replaces the page rather than stacking a second
    // one.
    switch (m_route->kind()) {
    case AuthRoute::Case::email:
        screen = new EmailSignInView(m_model->emailSignIn(writeRoute));
        break;
    case AuthRoute::Case::magicLinkSent: {
        auto* sent = new MagicLinkSentView(m_model->magicLinkSent(m_route->address()));
        connect(&sent->model(), &MagicLinkSentModel::routeRequested, this, writeRoute);
        screen = sent;
        break;
    }
    }
    auto* page = new PushedPage(screen);
    connect(page->backButton(), &QAbstractButton::clicked, this, [this] { navigateBack(); });
    m_pushed = page;
    m_stack->addWidget(m_pushed);
    m_stack->setCurrentWidget(m_pushed);
}

// --- Review sheet ------------------------------------------------------------

void SignInView::setShowReviewPasswordSheet(bool show) {
    if (show == m_showReviewPasswordSheet)
        return;
    // Stored before closing: close() makes the dialog emit finished, which calls this method again
    // with false, and the check above ends that second call.
    m_showReviewPasswordSheet = show;
    if (!show) {
        if (m_sheetDialog)
            m_sheetDialog->close();
        return;
    }
    auto* dialog = new QDialog(window());
    // The dialog deletes itself once closed, so m_sheetDialog has to be tested before each use.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setWindowTitle(tr("Review sign in"));
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* sheet = new ReviewPasswordSignInSheet(m_model->reviewPasswordSignIn());
    connect(sheet, &ReviewPasswordSignInSheet::dismissRequested, this,
            [this] { setShowReviewPasswordSheet(false); });
    layout->addWidget(sheet);
    // Also covers a dialog the user closes directly. Without it the flag would stay true and the
    // next long press would do nothing.
    connect(dialog, &QDialog::finished, this, [this] { setShowReviewPasswordSheet(false); });
    dialog->resize(420, 460);
    m_sheetDialog = dialog;
    dialog->show();
}

ReviewPasswordSignInSheet* SignInView::reviewSheet() const {
    // Looks the sheet up in the open dialog, so no second pointer to it has to be kept; null when
    // no dialog is there.
    return m_sheetDialog ? m_sheetDialog->findChild<ReviewPasswordSignInSheet*>() : nullptr;
}
