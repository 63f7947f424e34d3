// The whole app as the binary puts it together (AppServices and the main
// window) against the stand-in backend, driven only through its widgets with
// QTest input: sign in with the printed code, ask the assistant to save a
// plan, see its streamed answer and card, mark the plan as eaten from the card
// and see the day's totals change. On failure the window is saved as a PNG in
// KOLVANE_TEST_ARTIFACTS (or build/test-artifacts under the working folder).

#include "AppGuiFixture.h"

namespace {

using AppGuiEndToEndTest = AppGuiFixture;

TEST_F(AppGuiEndToEndTest, SignInChatActOnTheCardAndSeeTheDayChange) {
    services = std::make_unique<AppServices>(backend.origin());
    // Wide enough for the chat column beside the day.
    showWindow({1400, 900});

    ASSERT_NO_FATAL_FAILURE(signIn(QStringLiteral("gui@example.com")));
    ASSERT_FALSE(HasFailure());

    ChatView* chat = nullptr;
    DayBodyView* day = nullptr;
    expectSoon(
        [&] {
            chat = visibleChild<ChatView>(window);
            day = visibleChild<DayBodyView>(window);
            if (!chat || !day || !day->model().dayState().state().has_value())
                return false;
            // Today's earlier messages are in: a message sent while they
            // load waits in the queue.
            const ChatStreamingStore& store = chat->model().chat();
            return !store.isHydrating() && store.hydratedDates().contains(store.currentDate());
        },
        "the chat, today's day and today's messages");
    ASSERT_TRUE(chat && day);
    // Beside the chat there is one composer to type in: the chat's.
    EXPECT_TRUE(!day->inputBar() || !day->inputBar()->isVisible());
    DayStateStore& dayStore = day->model().dayState();
    const auto eatenKcal = [&] {
        const auto& state = dayStore.state();
        return state && state->totals && state->totals->kcal ? *state->totals->kcal : 0;
    };
    const qint64 kcalBefore = eatenKcal();
    const qsizetype plannedBefore = dayStore.unverifiedPlanEntryIds().size();

    // Ask for the plan through the composer, as a user types it: Shift+Return
    // starts a second line and the field grows to show it; Return sends.
    PasteableComposerField* field = chat->field();
    QTest::keyClicks(field, QStringLiteral("commit plan"));
    const int oneLine = field->height();
    QTest::keyClick(field, Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(field->toPlainText(), QStringLiteral("commit plan\n"));
    EXPECT_GT(field->height(), oneLine);
    QTest::keyClick(field, Qt::Key_Backspace);
    expectSoon([&] { return chat->slotButton()->isVisible() && chat->slotButton()->isEnabled(); },
               "the send button");
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_TRUE(field->toPlainText().isEmpty());
    ChatStreamingStore& store = chat->model().chat();
    waitForAnswer(store, QStringLiteral("planned entries"));

    // The answer's card is in the chat, and marking the plan as eaten from it
    // reaches the backend and comes back as today's totals.
    CommitMealPlanCard* card = nullptr;
    expectSoon([&] { return (card = visibleChild<CommitMealPlanCard>(chat)) != nullptr; },
               "the saved-plan card");
    ASSERT_NE(card, nullptr);
    MarkEatenButton* markEaten = nullptr;
    expectSoon(
        [&] {
            markEaten = visibleChild<MarkEatenButton>(card);
            return markEaten && markEaten->isEnabled();
        },
        "the mark-as-eaten button");
    ASSERT_NE(markEaten, nullptr);
    // The saved entries reach the day in its reload after the save; marking
    // the plan as eaten acts on the day as loaded, so wait for them.
    expectSoon(
        [&] {
            return !dayStore.isRefreshing() &&
                   dayStore.unverifiedPlanEntryIds().size() >= plannedBefore + 2;
        },
        "the saved entries in today's plan");
    // The card may have been drawn again meanwhile: take its button as it is now.
    markEaten = visibleChild<MarkEatenButton>(visibleChild<CommitMealPlanCard>(chat));
    ASSERT_NE(markEaten, nullptr);
    click(markEaten);
    expectSoon([&] { return eatenKcal() > kcalBefore; }, "today's totals to grow");
    EXPECT_GT(eatenKcal(), kcalBefore);
}

TEST_F(AppGuiEndToEndTest, AllowRemindersGetLunchOnTimeAndClickItIntoTheComposer) {
    PrivateNotificationBus bus;
    ASSERT_TRUE(bus.start()) << "dbus-daemon (Debian package dbus) is needed";
    // Noon today, on a clock the test moves; the centre looks at it often.
    const QDateTime noon = QDateTime(QDate::currentDate(), QTime(12, 0)).toUTC();
    auto ownedClock = std::make_unique<ManualClock>(noon);
    ManualClock* clock = ownedClock.get();
    AppServices::Seams seams;
    seams.clock = std::move(ownedClock);
    seams.notificationBusAddress = bus.address();
    seams.permissionPrompt = std::make_unique<AllowingPrompt>();
    seams.notificationTickMs = 20;
    services = std::make_unique<AppServices>(backend.origin(), std::move(seams));
    showWindow({1400, 900});
    ASSERT_NO_FATAL_FAILURE(signIn(QStringLiteral("reminders@example.com")));
    ASSERT_FALSE(HasFailure());

    // The account sheet, from the drawer.
    ASSERT_NO_FATAL_FAILURE(openAccountSheet());
    RemindersSection* section = nullptr;
    expectSoon([&] { return (section = visibleAnywhere<RemindersSection>()) != nullptr; },
               "the reminders section");
    ASSERT_NE(section, nullptr);

    // Allow, then Lunch a minute from now.
    expectSoon([&] { return section->allowRow()->isVisible(); }, "the allow row");
    click(section->allowRow());
    expectSoon([&] { return section->picker(ReminderID::lunch)->isVisible(); },
               "the reminder rows");
    EXPECT_TRUE(section->toggle(ReminderID::lunch)->isChecked());
    // The demo's today: its checkup waits, so tonight's dinner reminder says
    // so once today's state is in; its dinner plan is open, so the history's
    // next load plans the nudge.
    auto* centre = dynamic_cast<DesktopNotificationCenter*>(&services->notifications());
    ASSERT_NE(centre, nullptr);
    expectSoon(
        [&] {
            const auto dinner = centre->pendingRequest(QStringLiteral("reminder.dinnerPlan.d0"));
            return dinner && dinner->body.endsWith(QStringLiteral("\nAnd any remaining checkup."));
        },
        "tonight's dinner reminder with the checkup line");
    services->chatHistory().refresh();
    const QString nudge =
        QStringLiteral("reminder.openPlanNudge.") + noon.toLocalTime().date().toString(Qt::ISODate);
    expectSoon([&] { return centre->pendingRequest(nudge).has_value(); }, "the open-plan nudge");
    QTimeEdit* lunch = section->picker(ReminderID::lunch);
    lunch->setFocus();
    lunch->setTime(QTime(12, 1));
    auto* sheet = visibleAnywhere<AccountSheet>();
    ASSERT_NE(sheet, nullptr);
    click(sheet->closeButton());
    expectSoon([&] { return visibleAnywhere<AccountSheet>() == nullptr; }, "the sheet to close");

    // Away from the app when the minute comes.
    window->showMinimized();
    QTest::qWait(100);
    EXPECT_TRUE(bus.fake.notified.isEmpty());
    QSignalSpy shown(centre, &DesktopNotificationCenter::showFinished);
    clock->advance(61 * 1000);
    uint lunchId = 0;
    expectSoon(
        [&] {
            for (int i = 0; i < bus.fake.notified.size(); ++i) {
                if (bus.fake.notified[i].summary == QStringLiteral("Lunch time"))
                    lunchId = uint(i + 1);
            }
            return lunchId != 0;
        },
        "the lunch notification");
    ASSERT_NE(lunchId, 0u);
    // The app has the service's answer, so it knows the notice's id.
    expectSoon(
        [&] {
            for (const QList<QVariant>& args : shown)
                if (args.value(0).toString().startsWith(QStringLiteral("reminder.lunch")))
                    return true;
            return false;
        },
        "the lunch notice to be shown");

    // A click on it: the window comes back with the prompt in the composer.
    bus.fake.click(lunchId);
    expectSoon([&] { return !window->isMinimized(); }, "the window to come forward");
    ChatView* chat = nullptr;
    expectSoon(
        [&] {
            chat = visibleChild<ChatView>(window);
            return chat && chat->field()->toPlainText() == QStringLiteral("Log my lunch");
        },
        "the lunch prompt in the composer");
}

TEST_F(AppGuiEndToEndTest, LogTrainingFromTheHeadersSheet) {
    openApp({1400, 900});

    ASSERT_NO_FATAL_FAILURE(signIn(QStringLiteral("trainer@example.com")));
    ASSERT_FALSE(HasFailure());

    // The header's training text opens the day's training sheet.
    const auto headerTraining = [&]() -> QLabel* {
        ChatHeader* header = visibleChild<ChatHeader>(window);
        // The header's button, read through the label on its face.
        QAbstractButton* button = visibleChild<QAbstractButton>(header, [](QAbstractButton* b) {
            return b->accessibleDescription() == QStringLiteral("Opens training logging.");
        });
        return button ? visibleChild<QLabel>(button) : nullptr;
    };
    QLabel* training = nullptr;
    expectSoon([&] { return (training = headerTraining()) != nullptr; }, "the header's training");
    ASSERT_NE(training, nullptr);
    QTest::mouseClick(training, Qt::LeftButton, {}, training->rect().center());

    TrainingPickerSheet* picker = nullptr;
    expectSoon(
        [&] {
            picker = nullptr;
            for (QWidget* top : QApplication::topLevelWidgets())
                if (!picker && top->isVisible())
                    picker = visibleChild<TrainingPickerSheet>(top);
            return picker != nullptr;
        },
        "the training sheet");
    ASSERT_NE(picker, nullptr);
    TrainingRow* row = nullptr;
    expectSoon(
        [&] {
            row = visibleChild<TrainingRow>(picker, [](TrainingRow* candidate) {
                return candidate->objectName() == QStringLiteral("typeRow") &&
                       candidate->accessibleDescription().isEmpty(); // not ticked yet
            });
            return row != nullptr;
        },
        "an unticked training type");
    ASSERT_NE(row, nullptr);
    const QString name = row->fields().title;
    click(row);
    // Closing saves at once.
    click(picker->list()->closeButton());
    expectSoon(
        [&] {
            QLabel* label = headerTraining();
            return label && label->text().contains(name);
        },
        "the header to show the logged training");
}

// "set day type" in the chat switches today to the rest day; the day the
// header shows follows as soon as the tool completes, with no day switch.
TEST_F(AppGuiEndToEndTest, ADayTypeSetInTheChatReachesTheShownDay) {
    openApp({1400, 900});
    ASSERT_NO_FATAL_FAILURE(signIn(QStringLiteral("daytype@example.com")));
    ChatView* chat = nullptr;
    DayBodyView* day = nullptr;
    expectSoon(
        [&] {
            chat = visibleChild<ChatView>(window);
            day = visibleChild<DayBodyView>(window);
            if (!chat || !day || !day->model().dayState().state().has_value())
                return false;
            const ChatStreamingStore& store = chat->model().chat();
            return !store.isHydrating() && store.hydratedDates().contains(store.currentDate());
        },
        "the chat and today's day");
    ASSERT_TRUE(chat && day);
    DayStateStore& dayStore = day->model().dayState();
    const auto dayType = [&]() -> QString {
        const auto& state = dayStore.state();
        return state && state->activeTargetType ? state->activeTargetType->id : QString();
    };
    ASSERT_NE(dayType(), QStringLiteral("rest"));

    QTest::keyClicks(chat->field(), QStringLiteral("set day type"));
    QTest::keyClick(chat->field(), Qt::Key_Return);
    waitForAnswer(chat->model().chat(), QStringLiteral("Today is now a"));
    expectSoon([&] { return !dayStore.isRefreshing() && dayType() == QLatin1String("rest"); },
               "today to be the rest day");
}

TEST_F(AppGuiEndToEndTest, SavingAProposedPlanKeepsTheDayWhole) {
    openApp({1400, 900});
    ASSERT_NO_FATAL_FAILURE(signIn(QStringLiteral("plan@example.com")));
    ASSERT_FALSE(HasFailure());

    ChatView* chat = nullptr;
    DayBodyView* day = nullptr;
    expectSoon(
        [&] {
            chat = visibleChild<ChatView>(window);
            day = visibleChild<DayBodyView>(window);
            if (!chat || !day || !day->model().dayState().state().has_value())
                return false;
            // Today's earlier messages are in: a message sent while they
            // load waits in the queue.
            const ChatStreamingStore& loaded = chat->model().chat();
            return !loaded.isHydrating() && loaded.hydratedDates().contains(loaded.currentDate());
        },
        "the chat, today's day and today's messages");
    ASSERT_TRUE(chat && day);
    DayStateStore& dayStore = day->model().dayState();
    ChatStreamingStore& store = chat->model().chat();
    const auto send = [&](const QString& text) {
        QTest::keyClicks(chat->field(), text);
        QTest::keyClick(chat->field(), Qt::Key_Return);
    };

    // Something already planned for dinner and something already eaten.
    send(QStringLiteral("commit plan"));
    waitForAnswer(store, QStringLiteral("planned entries"));
    send(QStringLiteral("log 2 eggs"));
    expectSoon([&] { return !store.inFlight() && store.currentMessages().size() >= 4; },
               "the logged eggs");
    expectSoon(
        [&] {
            const auto& state = dayStore.state();
            if (dayStore.isRefreshing() || !state || !state->plan)
                return false;
            for (const DayPlanEntry& entry : state->plan->entries) {
                if (entry.verified && entry.mealType == QStringLiteral("breakfast"))
                    return true;
            }
            return false;
        },
        "an eaten breakfast");
    const qsizetype entriesBefore = dayStore.state()->plan->entries.size();

    send(QStringLiteral("plan my day"));
    MealPlanCard* card = nullptr;
    expectSoon(
        [&] {
            card = visibleChild<MealPlanCard>(chat);
            return !store.inFlight() && card && card->saveButton()->isEnabled();
        },
        "the proposed plan");
    ASSERT_NE(card, nullptr);
    const ProposeMealPlanOutput proposed = card->fields().payload;
    ASSERT_FALSE(proposed.meals.isEmpty());
    click(card->saveButton());
    // Every proposed food is in the day with its amount (taking over what
    // the meal had planned of it).
    expectSoon(
        [&] {
            const auto& state = dayStore.state();
            MealPlanCard* shown = visibleChild<MealPlanCard>(chat);
            if (!shown || !shown->fields().isSaved || dayStore.isRefreshing() || !state ||
                !state->plan || state->plan->entries.size() < entriesBefore)
                return false;
            for (const ProposeMealPlanOutput::Meal& meal : proposed.meals) {
                const bool landed =
                    std::any_of(state->plan->entries.begin(), state->plan->entries.end(),
                                [&](const DayPlanEntry& entry) {
                                    return entry.food.id == meal.foodId &&
                                           entry.mealType == meal.mealType &&
                                           entry.amountG == meal.amountG;
                                });
                if (!landed)
                    return false;
            }
            return true;
        },
        "the saved plan in today's day");

    // No food twice in one meal, and the eaten breakfast got nothing to eat again.
    QSet<QString> seen;
    for (const DayPlanEntry& entry : dayStore.state()->plan->entries) {
        const QString key =
            entry.mealType.value_or(QString()) + u'/' + entry.food.id.value_or(QString());
        EXPECT_FALSE(seen.contains(key)) << qPrintable(key) << " is planned twice";
        seen.insert(key);
        if (entry.mealType == QStringLiteral("breakfast")) {
            EXPECT_TRUE(entry.verified) << qPrintable(entry.food.name) << " reopened breakfast";
        }
    }
}

// The visible texts under `root` that read as a name of the code (a
// "TypeName" of two or more joined capitalised words) or as a stand-in.
QStringList codeNamesShown(QWidget* root) {
    static const QRegularExpression typeName(QStringLiteral("^[A-Z][a-z0-9]+([A-Z][a-z0-9]+)+$"));
    QStringList found;
    const auto check = [&](const QWidget* widget, const QString& text) {
        const QString trimmed = text.trimmed();
        if (typeName.match(trimmed).hasMatch() ||
            trimmed.contains(QStringLiteral("not in the app yet"), Qt::CaseInsensitive))
            found.append(QString::fromLatin1(widget->metaObject()->className()) +
                         QStringLiteral(": ") + trimmed);
    };
    QList<QWidget*> all = root->findChildren<QWidget*>();
    all.prepend(root);
    for (QWidget* widget : all) {
        if (!widget->isVisible())
            continue;
        if (auto* label = qobject_cast<QLabel*>(widget))
            check(widget, label->text());
        else if (auto* button = qobject_cast<QAbstractButton*>(widget))
            check(widget, button->text());
        if (widget->isWindow())
            check(widget, widget->windowTitle());
    }
    return found;
}

TEST_F(AppGuiEndToEndTest, NoScreenTheShellOpensShowsANameOfTheCode) {
    openApp({1400, 900});
    ASSERT_NO_FATAL_FAILURE(signIn(QStringLiteral("walk@example.com")));
    ASSERT_FALSE(HasFailure());
    ChatShell* shell = nullptr;
    expectSoon(
        [&] {
            shell = window->contentView()->shell();
            auto* day = shell ? visibleChild<DayBodyView>(shell) : nullptr;
            return day && day->model().dayState().state().has_value();
        },
        "the signed-in day");
    ASSERT_NE(shell, nullptr);
    AppStore& app = shell->model().app();
    QTest::qWait(200);
    EXPECT_EQ(codeNamesShown(window), QStringList()) << "the shell";

    // Every sheet the shell can present, one at a time.
    for (ShellSheet sheet : shellSheets()) {
        SCOPED_TRACE(shellSheetName(sheet).toStdString());
        app.setSheetOpen(sheet, true);
        QTest::qWait(150);
        QPointer<QDialog> dialog = shell->sheets()->dialog(sheet);
        if (dialog) {
            EXPECT_EQ(codeNamesShown(dialog), QStringList());
            // A sheet that opens the account's own screens: each of them too
            // (a row may close the sheet or rebuild it).
            QList<QPointer<QAbstractButton>> rows;
            for (QAbstractButton* row : dialog->findChildren<QAbstractButton*>())
                rows.append(row);
            for (const QPointer<QAbstractButton>& row : rows) {
                if (!dialog)
                    break;
                if (!row || !row->isVisible() || row->objectName().isEmpty() ||
                    row->objectName() != row->accessibleName())
                    continue;
                const QString name = row->objectName();
                row->click();
                QTest::qWait(50);
                if (dialog) {
                    EXPECT_EQ(codeNamesShown(dialog), QStringList()) << qPrintable(name);
                }
            }
        }
        app.setSheetOpen(sheet, false);
        QTest::qWait(50);
    }

    // The drawer, the week view and the chat in the narrow window.
    app.setDrawerOpen(true);
    QTest::qWait(150);
    EXPECT_EQ(codeNamesShown(window), QStringList()) << "the drawer";
    app.setDrawerOpen(false);
    app.setWeekViewOpen(true);
    QTest::qWait(300);
    EXPECT_EQ(codeNamesShown(window), QStringList()) << "the week";
    app.setWeekViewOpen(false);
    window->resize(800, 600);
    app.setChatSheetOpen(true);
    QTest::qWait(300);
    EXPECT_EQ(codeNamesShown(window), QStringList()) << "the narrow chat";
}

// Adding a food by hand: the meal card's "Add a food" row opens the sheet,
// typing finds the remembered oats, the grams are typed, and closing the sheet
// adds the entry to today.
TEST_F(AppGuiEndToEndTest, AddAFoodByHandFromTheUpNextMealCard) {
    openApp({1400, 900});

    ASSERT_NO_FATAL_FAILURE(signIn(QStringLiteral("manual@example.com")));
    ASSERT_FALSE(HasFailure());

    DayBodyView* day = nullptr;
    expectSoon(
        [&] {
            day = visibleChild<DayBodyView>(window);
            return day && day->model().dayState().state().has_value();
        },
        "today's day");
    ASSERT_NE(day, nullptr);
    DayStateStore& dayStore = day->model().dayState();
    const auto eatenKcal = [&] {
        const auto& state = dayStore.state();
        return state && state->totals && state->totals->kcal ? *state->totals->kcal : 0;
    };

    // The morning check-in comes first: skip it, so that a meal is up next.
    UpNextMealCard* card = nullptr;
    expectSoon(
        [&] {
            card = visibleChild<UpNextMealCard>(day);
            if (card)
                return true;
            auto* checkup = visibleChild<UpNextCheckupCard>(day);
            if (checkup && checkup->skipButton() && checkup->skipButton()->isEnabled() &&
                !dayStore.isRefreshing())
                QTest::mouseClick(checkup->skipButton(), Qt::LeftButton);
            return false;
        },
        "a meal card up next");
    ASSERT_NE(card, nullptr);
    const qint64 kcalBefore = eatenKcal();

    QPointer<InlineAddFoodRow> row = visibleChild<InlineAddFoodRow>(card);
    ASSERT_NE(row, nullptr);
    click(row->button());
    ManualAddSheet* sheet = nullptr;
    expectSoon(
        [&] { return row && row->sheet() && (sheet = row->sheet()->findChild<ManualAddSheet*>()); },
        "the manual-add sheet");
    ASSERT_NE(sheet, nullptr);
    QTest::keyClicks(sheet->searchField(), QStringLiteral("oat"));
    QWidget* oats = nullptr;
    expectSoon(
        [&] {
            oats = sheet->resultList()->addRow(QStringLiteral("food-oats"));
            return oats && oats->isVisible();
        },
        "the oats row");
    ASSERT_NE(oats, nullptr);
    QTest::mouseClick(oats, Qt::LeftButton);
    QLineEdit* grams = sheet->resultList()->amountField(QStringLiteral("food-oats"));
    ASSERT_NE(grams, nullptr);
    QTest::keyClicks(grams, QStringLiteral("40"));
    ASSERT_EQ(sheet->addButton()->text(), QStringLiteral("Add food"));
    click(sheet->addButton());

    expectSoon(
        [&] {
            const auto& state = dayStore.state();
            if (!state || !state->plan)
                return false;
            for (const auto& entry : state->plan->entries) {
                if (entry.food.id == QStringLiteral("food-oats") && entry.amountG &&
                    *entry.amountG == 40)
                    return true;
            }
            return false;
        },
        "the 40 g of oats in today's plan");
    expectSoon([&] { return eatenKcal() > kcalBefore; }, "today's totals to grow");
    EXPECT_GT(eatenKcal(), kcalBefore);
}

} // namespace

// The morning check-in: its card opens the form, a value typed into Energy is
// saved a moment later, and once the form is closed the reloaded card counts
// it as filled in.
TEST_F(AppGuiEndToEndTest, FillInTheMorningCheckupFromItsCard) {
    openApp({1400, 900});

    ASSERT_NO_FATAL_FAILURE(signIn(QStringLiteral("checkup@example.com")));
    ASSERT_FALSE(HasFailure());

    // The morning check-in: its card when it is up next, else its row in the
    // queue (the clock may have moved past it), which opens the form as well.
    const auto filledNow = [&]() -> std::optional<qint64> {
        if (auto* card = visibleChild<UpNextCheckupCard>(window, [](UpNextCheckupCard* c) {
                return c->fields().slot.name == QStringLiteral("Morning check-in");
            }))
            return card->fields().completion.filled;
        // The queue's row reads "1 of 4".
        if (auto* row = visibleChild<AnsweredSlotRow>(window, [](AnsweredSlotRow* r) {
                return r->display().name == QStringLiteral("Morning check-in");
            }))
            return row->display().trailing.value_or(QString()).section(u' ', 0, 0).toLongLong();
        return std::nullopt;
    };
    std::optional<qint64> filledBefore;
    expectSoon([&] { return (filledBefore = filledNow()).has_value(); }, "the morning check-in");
    ASSERT_TRUE(filledBefore);

    CheckupFormSheet* form = nullptr;
    CheckupFormRow* energy = nullptr;
    expectSoon(
        [&] {
            form = visibleAnywhere<CheckupFormSheet>();
            energy = form ? form->row(QStringLiteral("energy")) : nullptr;
            if (energy)
                return true;
            if (!form) {
                if (auto* card = visibleChild<UpNextCheckupCard>(window))
                    QTest::mouseClick(card->startButton(), Qt::LeftButton);
                else if (auto* row = visibleChild<AnsweredSlotRow>(window, [](AnsweredSlotRow* r) {
                             return r->display().name == QStringLiteral("Morning check-in");
                         }))
                    QTest::mouseClick(row, Qt::LeftButton);
            }
            return false;
        },
        "the form's Energy row");
    ASSERT_NE(energy, nullptr);
    QTest::keyClicks(energy->numberBox(), QStringLiteral("7"));
    expectSoon([&] { return form->statusText() == QStringLiteral("Saved"); }, "Saved");
    click(form->closeButton());
    expectSoon(
        [&] {
            return visibleAnywhere<CheckupFormSheet>() == nullptr &&
                   filledNow() == *filledBefore + 1;
        },
        "the card to count Energy as filled in");
}

TEST_F(AppGuiEndToEndTest, LogAWeightFromTheHeadersWeight) {
    openApp({1400, 900});

    ASSERT_NO_FATAL_FAILURE(signIn(QStringLiteral("scale@example.com")));
    ASSERT_FALSE(HasFailure());

    const auto headerWeight = [&]() -> QLabel* {
        ChatHeader* header = visibleChild<ChatHeader>(window);
        // The header's button, read through the label on its face.
        QAbstractButton* button = visibleChild<QAbstractButton>(header, [](QAbstractButton* b) {
            return b->accessibleDescription() == QStringLiteral("Opens weight logging.");
        });
        return button ? visibleChild<QLabel>(button) : nullptr;
    };
    QLabel* weight = nullptr;
    expectSoon([&] { return (weight = headerWeight()) != nullptr; }, "the header's weight");
    ASSERT_NE(weight, nullptr);
    QTest::mouseClick(weight, Qt::LeftButton, {}, weight->rect().center());

    WeightQuickLogSheet* sheet = nullptr;
    expectSoon(
        [&] {
            sheet = nullptr;
            for (QWidget* top : QApplication::topLevelWidgets())
                if (!sheet && top->isVisible())
                    sheet = visibleChild<WeightQuickLogSheet>(top);
            return sheet != nullptr;
        },
        "the weight sheet");
    ASSERT_NE(sheet, nullptr);
    sheet->field()->selectAll();
    QTest::keyClicks(sheet->field(), QStringLiteral("82,4"));
    ASSERT_TRUE(sheet->saveButton()->isEnabled());
    click(sheet->saveButton());
    expectSoon(
        [&] {
            QLabel* label = headerWeight();
            return label && label->text() == QStringLiteral("82.4 kg");
        },
        "the header to show the logged weight");
}
