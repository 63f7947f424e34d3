// The coach spreadsheet, walked as a user would against the stand-in backend:
// connect Google in the "browser" (the test follows the consent page's Allow
// back into the app), pick the sheet, vouch for the uncertain date column,
// activate, sync now, and confirm the targets the sheet suggests.
#include "AppGuiFixture.h"
#include "app/ChatShellModel.h"
#include "day/DayStateStore.h"
#include "day/TargetSuggestionCardModel.h"
#include "day/views/TargetSuggestionCard.h"
#include "sheets/views/MentorSheetSection.h"
#include "sheets/views/MentorSheetSetupSheet.h"
#include "sheets/views/SheetWidgets.h"
#include "sheets/views/SpreadsheetPickerSheet.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>
#include <QUrlQuery>

namespace {

class SheetGuiEndToEndTest : public AppGuiFixture {
protected:
    QList<QUrl> opened;
    QNetworkAccessManager browser;

    void openAppRecordingTheBrowser() {
        AppServices::Seams seams;
        seams.urlOpener = std::make_unique<RecordingOpener>(&opened);
        services = std::make_unique<AppServices>(backend.origin(), std::move(seams));
        services->setGoogleOrigins(backend.origin(), backend.origin());
        showWindow({1400, 900});
    }

    // GET without following redirects, as far as the browser would go before
    // handing a kolvane: link to the desktop.
    QNetworkReply* get(const QUrl& url) {
        QNetworkRequest request(url);
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                             QNetworkRequest::ManualRedirectPolicy);
        QNetworkReply* reply = browser.get(request);
        waitUntil([reply] { return reply->isFinished(); }, kStepTimeoutMs);
        reply->deleteLater();
        return reply;
    }

    QAbstractButton* sectionButton(MentorSheetSection* section, const char* name) {
        QAbstractButton* button = nullptr;
        expectSoon(
            [&] {
                button = section->button(QString::fromUtf8(name));
                return button && button->isVisible() && button->isEnabled();
            },
            name);
        return button;
    }
};

} // namespace

TEST_F(SheetGuiEndToEndTest, LinkTheCoachSheetSyncAndConfirmItsTargets) {
    openAppRecordingTheBrowser();
    ASSERT_NO_FATAL_FAILURE(signIn(QStringLiteral("coach-sheet@example.com")));
    ASSERT_FALSE(HasFailure());

    // The account sheet, from the drawer.
    ASSERT_NO_FATAL_FAILURE(openAccountSheet());
    MentorSheetSection* section = nullptr;
    expectSoon([&] { return (section = visibleAnywhere<MentorSheetSection>()) != nullptr; },
               "the mentor sheet section");
    ASSERT_NE(section, nullptr);

    // Connect: the consent page opens in the browser, and the app waits.
    click(sectionButton(section, "Connect Google"));
    expectSoon([&] { return !opened.isEmpty(); }, "the consent page");
    ASSERT_EQ(opened.size(), 1);
    const QUrl consent = opened.first();
    EXPECT_EQ(consent.host(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(consent.path(), QStringLiteral("/google/consent"));
    expectSoon([&] { return section->browserWait() && section->browserWait()->isVisible(); },
               "the browser wait");

    // The user allows; the page sends the browser to the app's link, which
    // the desktop hands to the running app.
    QNetworkReply* page = get(consent);
    const QString html = QString::fromUtf8(page->readAll());
    const QRegularExpression allowLink(QStringLiteral("href=\"([^\"]*allow=1)\""));
    const auto match = allowLink.match(html);
    ASSERT_TRUE(match.hasMatch()) << html.toStdString();
    QNetworkReply* answer =
        get(consent.resolved(QUrl(match.captured(1).replace(QStringLiteral("&amp;"), "&"))));
    const QString callback = QString::fromUtf8(answer->rawHeader("Location"));
    EXPECT_TRUE(callback.startsWith(QStringLiteral("kolvane://google?status=connected&state=")))
        << callback.toStdString();
    // A link with another attempt's state does not end the wait; the page's
    // own link does.
    window->openArguments(
        {QStringLiteral("kolvane://google?status=error&reason=oauth_denied&state=forged")});
    QTest::qWait(100);
    EXPECT_TRUE(section->browserWait() != nullptr);
    window->openArguments({callback});
    expectSoon([&] { return !section->browserWait(); }, "the wait to end");

    // Pick the sheet from Drive.
    click(sectionButton(section, "Pick spreadsheet"));
    SpreadsheetPickerSheet* picker = nullptr;
    expectSoon([&] { return (picker = visibleAnywhere<SpreadsheetPickerSheet>()) != nullptr; },
               "the picker");
    ASSERT_NE(picker, nullptr);
    QAbstractButton* row = nullptr;
    expectSoon(
        [&] { return (row = picker->row(QStringLiteral("1CoachAnnaMacroLog2026"))) != nullptr; },
        "the coach's spreadsheet in the list");
    ASSERT_NE(row, nullptr);
    click(row);

    // The review opens by itself; the date column is uncertain, so the
    // first activation is refused.
    MentorSheetSetupSheet* setup = nullptr;
    expectSoon([&] { return (setup = visibleAnywhere<MentorSheetSetupSheet>()) != nullptr; },
               "the layout review");
    ASSERT_NE(setup, nullptr);
    EXPECT_EQ(visibleAnywhere<SpreadsheetPickerSheet>(), nullptr);
    QAbstractButton* activate = nullptr;
    expectSoon(
        [&] {
            activate = setup->button(QStringLiteral("Looks right, activate sync"));
            return activate && activate->isVisible() && activate->isEnabled();
        },
        "the activation button");
    click(activate);
    expectSoon([&] { return setup->findChild<QWidget*>(QStringLiteral("confirmErrorBanner")); },
               "the low-confidence banner");
    ConfidenceTag* dateTag = nullptr;
    expectSoon(
        [&] {
            QWidget* card = setup->card(QStringLiteral("section-dateColumn"));
            dateTag = card ? card->findChild<ConfidenceTag*>() : nullptr;
            return dateTag && !dateTag->clear() && dateTag->isVisible();
        },
        "the date column's amber tag");
    click(dateTag);
    expectSoon(
        [&] {
            activate = setup->button(QStringLiteral("Looks right, activate sync"));
            QWidget* card = setup->card(QStringLiteral("section-dateColumn"));
            auto* tag = card ? card->findChild<ConfidenceTag*>() : nullptr;
            return activate && activate->isEnabled() && tag && tag->clear();
        },
        "the date column vouched for");
    click(activate);
    expectSoon([&] { return visibleAnywhere<MentorSheetSetupSheet>() == nullptr; },
               "the review to close");

    // Active: sync now.
    click(sectionButton(section, "Sync now"));
    expectSoon(
        [&] {
            auto* banner = section->findChild<QWidget*>(QStringLiteral("syncBanner"));
            return banner && banner->isVisible() &&
                   banner->accessibleName() == QStringLiteral("Synced \u2014 3 row(s) updated.");
        },
        "the sync banner");

    // Back on the day: the sheet's targets wait for an answer, without a
    // reload of the day by hand.
    auto* sheet = visibleAnywhere<AccountSheet>();
    ASSERT_NE(sheet, nullptr);
    click(sheet->closeButton());
    expectSoon([&] { return visibleAnywhere<AccountSheet>() == nullptr; }, "the sheet to close");
    TargetSuggestionCard* card = nullptr;
    expectSoon([&] { return (card = visibleAnywhere<TargetSuggestionCard>()) != nullptr; },
               "the target suggestion");
    ASSERT_NE(card, nullptr);
    // The account has set no targets: the defaults in force are replaced.
    EXPECT_EQ(card->model().fields().replaceNotice,
              QStringLiteral("This will replace your current P150 \u00b7 C220 \u00b7 F70."));
    click(card->confirmButton());
    expectSoon([&] { return visibleAnywhere<TargetSuggestionCard>() == nullptr; },
               "the answered suggestion to go");
    // The card showed the coach's 180.5 g as 181 g: that is the target set,
    // so every screen (the account sheet truncates) reads 181 g.
    DayStateStore& day = window->contentView()->shellModel()->dayState();
    expectSoon(
        [&] {
            return day.state() && day.state()->targets &&
                   day.state()->targets->proteinG == std::optional<double>(181) &&
                   day.state()->targets->kcal == std::optional<qint64>(2301);
        },
        "the confirmed targets as the card showed them");
}
