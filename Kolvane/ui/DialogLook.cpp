/*
 * Restyles dialogs through an event filter on the whole application. When a dialog is shown,
 * applies decides whether it qualifies, and apply tags its push buttons with a role and then sets
 * a style sheet built from the palette. A scheme change runs the same apply over the qualifying
 * top-level dialogs that are visible; hidden ones catch up at their next show event.
 */
#include "ui/DialogLook.h"

#include "ui/PulseFont.h"
#include "ui/PulsePalette.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QEvent>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>

namespace {

QString css(const QColor& color) {
    // HexArgb writes the alpha first, as #AARRGGBB, the order style sheets read, so a translucent
    // palette colour keeps its opacity.
    return color.name(QColor::HexArgb);
}

// The role a message box gives a button, or none.
std::optional<QMessageBox::ButtonRole> roleIn(const QDialog* dialog, QAbstractButton* button) {
    if (const auto* box = qobject_cast<const QMessageBox*>(dialog))
        return box->buttonRole(button);
    // No value means the dialog is not a message box, which lets apply consider the default button
    // instead.
    return std::nullopt;
}

} // namespace

DialogLook::DialogLook(Appearance& appearance, QObject* parent)
    : QObject(parent)
    , m_appearance(&appearance) {
    if (qApp)
        qApp->installEventFilter(this);
    // Passing this as the context ends the connection together with this object.
    connect(&appearance, &Appearance::colorSchemeChanged, this, [](ColorScheme scheme) {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<QDialog*>(top);
            if (dialog && dialog->isVisible() && applies(dialog))
                apply(dialog, scheme);
        }
    });
}

DialogLook::~DialogLook() {
    // The application object may already be gone when this is destroyed, hence the second check.
    if (qApp)
        qApp->removeEventFilter(this);
}

bool DialogLook::applies(const QDialog* dialog) {
    // A dialog embedded in another widget is not a window and is left alone, even if it opted in.
    if (!dialog || !dialog->isWindow())
        return false;
    if (qobject_cast<const QMessageBox*>(dialog) || qobject_cast<const QInputDialog*>(dialog))
        return true;
    // An unset property reads as an invalid variant, which converts to false, so other dialogs
    // must opt in.
    return dialog->property(optInProperty).toBool();
}

QString DialogLook::styleSheet(ColorScheme scheme) {
    const auto c = [scheme](PulseColor color) { return css(PulsePalette::color(color, scheme)); };
    return QStringLiteral(
               "QDialog { background: %1; color: %2; }"
               "QDialog QLabel { color: %2; background: transparent; }"
               "QDialog QLineEdit, QDialog QSpinBox, QDialog QComboBox {"
               "  background: %3; color: %2; border: 1px solid %4; border-radius: 8px;"
               "  padding: 5px 8px; selection-background-color: %5; }"
               "QDialog QCheckBox { color: %2; }"
               "QDialogButtonBox { dialogbuttonbox-buttons-have-icons: 0; }"
               "QDialog QPushButton { background: %6; color: %2; border: none;"
               "  border-radius: 15px; padding: 6px 18px; min-height: 18px; min-width: 64px; }"
               "QDialog QPushButton:hover { background: %4; }"
               "QDialog QPushButton[dialogRole=\"accept\"] { background: %5; color: #ffffff; }"
               "QDialog QPushButton[dialogRole=\"destructive\"] { color: %7; }")
        .arg(c(PulseColor::PulseSheet), c(PulseColor::PulseInk), c(PulseColor::PulseSurface),
             c(PulseColor::PulseLine), c(PulseColor::PulseBlue), c(PulseColor::PulseSurface2),
             c(PulseColor::PulseBad));
}

void DialogLook::apply(QDialog* dialog, ColorScheme scheme) {
    // The platform's dated icons go; the text says what the dialog asks.
    if (auto* box = qobject_cast<QMessageBox*>(dialog); box && box->icon() != QMessageBox::NoIcon)
        box->setIcon(QMessageBox::NoIcon);
    dialog->setFont(PulseFont::makeSystem(13, QFont::Normal));
    for (QAbstractButton* button : dialog->findChildren<QAbstractButton*>()) {
        auto* push = qobject_cast<QPushButton*>(button);
        if (!push)
            continue;
        push->setIcon(QIcon());
        QString role;
        const std::optional<QMessageBox::ButtonRole> boxRole = roleIn(dialog, push);
        // A message box's own role is asked first. In other dialogs the default button counts as
        // accepting, and after that the role in the enclosing button box decides. A button that
        // matches none of these keeps an empty role and the plain capsule look.
        if (boxRole == QMessageBox::DestructiveRole)
            role = QStringLiteral("destructive");
        else if (boxRole == QMessageBox::AcceptRole || boxRole == QMessageBox::YesRole ||
                 (!boxRole && push->isDefault()))
            role = QStringLiteral("accept");
        else if (auto* buttons = qobject_cast<QDialogButtonBox*>(push->parentWidget())) {
            const QDialogButtonBox::ButtonRole inBox = buttons->buttonRole(push);
            if (inBox == QDialogButtonBox::AcceptRole || inBox == QDialogButtonBox::YesRole)
                role = QStringLiteral("accept");
            else if (inBox == QDialogButtonBox::DestructiveRole)
                role = QStringLiteral("destructive");
        }
        // Written even when empty, so that a role from an earlier apply does not linger.
        push->setProperty("dialogRole", role);
    }
    // Must come after the loop: the selectors on dialogRole are matched when the sheet is set, and
    // changing the property later would not restyle a button by itself.
    dialog->setStyleSheet(styleSheet(scheme));
}

bool DialogLook::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Show && m_appearance) {
        auto* dialog = qobject_cast<QDialog*>(watched);
        if (dialog && applies(dialog))
            apply(dialog, m_appearance->colorScheme());
    }
    // The event is passed on, so the dialog still handles its own show, already wearing the look.
    return QObject::eventFilter(watched, event);
}
