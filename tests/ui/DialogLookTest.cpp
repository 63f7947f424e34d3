/*
 * Shows standard Qt dialogs while a DialogLook is alive and checks what it did to them: the style
 * sheet, the icons and the role set on each tested button. No dialog is handed to it; showing one
 * and letting events run is enough, so the checks come after both. The theme preference is shared
 * by the whole application, so Look saves it and puts it back. When snapshots are enabled, the
 * dialogs of the first test are saved as pictures too.
 */
#include "ui/DialogLook.h"

#include "support/Snapshot.h"
#include "ui/Appearance.h"
#include "ui/PulsePalette.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The destructor's body runs before the members go, so the saved preference returns while the
// DialogLook is still alive. Declare it first in a test, so that the dialogs are destroyed before
// it.
struct Look {
    std::unique_ptr<DialogLook> look;
    QString saved;
    Look() {
        saved = Appearance::current().themePreference();
        look = std::make_unique<DialogLook>(Appearance::current());
    }
    ~Look() { Appearance::current().setThemePreference(saved); }
};

// Saves for instance DialogLook-update-dark.png. Without a snapshot folder it does nothing, and no
// check depends on the picture.
void shoot(QWidget* dialog, const QString& name, const char* scheme) {
    if (!Snapshot::enabled())
        return;
    dialog->grab().save(
        QDir(Snapshot::directory()).filePath(QStringLiteral("%1-%2.png").arg(name, scheme)));
}

} // namespace

// The update check's answer, a confirmation and the grams prompt: the app's
// sheet colour, its capsule buttons, the accepting one filled, a destructive
// one red, and none of the platform's icons, in light and in dark.
TEST(DialogLookTest, StandardDialogsTakeTheAppsLookInBothSchemes) {
    Look world;
    for (const char* scheme : {"light", "dark"}) {
        SCOPED_TRACE(scheme);
        Appearance::current().setThemePreference(QString::fromLatin1(scheme));
        // Read back from Appearance, so the expected colour belongs to the scheme really in force
        // and not to the name in the loop.
        const ColorScheme shown = Appearance::current().colorScheme();
        // The colour is searched for as text, so it must be written in the same form as in the
        // style sheet, with the alpha part first.
        const QString sheet =
            PulsePalette::color(PulseColor::PulseSheet, shown).name(QColor::HexArgb);

        QMessageBox update(QMessageBox::Information, QStringLiteral("Check for Updates"),
                           QStringLiteral("Kolvane 1.0 is the newest version."), QMessageBox::Ok);
        // Lets show() send its usual events and set the visible state without a window appearing.
        update.setAttribute(Qt::WA_DontShowOnScreen);
        update.show();
        QApplication::processEvents();
        // The box was built with the Information icon, so NoIcon here means that it was taken
        // away.
        EXPECT_EQ(update.icon(), QMessageBox::NoIcon);
        EXPECT_TRUE(update.styleSheet().contains(sheet));
        QAbstractButton* ok = update.button(QMessageBox::Ok);
        ASSERT_NE(ok, nullptr);
        EXPECT_TRUE(ok->icon().isNull());
        EXPECT_EQ(ok->property("dialogRole").toString(), "accept");
        shoot(&update, QStringLiteral("DialogLook-update"), scheme);

        QMessageBox confirm(QMessageBox::Warning, QStringLiteral("Delete account?"),
                            QStringLiteral("This cannot be undone."), QMessageBox::NoButton);
        confirm.setAttribute(Qt::WA_DontShowOnScreen);
        QPushButton* cancel = confirm.addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
        QPushButton* remove =
            confirm.addButton(QStringLiteral("Delete"), QMessageBox::DestructiveRole);
        confirm.show();
        QApplication::processEvents();
        EXPECT_EQ(remove->property("dialogRole").toString(), "destructive");
        // A property that was never set also reads as an empty string, so this holds for a button
        // without any role.
        EXPECT_EQ(cancel->property("dialogRole").toString(), "");
        shoot(&confirm, QStringLiteral("DialogLook-confirm"), scheme);

        QInputDialog grams;
        grams.setAttribute(Qt::WA_DontShowOnScreen);
        grams.setLabelText(QStringLiteral("Enter how many grams you ate."));
        grams.setOkButtonText(QStringLiteral("Log"));
        grams.show();
        QApplication::processEvents();
        EXPECT_TRUE(grams.styleSheet().contains(sheet));
        shoot(&grams, QStringLiteral("DialogLook-grams"), scheme);

        // A small dialog of standard widgets (the notification settings) with a
        // standard "Done": no stock icon on it.
        QDialog settings;
        // A plain QDialog asks for the look with this property, set before it is shown; the
        // message and input dialogs above need no such mark.
        settings.setProperty(DialogLook::optInProperty, true);
        settings.setAttribute(Qt::WA_DontShowOnScreen);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, &settings);
        // Only the text changes: the button is still a standard Close button, which a platform
        // style may give an icon.
        buttons->button(QDialogButtonBox::Close)->setText(QStringLiteral("Done"));
        (new QVBoxLayout(&settings))->addWidget(buttons);
        settings.show();
        QApplication::processEvents();
        EXPECT_TRUE(buttons->button(QDialogButtonBox::Close)->icon().isNull());
        EXPECT_TRUE(settings.styleSheet().contains(sheet));
    }
}

// A dialog already showing follows a change of scheme.
TEST(DialogLookTest, AShownDialogFollowsTheScheme) {
    Look world;
    Appearance::current().setThemePreference(QStringLiteral("light"));
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Remove this entry?"), QString(),
                    QMessageBox::Ok);
    box.setAttribute(Qt::WA_DontShowOnScreen);
    box.show();
    QApplication::processEvents();
    // The box was shown in light and is not shown again, so the dark sheet colour can only come
    // from restyling it while open.
    Appearance::current().setThemePreference(QStringLiteral("dark"));
    QApplication::processEvents();
    EXPECT_TRUE(box.styleSheet().contains(
        PulsePalette::color(PulseColor::PulseSheet, ColorScheme::dark).name(QColor::HexArgb)));
}
