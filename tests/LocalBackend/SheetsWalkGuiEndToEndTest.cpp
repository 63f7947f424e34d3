// Every sheet of the shell's registry, and the screens pushed inside sheets,
// walked in the whole app against the stand-in backend with the keyboard as
// the app installs it, keys typed where the focus is: each panel is as tall
// as its content up to the window, so that nothing in it scrolls while the
// window has room and no empty band is left under it; Escape leaves only what
// is on top (a pushed screen goes back to its sheet, a sheet over another
// leaves the one below), and Return runs the one primary action, also where
// a click left the focus, and in every gram box of Add food. In the smallest
// window each panel stays inside it and what does not fit scrolls.

#include "AppGuiFixture.h"
#include "app/views/AccountAdvancedSection.h"
#include "chat/tools/views/ParsedFoodSearchList.h"
#include "health/views/CheckupFieldConfigView.h"
#include "health/views/WeightTrendRow.h"
#include "scale/ScalePairingModel.h"
#include "scale/views/ScaleEntryLink.h"
#include "scale/views/ScalePairingView.h"
#include "scale/views/ScaleWeighInSheet.h"
#include "sheets/views/MentorSheetSection.h"
#include "sheets/views/MentorSheetSetupSheet.h"
#include "sheets/views/SheetWidgets.h"
#include "sheets/views/SpreadsheetPickerSheet.h"
#include "support/LayoutCheck.h"
#include "support/Snapshot.h"
#include "ui/FocusRingOverlay.h"
#include "ui/KeyboardPolicy.h"
#include "ui/MessageSheet.h"
#include "ui/QuickLogChip.h"
#include "ui/SheetOverlay.h"

#include <QAbstractItemView>
#include <QAction>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QScrollArea>
#include <QScrollBar>

namespace {

// What a case opened: the sheet's panel and the screen on top in it (the
// sheet's own view, or a screen pushed inside it).
struct Shown {
    SheetPanel* panel = nullptr;
    QWidget* screen = nullptr;
};

class SheetsWalkGuiEndToEndTest : public AppGuiFixture {
protected:
    SheetsWalkGuiEndToEndTest() {
        qApp->installEventFilter(&rings);
        qApp->installEventFilter(&keyboard);
    }
    ~SheetsWalkGuiEndToEndTest() override {
        qApp->removeEventFilter(&keyboard);
        qApp->removeEventFilter(&rings);
    }

    SheetOverlay* overlay() const {
        ChatShell* shell = window->contentView()->shell();
        return shell ? SheetOverlay::find(shell) : nullptr;
    }
    QList<SheetPanel*> panels() const {
        SheetOverlay* layer = overlay();
        return layer ? layer->sheets() : QList<SheetPanel*>();
    }
    SheetPanel* top() const {
        SheetOverlay* layer = overlay();
        return layer ? layer->top() : nullptr;
    }
    AppStore& app() const { return services->appStore(); }

    // A sheet of the registry, through its flag.
    Shown openSheet(ShellSheet sheet) {
        app().setSheetOpen(sheet, true);
        expectSoon([&] { return top() && top()->isVisible(); }, "the sheet's panel");
        return {top(), top() ? top()->view() : nullptr};
    }

    // A screen the account sheet pushes, through its row.
    Shown pushFromAccount(const std::function<QAbstractButton*(AccountSheet*)>& row) {
        Shown account = openSheet(ShellSheet::account);
        auto* sheet = account.panel ? qobject_cast<AccountSheet*>(account.panel->view()) : nullptr;
        QAbstractButton* button = nullptr;
        expectSoon([&] { return sheet && (button = row(sheet)) && button->isVisible(); },
                   "the account sheet's row");
        if (!button)
            return {};
        click(button);
        expectSoon([&] { return sheet->pushedScreen() != nullptr; }, "the pushed screen");
        return {account.panel, sheet->pushedScreen()};
    }

    // Types a key where the focus is, as the keyboard does.
    void type(Qt::Key key) {
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        QTest::keyClick(focus, key);
        QTest::qWait(50);
    }
    void typeText(const QString& text) {
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        QTest::keyClicks(focus, text);
    }

    // Closes every sheet left open, for the next case.
    void closeAll() {
        for (ShellSheet sheet : shellSheets())
            app().setSheetOpen(sheet, false);
        for (SheetPanel* panel : panels())
            panel->done(QDialog::Rejected);
        expectSoon([&] { return panels().isEmpty(); }, "no sheet left");
    }

    // The coach spreadsheet's layout review, after Google is connected in
    // the "browser" and the coach's spreadsheet picked from Drive.
    Shown openSyncSetup() {
        openSheet(ShellSheet::account);
        MentorSheetSection* section = nullptr;
        expectSoon([&] { return (section = visibleAnywhere<MentorSheetSection>()) != nullptr; },
                   "the coach spreadsheet section");
        if (!section)
            return {};
        const auto sectionButton = [&](const char* name) {
            QAbstractButton* button = nullptr;
            expectSoon(
                [&] {
                    button = section->button(QString::fromUtf8(name));
                    return button && button->isVisible() && button->isEnabled();
                },
                name);
            return button;
        };
        // Picked already by a case before, whose review was left: the
        // review again.
        expectSoon(
            [&] {
                return section->button(QStringLiteral("Connect Google")) ||
                       section->button(QStringLiteral("Confirm setup"));
            },
            "the section's first step");
        if (!section->button(QStringLiteral("Connect Google"))) {
            click(sectionButton("Confirm setup"));
            return layoutReview();
        }
        click(sectionButton("Connect Google"));
        expectSoon([&] { return !opened.isEmpty(); }, "the consent page");
        if (opened.isEmpty())
            return {};
        const auto get = [this](const QUrl& url) {
            QNetworkRequest request(url);
            request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                                 QNetworkRequest::ManualRedirectPolicy);
            QNetworkReply* reply = browser.get(request);
            waitUntil([reply] { return reply->isFinished(); }, kStepTimeoutMs);
            reply->deleteLater();
            return reply;
        };
        const QUrl consent = opened.first();
        const QString html = QString::fromUtf8(get(consent)->readAll());
        const auto allow =
            QRegularExpression(QStringLiteral("href=\"([^\"]*allow=1)\"")).match(html);
        if (!allow.hasMatch())
            return {};
        QNetworkReply* answer =
            get(consent.resolved(QUrl(allow.captured(1).replace(QStringLiteral("&amp;"), "&"))));
        window->openArguments({QString::fromUtf8(answer->rawHeader("Location"))});
        expectSoon([&] { return !section->browserWait(); }, "the wait to end");
        return pickSpreadsheet(sectionButton);
    }

    Shown pickSpreadsheet(const std::function<QAbstractButton*(const char*)>& sectionButton) {
        click(sectionButton("Pick spreadsheet"));
        SpreadsheetPickerSheet* picker = nullptr;
        QAbstractButton* row = nullptr;
        expectSoon(
            [&] {
                picker = visibleAnywhere<SpreadsheetPickerSheet>();
                row = picker ? picker->row(QStringLiteral("1CoachAnnaMacroLog2026")) : nullptr;
                return row != nullptr;
            },
            "the coach's spreadsheet in the picker");
        if (!row)
            return {};
        click(row);
        return layoutReview();
    }

    Shown layoutReview() {
        MentorSheetSetupSheet* setup = nullptr;
        expectSoon(
            [&] {
                setup = visibleAnywhere<MentorSheetSetupSheet>();
                return setup && setup->button(QStringLiteral("Looks right, activate sync"));
            },
            "the layout review");
        return {top(), setup};
    }

    FocusRingOverlay rings;
    KeyboardPolicy keyboard{&rings};
    QList<QUrl> opened;
    QNetworkAccessManager browser;
};

// Every vertical scroll bar with something to scroll in `panel`: its own and
// those of the screens inside it (a box the user types into scrolls as text
// boxes do, and is left out).
QStringList scrollingParts(SheetPanel* panel) {
    QStringList scrolling;
    for (QAbstractScrollArea* area : panel->findChildren<QAbstractScrollArea*>()) {
        if (!area->isVisible() || area->window() != panel->window() ||
            area->verticalScrollBar()->maximum() == 0)
            continue;
        if (!qobject_cast<QScrollArea*>(area) && !qobject_cast<QAbstractItemView*>(area))
            continue;
        QString name;
        for (QWidget* at = area; name.isEmpty() && at; at = at->parentWidget())
            name = at->objectName();
        scrolling << QStringLiteral("%1 (%2 of %3 px)")
                         .arg(name)
                         .arg(area->viewport()->height())
                         .arg(area->viewport()->height() + area->verticalScrollBar()->maximum());
    }
    return scrolling;
}

// The tallest band across the panel in which nothing shows.
int emptiestBand(SheetPanel* panel) {
    QList<std::pair<int, int>> spans;
    for (QWidget* widget : panel->findChildren<QWidget*>()) {
        if (!widget->isVisible() || widget->window() != panel->window())
            continue;
        bool leaf = true;
        for (QWidget* child : widget->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            leaf = leaf && !child->isVisible();
        const QRect shown =
            QRect(widget->mapTo(panel, QPoint(0, 0)), widget->size()).intersected(panel->rect());
        if (leaf && !shown.isEmpty())
            spans.append({shown.top(), shown.bottom()});
    }
    std::sort(spans.begin(), spans.end());
    int reached = 0;
    int widest = 0;
    for (const auto& [top, bottom] : spans) {
        widest = std::max(widest, top - reached);
        reached = std::max(reached, bottom);
    }
    return std::max(widest, panel->height() - reached);
}

// Whether all of `widget` shows in the viewport of every scroll area around
// it, up to its window.
bool inView(QWidget* widget) {
    for (QWidget* up = widget->parentWidget(); up && !up->isWindow(); up = up->parentWidget()) {
        auto* area = qobject_cast<QAbstractScrollArea*>(up);
        if (!area || !area->viewport()->isAncestorOf(widget))
            continue;
        const QRect shown(widget->mapTo(area->viewport(), QPoint()), widget->size());
        if (!area->viewport()->rect().contains(shown))
            return false;
    }
    return true;
}

} // namespace

TEST_F(SheetsWalkGuiEndToEndTest, EverySheetFitsItsContentAndTakesEscapeAndReturn) {
    // A notification service that allows, so that the reminders offer
    // their settings.
    PrivateNotificationBus bus;
    ASSERT_TRUE(bus.start()) << "dbus-daemon (Debian package dbus) is needed";
    AppServices::Seams seams;
    seams.notificationBusAddress = bus.address();
    seams.permissionPrompt = std::make_unique<AllowingPrompt>();
    seams.urlOpener = std::make_unique<RecordingOpener>(&opened);
    // A scale to pair: its person steps on soon after it is added.
    seams.scaleRadio = QStringLiteral("simulated");
    services = std::make_unique<AppServices>(backend.origin(), std::move(seams));
    services->setGoogleOrigins(backend.origin(), backend.origin());
    showWindow({1280, 1000});
    ASSERT_NO_FATAL_FAILURE(signIn(QStringLiteral("walk@example.com")));
    ASSERT_FALSE(HasFailure());
    QApplication::setActiveWindow(window);
    DayBodyView* day = nullptr;
    expectSoon(
        [&] {
            day = visibleChild<DayBodyView>(window);
            return day && day->model().dayState().state().has_value();
        },
        "today's day");
    ASSERT_NE(day, nullptr);

    enum class Keys {
        escapeCloses,   // Escape closes this sheet and leaves the ones below
        escapeGoesBack, // Escape leaves the pushed screen; its sheet stays
        returnCloses,   // Return runs the sheet's one button, which closes it
        returnAdds,     // Return typed in a gram box adds the picked food
        returnSaves,    // Return saves the weigh-in, whose sheet then closes
        keyboardAdds,   // the same with the keyboard alone: Down into the list
        returnActs,     // Return, typed where the focus is, does what `acted` says
    };
    struct Case {
        QString name;
        std::function<Shown()> open;
        Keys keys;
        std::function<bool()> acted = {};
    };
    QList<Case> cases;
    for (ShellSheet sheet : shellSheets())
        cases.append({shellSheetName(sheet), [this, sheet] { return openSheet(sheet); },
                      Keys::escapeCloses});
    cases.append(
        {"Edit profile",
         [this] { return pushFromAccount([](AccountSheet* a) { return a->editProfileButton(); }); },
         Keys::escapeGoesBack});
    cases.append({"What the app remembers",
                  [this] {
                      return pushFromAccount([](AccountSheet* a) {
                          return a->shortcut(QStringLiteral("What the app remembers"));
                      });
                  },
                  Keys::escapeGoesBack});
    cases.append({"Checkup fields",
                  [this] {
                      return pushFromAccount([](AccountSheet* a) {
                          return a->shortcut(QStringLiteral("Checkup fields"));
                      });
                  },
                  Keys::escapeGoesBack});
    cases.append({"Weight trend",
                  [this] {
                      return pushFromAccount([](AccountSheet* a) -> QAbstractButton* {
                          auto* row = a->findChild<WeightTrendRow*>();
                          return row && row->isEnabled() ? row : nullptr;
                      });
                  },
                  Keys::escapeGoesBack});
    cases.append({"Training types",
                  [this]() -> Shown {
                      Shown myDay = openSheet(ShellSheet::myDay);
                      QWidget* row = nullptr;
                      expectSoon(
                          [&] {
                              row = myDay.panel ? myDay.panel->findChild<QWidget*>(
                                                      QStringLiteral("trainingTypesRow"))
                                                : nullptr;
                              return row && row->isVisible();
                          },
                          "the training types row");
                      if (!row)
                          return {};
                      QTest::mouseClick(row, Qt::LeftButton);
                      QWidget* page = nullptr;
                      expectSoon(
                          [&] {
                              page = myDay.panel->findChild<QWidget*>(
                                  QStringLiteral("ManageTrainingTypesView"));
                              return page && page->isVisible();
                          },
                          "the training types");
                      return {myDay.panel, page};
                  },
                  Keys::escapeGoesBack});
    cases.append(
        {"Notification settings",
         [this]() -> Shown {
             Shown account = openSheet(ShellSheet::account);
             // Notifications allowed first: the section then offers
             // the settings.
             RemindersSection* section = nullptr;
             QAbstractButton* settings = nullptr;
             expectSoon(
                 [&] {
                     section =
                         account.panel ? account.panel->findChild<RemindersSection*>() : nullptr;
                     if (!section)
                         return false;
                     if (section->allowRow()->isVisible())
                         section->allowRow()->click();
                     for (QAbstractButton* row : {section->settingsRow(), section->offRow()})
                         if (row && row->isVisible())
                             settings = row;
                     return settings != nullptr;
                 },
                 "the reminders' settings row");
             if (!settings)
                 return {};
             click(settings);
             expectSoon([&] { return top() != account.panel; }, "the settings");
             return {top(), top()->view()};
         },
         Keys::returnCloses});
    cases.append({"About",
                  [this]() -> Shown {
                      window->aboutAction()->trigger();
                      expectSoon([&] { return top() != nullptr; }, "the about sheet");
                      return {top(), top() ? top()->view() : nullptr};
                  },
                  Keys::returnCloses});

    // An alert over its sheet, inside the window like every sheet: Return
    // answers "Cancel", which keeps the account and leaves the sheet below.
    cases.append(
        {"Delete account?",
         [this]() -> Shown {
             Shown account = openSheet(ShellSheet::account);
             auto* sheet =
                 account.panel ? qobject_cast<AccountSheet*>(account.panel->view()) : nullptr;
             if (!sheet)
                 return {};
             click(sheet->advancedButton());
             expectSoon([&] { return sheet->deleteButton()->isVisible(); }, "the delete button");
             click(sheet->deleteButton());
             expectSoon([&] { return sheet->deleteAlert() && top() != account.panel; },
                        "the delete alert");
             EXPECT_EQ(panels().size(), 2);
             return {top(), sheet->deleteAlert()};
         },
         Keys::returnCloses});
    // The account sheet scrolled down to ADVANCED, opened with a click: once
    // it has slid open, what it holds is in view.
    cases.append({"ADVANCED opened",
                  [this]() -> Shown {
                      Shown account = openSheet(ShellSheet::account);
                      AccountAdvancedSection* advanced = nullptr;
                      expectSoon(
                          [&] {
                              advanced = account.panel
                                             ? visibleChild<AccountAdvancedSection>(account.panel)
                                             : nullptr;
                              return advanced != nullptr;
                          },
                          "the ADVANCED section");
                      if (!advanced)
                          return {};
                      EXPECT_TRUE(LayoutCheck::waitUntilSettled(account.panel, 200));
                      QAbstractButton* header = advanced->headerButton();
                      for (QScrollArea* scroll : account.panel->findChildren<QScrollArea*>())
                          if (scroll->isVisible() && scroll->widget()->isAncestorOf(header))
                              scroll->ensureWidgetVisible(header, 0, 0);
                      click(header);
                      QAbstractButton* remove = advanced->deleteButton();
                      expectSoon([&] { return remove->isVisible(); }, "Delete account");
                      EXPECT_TRUE(LayoutCheck::waitUntilSettled(account.panel, 300));
                      EXPECT_TRUE(inView(remove)) << "Delete account in view";
                      return {account.panel, advanced};
                  },
                  Keys::escapeCloses});
    cases.append({"Set up sync", [this] { return openSyncSetup(); }, Keys::escapeCloses});
    // A chip or tag clicked, which builds its part of the form again: Return
    // then runs the screen's primary action.
    QPointer<QWidget> clickedIn;
    cases.append(
        {"Checkup fields, Return after a chip",
         [&]() -> Shown {
             Shown shown = pushFromAccount(
                 [](AccountSheet* a) { return a->shortcut(QStringLiteral("Checkup fields")); });
             auto* view = shown.panel ? shown.panel->findChild<CheckupFieldConfigView*>() : nullptr;
             QuickLogChip* chip = nullptr;
             expectSoon(
                 [&] {
                     for (QuickLogChip* shownChip :
                          view ? view->findChildren<QuickLogChip*>() : QList<QuickLogChip*>())
                         if (shownChip->isVisible() && !shownChip->fields().isSelected)
                             chip = shownChip;
                     return chip != nullptr;
                 },
                 "a checkup field's chip");
             if (!chip)
                 return {};
             clickedIn = view;
             QTest::mouseClick(chip, Qt::LeftButton);
             expectSoon([&] { return view->saveButton()->isEnabled(); }, "a change");
             return shown;
         },
         Keys::returnActs,
         // Saved: the screen goes back to the account sheet.
         [&] { return clickedIn.isNull() || !clickedIn->isVisible(); }});
    cases.append({"Set up sync, Return after a tag",
                  [&]() -> Shown {
                      Shown shown = openSyncSetup();
                      ConfidenceTag* tag = nullptr;
                      expectSoon(
                          [&] {
                              for (ConfidenceTag* shownTag :
                                   shown.screen ? shown.screen->findChildren<ConfidenceTag*>()
                                                : QList<ConfidenceTag*>())
                                  if (shownTag->isVisible())
                                      tag = shownTag;
                              return tag != nullptr;
                          },
                          "a confidence tag");
                      if (!tag)
                          return {};
                      clickedIn = shown.panel;
                      for (QWidget* up = tag->parentWidget(); up; up = up->parentWidget())
                          if (auto* scroll = qobject_cast<QScrollArea*>(up))
                              scroll->ensureWidgetVisible(tag);
                      QTest::qWait(50);
                      QTest::mouseClick(tag, Qt::LeftButton);
                      QTest::qWait(100);
                      return shown;
                  },
                  Keys::returnActs,
                  // Activation asked for: the review closes, or says why it
                  // cannot yet.
                  [&] {
                      auto* setup =
                          clickedIn ? clickedIn->findChild<MentorSheetSetupSheet*>() : nullptr;
                      return !setup || !setup->isVisible() || setup->model().fields().confirming ||
                             setup->model().fields().confirmErrorText.has_value();
                  }});
    // Add food, after a food is picked from what the search found.
    ManualAddSheet* manualAdd = nullptr;
    cases.append({"Add food",
                  [&]() -> Shown {
                      QPointer<InlineAddFoodRow> row;
                      expectSoon(
                          [&] {
                              row =
                                  visibleChild<InlineAddFoodRow>(visibleChild<UpNextMealCard>(day));
                              return !row.isNull();
                          },
                          "a meal card's add row");
                      if (!row)
                          return {};
                      click(row->button());
                      expectSoon(
                          [&] {
                              manualAdd = row && row->sheet()
                                              ? row->sheet()->findChild<ManualAddSheet*>()
                                              : nullptr;
                              return manualAdd && manualAdd->searchField()->hasFocus();
                          },
                          "the search field with the keyboard");
                      if (!manualAdd)
                          return {};
                      // The sheet rests at its large height alone: as the
                      // list filters down under the typing, the panel and
                      // the field with the caret stay where they are.
                      EXPECT_TRUE(LayoutCheck::waitUntilSettled(top(), 200));
                      const QRect panelAt = top()->geometry();
                      QLineEdit* search = manualAdd->searchField();
                      const QPoint fieldAt = search->mapTo(window, QPoint());
                      const int room = overlay()->height() - 2 * SheetOverlay::margin;
                      EXPECT_EQ(panelAt.height(), room);
                      typeText(QStringLiteral("oat"));
                      QWidget* oats = nullptr;
                      expectSoon(
                          [&] {
                              oats = manualAdd->resultList()->addRow(QStringLiteral("food-oats"));
                              return oats && oats->isVisible();
                          },
                          "the oats row");
                      if (!oats)
                          return {};
                      EXPECT_TRUE(LayoutCheck::waitUntilSettled(top(), 200));
                      EXPECT_EQ(top()->geometry(), panelAt);
                      EXPECT_EQ(search->mapTo(window, QPoint()), fieldAt);
                      QTest::mouseClick(oats, Qt::LeftButton);
                      return {top(), manualAdd};
                  },
                  Keys::returnAdds});
    const auto openAddFood = [&]() -> ManualAddSheet* {
        QPointer<InlineAddFoodRow> row;
        expectSoon(
            [&] {
                row = visibleChild<InlineAddFoodRow>(visibleChild<UpNextMealCard>(day));
                return !row.isNull();
            },
            "a meal card's add row");
        if (!row)
            return nullptr;
        click(row->button());
        manualAdd = nullptr;
        expectSoon(
            [&] {
                // (The card may have been built again under the click.)
                manualAdd = visibleAnywhere<ManualAddSheet>();
                return manualAdd && manualAdd->searchField()->hasFocus();
            },
            "the search field with the keyboard");
        return manualAdd;
    };
    // Add food with the keyboard alone: Down from the search field into what
    // it found, Return on a food picks it, as a click does.
    cases.append({"Add food with the keyboard",
                  [&]() -> Shown {
                      if (!openAddFood())
                          return {};
                      typeText(QStringLiteral("oat"));
                      QWidget* oats = nullptr;
                      expectSoon(
                          [&] {
                              oats = manualAdd->resultList()->addRow(QStringLiteral("food-oats"));
                              return oats && oats->isVisible();
                          },
                          "the oats row");
                      if (!oats)
                          return {};
                      EXPECT_TRUE(LayoutCheck::waitUntilSettled(top(), 200));
                      for (int i = 0; i < 12 && !oats->hasFocus(); ++i)
                          type(Qt::Key_Down);
                      EXPECT_TRUE(oats->hasFocus())
                          << QApplication::focusWidget()->metaObject()->className();
                      EXPECT_TRUE(rings.isDrawnAround(oats));
                      type(Qt::Key_Return);
                      expectSoon(
                          [&] {
                              return manualAdd->resultList()->amountField(
                                         QStringLiteral("food-oats")) != nullptr;
                          },
                          "the oats picked");
                      EXPECT_TRUE(manualAdd->searchField()->hasFocus());
                      return {top(), manualAdd};
                  },
                  Keys::keyboardAdds});
    // Return in the gram box of what an AI search found adds, as it does in
    // a picked food's.
    cases.append({"Add food after an AI search",
                  [&]() -> Shown {
                      if (!openAddFood())
                          return {};
                      typeText(QStringLiteral("150 g oats"));
                      type(Qt::Key_Return);
                      expectSoon([&] { return manualAdd->parsedList() != nullptr; },
                                 "the AI search's foods");
                      if (!manualAdd->parsedList())
                          return {};
                      EXPECT_TRUE(LayoutCheck::waitUntilSettled(top(), 200));
                      type(Qt::Key_Down);
                      QLineEdit* grams = manualAdd->parsedList()->amountField(0);
                      EXPECT_TRUE(grams && grams->hasFocus())
                          << QApplication::focusWidget()->metaObject()->className();
                      typeText(QStringLiteral("120"));
                      return {top(), manualAdd};
                  },
                  Keys::returnActs,
                  // Added: the sheet is back to its search, emptied.
                  [&] {
                      return manualAdd && !manualAdd->parsedList() &&
                             manualAdd->searchField()->text().isEmpty();
                  }});

    // Log weight's "Use scale" with no scale bound: the pairing sheet, and,
    // once a scale is picked and named, the weigh-in in its place in the
    // same panel. (Last: the scale it binds weighs in by itself after.)
    QPointer<ScaleWeighInSheet> weighIn;
    cases.append({"Weigh-in after adding a scale",
                  [&]() -> Shown {
                      Shown weight = openSheet(ShellSheet::weight);
                      ScaleEntryLink* link = nullptr;
                      expectSoon(
                          [&] {
                              link = weight.panel ? visibleChild<ScaleEntryLink>(weight.panel)
                                                  : nullptr;
                              return link != nullptr;
                          },
                          "the scale link in the weight sheet");
                      if (!link)
                          return {};
                      click(link);
                      ScalePairingView* pairing = nullptr;
                      expectSoon(
                          [&] {
                              pairing = visibleAnywhere<ScalePairingView>();
                              return pairing && !pairing->scaleRows().isEmpty();
                          },
                          "the scale among those heard");
                      if (!pairing || pairing->scaleRows().isEmpty())
                          return {};
                      SheetPanel* panel = top();
                      click(pairing->scaleRows().first());
                      // The name it proposes, taken as it is.
                      pairing->model().confirmAdd();
                      expectSoon(
                          [&] {
                              weighIn = visibleAnywhere<ScaleWeighInSheet>();
                              return weighIn && weighIn->saveButton()->isVisible() &&
                                     weighIn->saveButton()->isEnabled();
                          },
                          "the weigh-in, ready to save");
                      if (!weighIn)
                          return {};
                      EXPECT_EQ(top(), panel) << "the weigh-in in the pairing sheet's panel";
                      EXPECT_EQ(top() ? top()->view() : nullptr, weighIn);
                      EXPECT_EQ(visibleAnywhere<ScalePairingView>(), nullptr);
                      return {top(), weighIn};
                  },
                  Keys::returnSaves});

    for (const Case& walk : cases) {
        SCOPED_TRACE(walk.name.toStdString());
        Shown shown = walk.open();
        ASSERT_NE(shown.panel, nullptr);
        ASSERT_NE(shown.screen, nullptr);
        // What the screen loads as it opens has come in and been laid out.
        QTest::qWait(300);
        EXPECT_TRUE(waitUntil([&] { return !day->model().dayState().isRefreshing(); }));
        EXPECT_TRUE(LayoutCheck::waitUntilSettled(shown.panel, 200));
        EXPECT_TRUE(shown.screen->isVisible());

        const int room = overlay()->height() - 2 * SheetOverlay::margin;
        if (shown.panel->height() < room) {
            const QStringList scrolling = scrollingParts(shown.panel);
            EXPECT_TRUE(scrolling.isEmpty())
                << shown.panel->height() << " px high with " << room
                << " px of room; scrolling: " << qPrintable(scrolling.join(QStringLiteral(", ")));
        }
        // (A sheet that rests at the large height is that tall whatever it
        // holds.)
        if (!shown.panel->keepsLargeHeight()) {
            EXPECT_LT(emptiestBand(shown.panel), 120) << shown.panel->height() << " px high";
        }
        if (Snapshot::enabled() && QDir().mkpath(Snapshot::directory()))
            window->grab().save(QDir(Snapshot::directory())
                                    .filePath(QStringLiteral("SheetsWalk-%1.png").arg(walk.name)));

        // The smallest window, and back: the panel follows the window, stays
        // inside it, and scrolls what does not fit.
        for (const QSize size : {QSize(800, 600), QSize(1280, 1000)}) {
            SCOPED_TRACE(
                QStringLiteral("at %1x%2").arg(size.width()).arg(size.height()).toStdString());
            window->resize(size);
            EXPECT_TRUE(waitUntil([&] { return window->size() == size; }));
            EXPECT_TRUE(LayoutCheck::waitUntilSettled(shown.panel, 200));
            const QRect inside =
                overlay()->rect().adjusted(SheetOverlay::margin, SheetOverlay::margin,
                                           -SheetOverlay::margin, -SheetOverlay::margin);
            EXPECT_TRUE(inside.contains(shown.panel->geometry()))
                << shown.panel->geometry().height() << " px high at "
                << shown.panel->geometry().top();
            if (size.height() == 600) {
                // What the panel holds and has no room for can be scrolled to.
                QScrollArea* own = shown.panel->scrollArea();
                if (own->widget()->height() > own->viewport()->height()) {
                    EXPECT_NE(own->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
                    EXPECT_GE(own->verticalScrollBar()->maximum(),
                              own->widget()->height() - own->viewport()->height());
                }
            }
        }

        const QList<SheetPanel*> below = panels().mid(0, panels().size() - 1);
        QPointer<SheetPanel> panel(shown.panel);
        QPointer<QWidget> screen(shown.screen);
        switch (walk.keys) {
        case Keys::escapeCloses:
            type(Qt::Key_Escape);
            EXPECT_TRUE(waitUntil([&] { return panel.isNull() || !panel->isVisible(); }));
            EXPECT_EQ(panels(), below);
            break;
        case Keys::escapeGoesBack:
            type(Qt::Key_Escape);
            EXPECT_TRUE(waitUntil([&] { return screen.isNull() || !screen->isVisible(); }));
            EXPECT_TRUE(panel && panel->isVisible());
            break;
        case Keys::returnAdds:
        case Keys::keyboardAdds: {
            // The gram box clicked and typed into as a user does, keys going
            // where the focus went, or reached with Down from the search.
            QLineEdit* grams = manualAdd->resultList()->amountField(QStringLiteral("food-oats"));
            ASSERT_NE(grams, nullptr);
            if (walk.keys == Keys::keyboardAdds) {
                type(Qt::Key_Down);
                EXPECT_TRUE(grams->hasFocus());
                EXPECT_TRUE(rings.isDrawnAround(grams));
            } else {
                // At the corner of its box, where the field inside it does
                // not reach.
                QTest::mouseClick(grams->parentWidget(), Qt::LeftButton, {}, QPoint(3, 3));
            }
            typeText(QStringLiteral("150"));
            EXPECT_EQ(grams->text(), QStringLiteral("150"));
            EXPECT_TRUE(manualAdd->searchField()->text().isEmpty());
            type(Qt::Key_Return);
            EXPECT_TRUE(waitUntil([&] { return panel.isNull() || !panel->isVisible(); }));
            EXPECT_EQ(panels(), below);
            DayStateStore& store = day->model().dayState();
            expectSoon(
                [&] {
                    const auto& state = store.state();
                    if (!state || !state->plan)
                        return false;
                    for (const auto& entry : state->plan->entries) {
                        if (entry.food.id == QStringLiteral("food-oats") && entry.amountG &&
                            *entry.amountG == 150)
                            return true;
                    }
                    return false;
                },
                "the 150 g of oats in today's plan");
            break;
        }
        case Keys::returnSaves:
            type(Qt::Key_Return);
            EXPECT_TRUE(waitUntil([&] { return !weighIn || weighIn->doneButton()->isVisible(); }))
                << "Return saves the weigh-in";
            EXPECT_TRUE(waitUntil([&] { return panel.isNull() || !panel->isVisible(); }));
            break;
        case Keys::returnActs:
            type(Qt::Key_Return);
            EXPECT_TRUE(waitUntil(walk.acted, kStepTimeoutMs))
                << "focus on "
                << (QApplication::focusWidget()
                        ? QApplication::focusWidget()->metaObject()->className()
                        : "nothing");
            // What is left open over the sheets below closes as the user
            // closes it.
            for (int i = 0; i < 3 && top() && !below.contains(top()); ++i)
                type(Qt::Key_Escape);
            break;
        case Keys::returnCloses:
            type(Qt::Key_Return);
            EXPECT_TRUE(waitUntil([&] { return panel.isNull() || !panel->isVisible(); }));
            EXPECT_EQ(panels(), below);
            break;
        }
        closeAll();
    }
}
