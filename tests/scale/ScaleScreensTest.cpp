/*
 * Drives the scale screens from radio to server: pairing, the weigh-in sheet and its automatic
 * presenter, the list of scales and the link beside a weight entry. Advertisements pass through
 * the manager to the coordinator, which holds the current weigh-in; the models turn that into text
 * and states for the widgets, and a save goes on to the backend. Two kinds of time are in use.
 * Delays of the scales run on the world's scheduler and move when it is advanced, while server
 * answers and the presenter's rechecks need the real event loop, hence waitUntil and qWait.
 */
#include "ScaleWorld.h"
#include "scale/ScaleAutoPresentModel.h"
#include "scale/ScaleEntryLinkModel.h"
#include "scale/ScalePairingModel.h"
#include "scale/ScaleWeighInModel.h"
#include "scale/ScalesSectionModel.h"
#include "scale/SimulatedScaleRadio.h"
#include "scale/views/ScaleEntryLink.h"
#include "scale/views/ScalePairingView.h"
#include "scale/views/ScaleScreensSetup.h"
#include "scale/views/ScaleViewPieces.h"
#include "scale/views/ScaleWeighInPresenter.h"
#include "scale/views/ScaleWeighInSheet.h"
#include "scale/views/ScalesSection.h"
#include "shell/ShellScreens.h"
#include "shell/WindowHost.h"
#include "support/Await.h"
#include "support/LayoutCheck.h"
#include "support/Snapshot.h"
#include "ui/Appearance.h"
#include "ui/FocusRingOverlay.h"
#include "ui/KeyboardPolicy.h"
#include "ui/MessageSheet.h"
#include "ui/PulseLabel.h"
#include "ui/SheetOverlay.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QInputDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// A signed-in user with no scales on the server and a backend that accepts new scales and weights.
// A created scale gets the id srv-1, the same id that the other tests bind directly when they skip
// pairing.
struct ScreensWorld : ScaleWorld {
    ScreensWorld() {
        signIn();
        backend.on("GET", "/api/scales", FakeBackend::Response::json(200, "[]"));
        backend.on("POST", "/api/scales",
                   FakeBackend::Response::json(
                       200, R"({"id":"srv-1","driverId":"xiaomi_mibfs","label":"Hall",)"
                            R"("capabilities":["weight","body_composition"]})"));
        backend.on("POST", "/api/tools/log-weight", FakeBackend::Response::json(200, "{}"));
    }
};

// An empty name leaves localName unset, which is how a device that sends no name looks, rather
// than giving it an empty one.
ScaleAdvertisement device(const QString& name, QStringList uuids,
                          std::optional<QByteArray> manufacturer = std::nullopt) {
    ScaleAdvertisement ad;
    if (!name.isEmpty())
        ad.localName = name;
    ad.serviceUUIDs = uuids;
    ad.manufacturerData = manufacturer;
    return ad;
}

} // namespace

TEST(ScaleScreensTest, PairingShowsWhatTheRadioAllows) {
    ScreensWorld world;
    // Set before the view is made, so that the first page it shows is the one for a radio whose
    // state is not yet known.
    world.radio->setState(ScaleRadio::State::unknown);
    ScalePairingView view(world.screens->makePairing());
    view.show();
    EXPECT_EQ(view.page(), QStringLiteral("spinner"));
    struct Case {
        ScaleRadio::State state;
        const char* title;
    };
    // The same view goes through the three states in turn, so each change has to replace the
    // message that is already showing.
    for (const Case& c : {Case{ScaleRadio::State::unsupported, "Bluetooth unavailable"},
                          Case{ScaleRadio::State::unauthorized, "Allow Bluetooth"},
                          Case{ScaleRadio::State::poweredOff, "Turn on Bluetooth"}}) {
        world.radio->setState(c.state);
        EXPECT_EQ(view.page(), QStringLiteral("message")) << c.title;
        EXPECT_EQ(view.messageTitle(), QString::fromUtf8(c.title));
    }
    // Switching the radio on replaces the message with the list, scanning.
    world.radio->setState(ScaleRadio::State::poweredOn);
    EXPECT_EQ(view.page(), QStringLiteral("list"));
    EXPECT_TRUE(world.manager().isScanning());
    // While pairing is on show, a weigh-in may not open its sheet over it.
    EXPECT_TRUE(world.coordinator().autoPresentSuppressed());
    EXPECT_EQ(view.emptyScalesText(), QStringLiteral("Searching for scales nearby…"));

    world.radio->advertise(world.scale, scaleAd(80, false));
    world.radio->advertise(QUuid::createUuid(), device({}, {}));
    world.radio->advertise(
        QUuid::createUuid(),
        device(QStringLiteral("Tag"), {QStringLiteral("FE2C")}, QByteArray::fromHex("4c00")));
    // Three devices were heard. The recognised one goes to the scale rows and the other two to the
    // device rows, in the order they were heard.
    EXPECT_EQ(view.scaleRows().size(), 1);
    ASSERT_EQ(view.deviceRows().size(), 2) << "the recognised scale is not among the others";
    const auto others = view.model().otherDevices();
    EXPECT_EQ(ScalePairingModel::deviceDetail(others.at(0)), QStringLiteral("no services"));
    EXPECT_EQ(ScalePairingModel::deviceDetail(others.at(1)), QStringLiteral("FE2C · 0x004C"));
    // Filled in by hand to show both parts at once: services joined by commas in their given
    // order, then the company as four hexadecimal digits.
    ScaleBLEManager::NearbyDevice both;
    both.serviceUUIDs = {QStringLiteral("181B"), QStringLiteral("FE95")};
    both.companyID = 0x0157;
    EXPECT_EQ(ScalePairingModel::deviceDetail(both), QStringLiteral("181B, FE95 · 0x0157"));

    // Leaving with no scale bound stops scanning and lifts the suppression.
    view.hide();
    EXPECT_FALSE(world.manager().isScanning());
    EXPECT_FALSE(world.coordinator().autoPresentSuppressed());
}

// Follows one pairing from the tap to the closed view. The name prompt opens first, "Add" then
// creates the scale on the server, the returned id is bound to the device, and after that the
// model reports the addition and the view asks to close.
TEST(ScaleScreensTest, PickingAScaleNamesItThenCreatesAndBindsItBeforeReportingOnce) {
    ScreensWorld world;
    ScalePairingView view(world.screens->makePairing());
    view.show();
    world.radio->advertise(world.scale, scaleAd(80, false));
    world.radio->advertise(QUuid::createUuid(), device({}, {}));
    ScalePairingModel& model = view.model();

    // An unnamed device prefills "My scale"; a recognised scale its driver's name.
    model.selectDevice(model.otherDevices().first());
    EXPECT_EQ(model.label(), QStringLiteral("My scale"));
    // Naming has to be closed again before the real scale is picked, so that the prompt opens with
    // that scale's own suggestion.
    model.cancelNaming();
    QTest::mouseClick(view.scaleRows().first(), Qt::LeftButton);
    ASSERT_TRUE(view.namingAlert());
    EXPECT_EQ(view.namingAlert()->field()->text(),
              QStringLiteral("Xiaomi Mi Body Composition Scale"));

    int added = 0;
    std::optional<QString> boundWhenAdded;
    // The binding is read inside the signal, not afterwards. A listener of added may therefore
    // rely on the scale being bound already; a binding made after the signal would leave this
    // value empty.
    QObject::connect(&model, &ScalePairingModel::added, [&] {
        ++added;
        boundWhenAdded = world.bindings().scaleID(world.scale);
    });
    bool closed = false;
    QObject::connect(&view, &ScalePairingView::closeRequested, [&] { closed = true; });
    // The spaces and the line break around the name must be gone from the request; the loop below
    // looks for plain "Hall scale".
    view.namingAlert()->field()->setText(QStringLiteral("  Hall scale \n"));
    view.namingAlert()->button(QStringLiteral("Add"))->click();
    // A second "Add" for the same scale while the first runs is ignored.
    model.selectScale(model.discovered().first());
    model.confirmAdd();
    // Creating the scale waits for the backend's answer, so closing comes from the event loop and
    // not from the click.
    ASSERT_TRUE(waitUntil([&] { return closed; }));
    EXPECT_EQ(added, 1);
    EXPECT_EQ(boundWhenAdded, QStringLiteral("srv-1"));
    std::size_t creates = 0;
    // Counts the requests that reached the backend rather than the signals, since a doubled create
    // would leave a second scale on the server even if it were reported once.
    for (const auto& request : world.backend.requests()) {
        if (request.method == "POST" && request.path == "/api/scales") {
            ++creates;
            EXPECT_EQ(QJsonDocument::fromJson(request.bodyBytes())
                          .object()
                          .value(QStringLiteral("label"))
                          .toString(),
                      QStringLiteral("Hall scale"));
        }
    }
    EXPECT_EQ(creates, 1u);
    EXPECT_FALSE(model.busy());

    // Leaving with a scale bound keeps the coordinator listening.
    view.hide();
    // The opposite of leaving with nothing bound: the scan started for pairing is kept, now in
    // order to hear the new scale.
    EXPECT_TRUE(world.coordinator().isActive());
    EXPECT_TRUE(world.manager().wantsScan());
}

// Follows one weigh-in through the sheet: spinner, measuring, ready, saved on the device, saved on
// the server, closed. The scale never marks its reading as settled here, so readiness comes from
// the time that passes.
TEST(ScaleScreensTest, TheWeighInSheetFollowsTheWeighInAndClosesItselfAfterASave) {
    ScreensWorld world;
    world.bindings().bind(QStringLiteral("srv-1"), world.scale);
    world.coordinator().start();
    ScaleWeighInSheet sheet(world.screens->makeWeighIn());
    sheet.show();
    EXPECT_FALSE(sheet.showsWeighIn()) << "only the spinner until a reading";

    world.reading(0, 72.349, false);
    ASSERT_TRUE(sheet.showsWeighIn());
    EXPECT_EQ(sheet.titleLabel()->text(), QStringLiteral("Scale"));
    // Weights are shown with two decimals, rounded: 72.349 becomes 72.35.
    EXPECT_EQ(sheet.weightLabel()->text(), QStringLiteral("72.35"));
    EXPECT_EQ(sheet.statusLabel()->text(), QStringLiteral("Step on and hold still…"));
    EXPECT_FALSE(sheet.saveButton()->isEnabled());
    // With no further reading for three seconds, an unsettled weight may be saved as well. The
    // scheduler makes this step instant.
    world.scheduler.advance(3000);
    EXPECT_EQ(sheet.statusLabel()->text(), QStringLiteral("Ready to save"));
    EXPECT_TRUE(sheet.saveButton()->isEnabled());

    bool closed = false;
    QObject::connect(&sheet, &ScaleWeighInSheet::closeRequested, [&] { closed = true; });
    // From the keyboard: Return on the focused Save saves.
    sheet.saveButton()->setFocus();
    QTest::keyClick(sheet.saveButton(), Qt::Key_Return);
    // "Done" takes the place of "Save" as soon as the weight is stored, before the server has
    // answered, so the same weigh-in cannot be saved twice from the sheet.
    EXPECT_TRUE(sheet.doneButton()->isVisibleTo(&sheet));
    EXPECT_FALSE(sheet.saveButton()->isVisibleTo(&sheet));
    EXPECT_EQ(sheet.statusLabel()->text(), QStringLiteral("Saved — will sync"));
    // The upload has finished once the outbox is empty; the status then drops its note about
    // syncing.
    ASSERT_TRUE(waitUntil([&] { return world.coordinator().pendingCount() == 0; }));
    EXPECT_EQ(sheet.statusLabel()->text(), QStringLiteral("Saved"));
    // The sheet closes 2500 ms after the save. The scheduler has not moved since then, so 2499 ms
    // is just short of it and one more millisecond reaches it.
    world.scheduler.advance(2499);
    EXPECT_FALSE(closed);
    world.scheduler.advance(1);
    EXPECT_TRUE(closed);
    // Closing the sheet also ends the weigh-in, so nothing is left that could be presented again.
    EXPECT_FALSE(world.coordinator().activeWeighIn());
}

// The delayed close of a saved sheet must act on the weigh-in it was set for, not on whichever one
// is current when the delay ends.
TEST(ScaleScreensTest, ALateAutoCloseLeavesANewerWeighInAlone) {
    ScreensWorld world;
    world.bindings().bind(QStringLiteral("srv-1"), world.scale);
    world.coordinator().start();
    // Held by pointer so that the sheet can be destroyed while its delayed close is still due.
    auto sheet = std::make_unique<ScaleWeighInSheet>(world.screens->makeWeighIn());
    world.reading(0, 80.0, true);
    sheet->model().save();
    // "Done" at once; the user steps on again after a pause: a new weigh-in.
    sheet->model().close();
    sheet.reset();
    // The 1600 ms before this reading and the 1000 ms after it make 2600, just past the 2500 ms at
    // which the first sheet would have closed. A close still pending would end the newer weigh-in
    // at that point.
    world.reading(1600, 81.0, false);
    const QUuid newer = world.coordinator().activeWeighIn()->id;
    world.scheduler.advance(1000);
    ASSERT_TRUE(world.coordinator().activeWeighIn());
    EXPECT_EQ(world.coordinator().activeWeighIn()->id, newer);

    // Opened on an already saved weigh-in: no automatic close.
    world.reading(100, 81.0, true);
    world.coordinator().saveActiveWeighIn();
    ScaleWeighInSheet late(world.screens->makeWeighIn());
    bool closed = false;
    QObject::connect(&late, &ScaleWeighInSheet::closeRequested, [&] { closed = true; });
    // Twice the usual delay, so an automatic close would have happened well within it.
    world.scheduler.advance(5000);
    EXPECT_FALSE(closed);
}

// The naming prompt is a sheet stacked over the pairing sheet inside the
// window, over a scrim that dims the list, never drawing over "Not seeing
// your scale?" as a window of its own; Escape on it cancels the naming.
TEST(ScaleScreensTest, TheNamingPromptIsASheetOverThePairingSheet) {
    ScreensWorld world;
    QWidget window;
    window.resize(800, 600);
    // The overlay belongs to the window, and both sheets become panels inside it. That is why
    // neither of them may be a window of its own below.
    SheetOverlay::install(&window);
    window.show();
    auto* view = new ScalePairingView(world.screens->makePairing());
    QDialog* pairing = SheetOverlay::present(view, &window, QStringLiteral("ScalePairingSheet"));
    world.radio->advertise(world.scale, scaleAd(80, false));
    ASSERT_TRUE(waitUntil([&] { return !view->scaleRows().isEmpty(); }));
    QTest::mouseClick(view->scaleRows().first(), Qt::LeftButton);
    ASSERT_NE(view->namingAlert(), nullptr);
    QDialog* sheet = view->namingSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_FALSE(sheet->isWindow());
    EXPECT_FALSE(view->namingAlert()->isWindow());
    // The app's own alert, not a stock prompt: the title and message the
    // pairing sheet gives, a named field holding the name with the focus,
    // "Cancel" then "Add", and no platform dialog parts (icons, button box).
    MessageSheet* alert = view->namingAlert();
    EXPECT_EQ(alert->title(), QStringLiteral("Name this scale"));
    EXPECT_EQ(alert->text(), QStringLiteral("Give it a name so you can tell your scales apart."));
    ASSERT_NE(alert->field(), nullptr);
    EXPECT_EQ(alert->field()->placeholderText(), QStringLiteral("Scale name"));
    EXPECT_EQ(alert->field()->text(), QStringLiteral("Xiaomi Mi Body Composition Scale"));
    // Asks the sheet for its own focus widget. Unlike the application's focus, this does not
    // depend on the window being active.
    EXPECT_EQ(sheet->focusWidget(), alert->field());
    QStringList labels;
    for (QAbstractButton* button : alert->buttons())
        labels << button->text();
    EXPECT_EQ(labels, (QStringList{QStringLiteral("Cancel"), QStringLiteral("Add")}));
    EXPECT_TRUE(sheet->findChildren<QDialogButtonBox*>().isEmpty());
    EXPECT_TRUE(sheet->findChildren<QInputDialog*>().isEmpty());
    const auto titles = sheet->findChildren<PulseLabel*>();
    EXPECT_TRUE(std::any_of(titles.cbegin(), titles.cend(), [](PulseLabel* label) {
        return label->isVisible() && label->text() == QStringLiteral("Name this scale");
    }));
    SheetOverlay* overlay = SheetOverlay::find(&window);
    // The sheets are listed from the bottom up, so the prompt has to come after the pairing sheet.
    EXPECT_EQ(overlay->sheets(), (QList<SheetPanel*>{qobject_cast<SheetPanel*>(pairing),
                                                     qobject_cast<SheetPanel*>(sheet)}));
    // The prompt at its own size (the pairing sheet, sized to its own
    // content, may be as short), the pairing sheet dimmed below it.
    auto* prompt = qobject_cast<SheetPanel*>(sheet);
    ASSERT_NE(prompt, nullptr);
    // The height is compared once the layout has settled; before that the panel may still be
    // changing its size.
    EXPECT_TRUE(LayoutCheck::waitUntilSettled(prompt));
    EXPECT_EQ(prompt->height(),
              SheetOverlay::sheetSize(
                  QSize(prompt->width(), prompt->contentHeight(prompt->width())), overlay->size())
                  .height());
    EXPECT_LE(sheet->height(), pairing->height());
    ASSERT_NE(overlay->upperScrim(), nullptr);
    EXPECT_TRUE(overlay->upperScrim()->isVisible());
    // The upper scrim lies between the two sheets and must cover the whole pairing sheet, or part
    // of the list would look and act as if it were available.
    EXPECT_TRUE(overlay->upperScrim()->geometry().contains(pairing->geometry()));
    // Looks through the application's top-level widgets, as a prompt opened as a separate dialog
    // would appear here and not among the overlay's sheets.
    for (QWidget* top : QApplication::topLevelWidgets())
        EXPECT_FALSE(qobject_cast<QDialog*>(top) && top->isVisible())
            << top->objectName().toStdString();
    const QStringList faults = LayoutCheck::faultsInEitherScheme(sheet);
    EXPECT_TRUE(faults.isEmpty()) << qPrintable(faults.join(QStringLiteral("\n  ")));
    QTest::keyClick(sheet, Qt::Key_Escape);
    // The prompt goes away through the event loop. Afterwards the model must have left naming too,
    // or picking the scale again would start from a stale state.
    EXPECT_TRUE(waitUntil([&] { return view->namingSheet() == nullptr; }));
    EXPECT_FALSE(view->model().namingOpen());
    EXPECT_EQ(overlay->top(), pairing);

    // Picked again, named and confirmed with Return from the field, as in
    // any other sheet: the scale is added and the pairing sheet asks to close.
    FocusRingOverlay rings;
    // Both act as filters on the whole application. Qt calls the filter installed last first, so
    // the keyboard policy sees a key before the focus rings do. They are taken off again before
    // the test ends so that later tests run without them.
    KeyboardPolicy keyboard(&rings);
    qApp->installEventFilter(&rings);
    qApp->installEventFilter(&keyboard);
    bool closed = false;
    QObject::connect(view, &ScalePairingView::closeRequested, [&] { closed = true; });
    QTest::mouseClick(view->scaleRows().first(), Qt::LeftButton);
    ASSERT_NE(view->namingAlert(), nullptr);
    QLineEdit* field = view->namingAlert()->field();
    // A widget has real keyboard focus only in the active window, so the window is activated
    // before waiting for the field.
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(waitUntil([&] { return field->hasFocus(); }));
    // The field comes filled with the driver's name; selecting it makes the typed text replace it
    // instead of adding to it.
    field->selectAll();
    QTest::keyClicks(field, QStringLiteral("Hall"));
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_TRUE(waitUntil([&] { return closed; }));
    EXPECT_EQ(view->model().label(), QStringLiteral("Hall"));
    qApp->removeEventFilter(&keyboard);
    qApp->removeEventFilter(&rings);
    pairing->close();
}

// A weigh-in that comes while the window is taken up (another sheet, a
// recording, a notice) waits, with no scrim over the window to take a
// click, and opens by itself once the window is free.
TEST(ScaleScreensTest, AWeighInThatComesWhileTheWindowIsBusyOpensOnceItIsFree) {
    ScreensWorld world;
    world.bindings().bind(QStringLiteral("srv-1"), world.scale);
    world.coordinator().start();
    QWidget window;
    window.resize(800, 600);
    auto* stop = new QPushButton(QStringLiteral("Stop"), &window);
    // Placed in the middle of the window: 360 + 40 is 400 and 280 + 20 is 300, the centre of 800
    // by 600. A sheet or scrim opened too early would lie right over it.
    stop->setGeometry(360, 280, 80, 40);
    int stops = 0;
    QObject::connect(stop, &QPushButton::clicked, [&] { ++stops; });
    window.show();
    bool busy = true;
    // The last callback tells whether the window is taken up. It reads the local flag by
    // reference, so changing busy below changes the answer at once.
    ScaleWeighInPresenter presenter(
        world.screens->makeAutoPresent(), [&] { return world.screens->makeWeighIn(); }, &window, {},
        [&] { return busy; });
    world.reading(0, 80.0, false);
    EXPECT_EQ(presenter.sheet(), nullptr);
    EXPECT_TRUE(presenter.waiting());
    // The click meant for the control under it reaches it.
    QTest::mouseClick(stop, Qt::LeftButton);
    EXPECT_EQ(stops, 1);
    SheetOverlay* overlay = SheetOverlay::find(&window);
    // Both are accepted: no overlay made yet, or one that is hidden. A visible overlay without a
    // sheet would still take the clicks.
    EXPECT_TRUE(!overlay || !overlay->isVisible());
    // Long enough for two rechecks in real time. Each finds the window busy and must leave the
    // weigh-in waiting.
    QTest::qWait(2 * ScaleWeighInPresenter::recheckMs);
    EXPECT_EQ(presenter.sheet(), nullptr);

    // Nothing tells the presenter that the window is free; it finds out at its next recheck, hence
    // the wait.
    busy = false;
    ASSERT_TRUE(waitUntil([&] { return presenter.sheet() != nullptr; }));
    EXPECT_FALSE(presenter.waiting());
    EXPECT_TRUE(presenter.sheet()->isVisible());

    presenter.sheet()->close();
}

// A weigh-in that ends while it waits opens nothing later.
TEST(ScaleScreensTest, AWeighInThatEndsWhileItWaitsOpensNothing) {
    ScreensWorld world;
    world.bindings().bind(QStringLiteral("srv-1"), world.scale);
    world.coordinator().start();
    QWidget window;
    window.resize(800, 600);
    window.show();
    bool busy = true;
    ScaleWeighInPresenter presenter(
        world.screens->makeAutoPresent(), [&] { return world.screens->makeWeighIn(); }, &window, {},
        [&] { return busy; });
    world.reading(0, 81.0, false);
    // Makes sure that there is a weigh-in to wait for, since otherwise the rest would pass for the
    // wrong reason.
    ASSERT_TRUE(world.coordinator().activeWeighIn().has_value());
    EXPECT_TRUE(presenter.waiting());
    // Ending the weigh-in clears the waiting state directly, without needing a recheck.
    world.coordinator().dismissSession();
    EXPECT_FALSE(presenter.waiting());
    busy = false;
    // The window is free now, so a recheck left running would open a sheet within these two
    // periods.
    QTest::qWait(2 * ScaleWeighInPresenter::recheckMs);
    EXPECT_EQ(presenter.sheet(), nullptr);
}

// The scales' part of the app's window: they listen while the app is in front
// and a scale is bound and stop in the background, and their layer presents
// the weigh-in through the window's own presenter, waiting while the window
// says it is busy.
TEST(ScaleScreensTest, TheWindowPartListensInFrontAndPresentsTheWeighInThroughTheWindow) {
    ScreensWorld world;
    ShellScreens screens;
    // Registers the scales with the shell as one window part, a function that is later given the
    // host of each window.
    setupScaleScreens(screens, *world.screens);
    ASSERT_EQ(screens.windowParts().size(), 1);
    QWidget window;
    window.resize(800, 600);
    window.show();
    bool busy = false;
    QStringList presented;
    // The host gets two functions from the window: one that presents a sheet under a name and one
    // that says whether the window is busy. Both check that they are asked about this window, and
    // the first notes the name.
    WindowHost host(
        [&](QWidget* parent, QWidget* sheet, const QString& name, QSize size) -> QDialog* {
            EXPECT_EQ(parent, &window);
            presented.append(name);
            return SheetOverlay::install(parent)->push(sheet, name, size);
        },
        [&](QWidget* parent) {
            EXPECT_EQ(parent, &window);
            return busy;
        });
    // The part has to be attached before a phase is announced, as a signal is not repeated for
    // those who connect later.
    screens.windowParts().front()(host);

    // Nothing bound: in front, the scales stay quiet.
    emit host.scenePhaseChanged(ApplicationState::active);
    EXPECT_FALSE(world.coordinator().isActive());
    world.bindings().bind(QStringLiteral("srv-1"), world.scale);
    // The phase is announced again because the part looks at the bindings when the app comes to
    // the front.
    emit host.scenePhaseChanged(ApplicationState::active);
    EXPECT_TRUE(world.coordinator().isActive());
    // Inactive, for instance behind another window, still counts as in use; listening ends with
    // the background phase further down.
    emit host.scenePhaseChanged(ApplicationState::inactive);
    EXPECT_TRUE(world.coordinator().isActive());

    ASSERT_EQ(host.layers().size(), 1u);
    // The part left a function for a layer with the host. Calling it with the window builds the
    // presenter, which then uses the host's two functions instead of its own.
    auto* presenter = qobject_cast<ScaleWeighInPresenter*>(host.layers().front()(&window));
    ASSERT_NE(presenter, nullptr);
    busy = true;
    world.reading(0, 80.0, false);
    EXPECT_TRUE(presenter->waiting());
    EXPECT_TRUE(presented.isEmpty());
    busy = false;
    ASSERT_TRUE(waitUntil([&] { return presenter->sheet() != nullptr; }));
    // The name passed to the host is the sheet's class name with "Sheet" added, which doubles the
    // word here.
    EXPECT_EQ(presented, QStringList{QStringLiteral("ScaleWeighInSheetSheet")});
    presenter->sheet()->close();
    EXPECT_FALSE(world.coordinator().activeWeighIn().has_value());

    emit host.scenePhaseChanged(ApplicationState::background);
    EXPECT_FALSE(world.coordinator().isActive());
}

TEST(ScaleScreensTest, TheRootPresentsTheSheetUnlessSuppressedAndEndsTheSessionOnClose) {
    ScreensWorld world;
    world.bindings().bind(QStringLiteral("srv-1"), world.scale);
    world.coordinator().start();
    QWidget window;
    window.resize(800, 600);
    window.show();
    // With no function for a busy window, the presenter does not wait; what can hold the sheet
    // back here is the coordinator's suppression.
    ScaleWeighInPresenter presenter(
        world.screens->makeAutoPresent(), [&] { return world.screens->makeWeighIn(); }, &window);
    world.coordinator().setAutoPresentSuppressed(true);
    world.reading(0, 80.0, false);
    EXPECT_FALSE(presenter.sheet());
    // The weigh-in began while suppressed and was kept. Lifting the suppression presents it
    // without another reading.
    world.coordinator().setAutoPresentSuppressed(false);
    ASSERT_TRUE(presenter.sheet());
    // A panel over the window's scrim, as every sheet is, that fits it and
    // clips nothing in either scheme.
    SheetOverlay* overlay = SheetOverlay::find(&window);
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(overlay->top(), presenter.sheet());
    EXPECT_FALSE(presenter.sheet()->isWindow());
    EXPECT_TRUE(overlay->rect().contains(presenter.sheet()->geometry()));
    const QStringList faults = LayoutCheck::faultsInEitherScheme(presenter.sheet());
    EXPECT_TRUE(faults.isEmpty()) << qPrintable(faults.join(QStringLiteral("\n  ")));
    // Tab goes round the sheet's own controls, each with its ring.
    FocusRingOverlay rings;
    KeyboardPolicy keyboard(&rings);
    qApp->installEventFilter(&rings);
    qApp->installEventFilter(&keyboard);
    QApplication::setActiveWindow(&window);
    // Key focus and focus rings need a window that is really active, so the test waits for it
    // instead of assuming it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    const QList<QWidget*> stops = KeyboardPolicy::tabStops(presenter.sheet());
    ASSERT_FALSE(stops.isEmpty());
    stops.first()->setFocus(Qt::TabFocusReason);
    // The remainder makes the walk end where it began: with three stops, i runs through 1, 2 and 3
    // and expects stops 1, 2 and 0. A Tab that left the sheet would fail on the way round.
    for (qsizetype i = 1; i <= stops.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), stops.at(i % stops.size()));
        EXPECT_TRUE(rings.isDrawnAround(QApplication::focusWidget()));
    }
    qApp->removeEventFilter(&keyboard);
    qApp->removeEventFilter(&rings);
    // Rejecting is what Escape does to a dialog. It has to end the weigh-in as well as hide the
    // sheet.
    presenter.sheet()->reject();
    EXPECT_FALSE(world.coordinator().activeWeighIn());
    // The person is still on the scale half a second later, so this reading belongs to the
    // dismissed weigh-in and must not open it again. After the longer pause of 1600 ms in an
    // earlier test, a reading starts a new one.
    world.reading(500, 80.0, false);
    EXPECT_FALSE(presenter.sheet()) << "the dismissed session stays closed";
}

namespace {

// The simulated radio over the world's clock, and when its person stepped on
// (ms after `since`: a scale frame 1.5 s or more after the previous one).
struct SimulatedWorld : ScreensWorld {
    SimulatedScaleRadio* simulated = nullptr;
    QDateTime since = clock.now();
    QList<qint64> stepOns;
    QDateTime lastFrame;

    SimulatedWorld() {
        // Rebuilds the screens around the simulated radio, on the same scheduler as the rest of
        // the world. Advancing that scheduler therefore moves the simulated person too.
        build(ScaleScreens::makeRadio(QStringLiteral("simulated"), scheduler,
                                      SimulatedScaleRadio::defaultStepOnEveryMs));
        simulated = qobject_cast<SimulatedScaleRadio*>(&screens->radio());
        QObject::connect(simulated, &ScaleRadio::advertised,
                         [this](const QUuid& peripheral, const std::optional<QString>&,
                                const ScaleAdvertisement&) {
                             // The radio also advertises a device that is not a scale; its frames
                             // say nothing about someone stepping on.
                             if (peripheral != SimulatedScaleRadio::scalePeripheral)
                                 return;
                             const QDateTime now = clock.now();
                             // The gap is measured from the last frame, not from the last step-on.
                             // Frames at 0, 300 and 1800 ms give step-ons at 0 and 1800, since
                             // 1500 ms passed between the last two. The first frame of all has
                             // nothing before it and counts as well.
                             if (!lastFrame.isValid() || lastFrame.msecsTo(now) >= 1500)
                                 stepOns.append(since.msecsTo(now));
                             lastFrame = now;
                         });
    }
};

} // namespace

// Runs the simulated radio for ten minutes of scheduler time against the real models, so that its
// weights, its pauses and what the sheet makes of them are checked together.
TEST(ScaleScreensTest, TheSimulatedPersonStepsOnSoonThenEveryFewMinutesAndIsReadyAtTheirWeight) {
    SimulatedWorld world;
    ASSERT_TRUE(world.simulated);
    world.bindings().bind(QStringLiteral("srv-1"), SimulatedScaleRadio::scalePeripheral);
    world.coordinator().start();
    // The model is used without its widget. It has to exist before the first step-on for the list
    // below to catch each weight it offers.
    std::unique_ptr<ScaleWeighInModel> sheet = world.screens->makeWeighIn();
    QStringList readyAt; // every weight the sheet offered to save
    QObject::connect(sheet.get(), &ScaleWeighInModel::changed, [&] {
        const ScaleWeighInModel::Fields fields = sheet->fields();
        // Notes the weight at each change while saving is allowed, so the list may hold the same
        // weight many times. A weight offered before the person has settled would show up as a
        // different entry.
        if (fields.state == ScaleWeighInModel::State::ready)
            readyAt.append(fields.weightText);
    });

    // The person steps on a few seconds after the start.
    world.scheduler.advance(2999);
    EXPECT_TRUE(world.stepOns.isEmpty());
    world.scheduler.advance(1);
    EXPECT_EQ(world.stepOns, QList<qint64>{3000});
    // One frame is not enough to be ready; the weight first has to settle.
    EXPECT_EQ(sheet->fields().state, ScaleWeighInModel::State::waiting);

    // For ten minutes, at every weigh-in the user either watches the sheet
    // for a minute and cancels, or saves as soon as the sheet allows it.
    while (world.since.msecsTo(world.clock.now()) < 10 * 60 * 1000) {
        // Small steps let the simulated user react within 50 ms of the sheet becoming ready.
        world.scheduler.advance(50);
        if (sheet->fields().state != ScaleWeighInModel::State::ready)
            continue;
        // Odd weigh-ins are watched and cancelled, even ones are saved. With four step-ons, the
        // first and third send nothing and the second and fourth make the two uploads counted
        // below.
        if (world.stepOns.size() % 2 == 1) {
            // The offered weight must stay the same for a whole minute while the user looks at it.
            world.scheduler.advance(60 * 1000);
            EXPECT_EQ(sheet->fields().weightText, QStringLiteral("80.00"));
            sheet->close();
        } else {
            sheet->save();
            // The answer comes through the real event loop, and the scheduler stands still
            // meanwhile, so waiting does not shift the next step-on.
            ASSERT_TRUE(waitUntil([&] { return world.coordinator().pendingCount() == 0; }));
        }
    }

    EXPECT_FALSE(readyAt.isEmpty());
    // Equal counts mean that each weight offered was 80.00.
    EXPECT_EQ(readyAt.filter(QStringLiteral("80.00")).size(), readyAt.size())
        << readyAt.join(' ').toStdString();
    // Then every three minutes or so: four weigh-ins in ten minutes.
    ASSERT_EQ(world.stepOns.size(), 4);
    for (qsizetype i = 1; i < world.stepOns.size(); ++i) {
        const qint64 apart = world.stepOns[i] - world.stepOns[i - 1];
        // The regular interval is the least possible gap, with up to ten seconds more allowed.
        // From a first step-on at 3 seconds, this leaves room for four within the ten minutes.
        EXPECT_GE(apart, SimulatedScaleRadio::defaultStepOnEveryMs);
        EXPECT_LT(apart, SimulatedScaleRadio::defaultStepOnEveryMs + 10 * 1000);
    }
    int uploads = 0;
    for (const auto& request : world.backend.requests()) {
        if (request.path != "/api/tools/log-weight")
            continue;
        ++uploads;
        const QJsonObject body = QJsonDocument::fromJson(request.bodyBytes()).object();
        EXPECT_EQ(body.value(QStringLiteral("weightKg")).toDouble(), 80.0);
        // The impedance must survive the whole way from the advertised frame to the uploaded
        // record.
        EXPECT_EQ(body.value(QStringLiteral("bodyComposition"))
                      .toObject()
                      .value(QStringLiteral("impedanceOhms"))
                      .toDouble(),
                  500.0);
    }
    EXPECT_EQ(uploads, 2);

    // Stopping the scan stops the person; a new scan brings them back soon.
    world.coordinator().stop();
    // As long as the whole run above, which brought four step-ons; without a scan it brings none.
    world.scheduler.advance(10 * 60 * 1000);
    EXPECT_EQ(world.stepOns.size(), 4);
    world.coordinator().start();
    world.scheduler.advance(SimulatedScaleRadio::stepOnSoonMs);
    EXPECT_EQ(world.stepOns.size(), 5);
}

// Adding a scale brings the simulated person back within seconds instead of after the regular
// interval, so that a newly paired scale can be tried at once.
TEST(ScaleScreensTest, TheSimulatedPersonTriesAScaleSoonAfterItIsAdded) {
    SimulatedWorld world;
    std::unique_ptr<ScalePairingModel> pairing = world.screens->makePairing();
    // The model is told directly that its screen has appeared and, further down, that it was left.
    // The first starts the scan which makes the person step on.
    pairing->appeared();
    // A little past the first step-on, so that both the scale and the other device have been heard
    // by now.
    world.scheduler.advance(SimulatedScaleRadio::stepOnSoonMs + 300);
    ASSERT_EQ(pairing->discovered().size(), 1);
    EXPECT_EQ(pairing->otherDevices().size(), 1);
    bool added = false;
    QObject::connect(pairing.get(), &ScalePairingModel::added, [&] { added = true; });
    // The suggested name is kept, so confirming is enough to create the scale.
    pairing->selectScale(pairing->discovered().first());
    pairing->confirmAdd();
    ASSERT_TRUE(waitUntil([&] { return added; }));
    pairing->left();

    // The step-on under way ends; a few seconds later the person is back.
    world.scheduler.advance(15 * 1000);
    // The first step-on was under way during pairing; the second comes less than ten seconds after
    // it, far sooner than the gap of about three minutes seen in the test above.
    ASSERT_EQ(world.stepOns.size(), 2);
    EXPECT_LT(world.stepOns[1] - world.stepOns[0], 10 * 1000);
    // The scale is bound now, so this second step-on becomes a weigh-in, which the first could
    // not.
    ASSERT_TRUE(world.coordinator().activeWeighIn());
    EXPECT_EQ(world.coordinator().activeWeighIn()->weightKg, 80.0);
    EXPECT_TRUE(world.coordinator().activeWeighIn()->isStabilized);
}

TEST(ScaleScreensTest, TheSectionListsScalesWithChipsAndRenamesTrimmed) {
    ScreensWorld world;
    UserScale hall{QStringLiteral("b1"),
                   QStringLiteral("xiaomi_mibfs"),
                   std::nullopt,
                   std::nullopt,
                   QStringLiteral("Hall"),
                   {QStringLiteral("weight"), QStringLiteral("body_composition")},
                   std::nullopt};
    UserScale gym = hall;
    gym.id = QStringLiteral("b2");
    gym.label = QStringLiteral("Gym");
    // Capability names are compared exactly. The upper-case one is not recognised and gives no
    // chip, so this scale shows "Weight" alone.
    gym.capabilities = {QStringLiteral("weight"), QStringLiteral("BODY_COMPOSITION")};
    ScalesSection section(world.screens->makeSection());
    section.show();
    // Showing the section loads the scales; that load must be answered before
    // the list below is served, or its late answer would undo the rename.
    ASSERT_TRUE(waitUntil([&] {
        const auto requests = world.backend.requests();
        return std::any_of(requests.cbegin(), requests.cend(), [](const auto& request) {
            return request.method == "GET" && request.path == "/api/scales";
        });
    }));
    EXPECT_TRUE(section.rowTitles().isEmpty());
    // The hint takes the place of the list while there are no scales and goes away once some are
    // loaded.
    EXPECT_TRUE(section.hint()->isVisibleTo(&section));

    world.backend.on(
        "GET", "/api/scales",
        FakeBackend::Response::json(
            200, QJsonDocument(QJsonArray{hall.toJson(), gym.toJson()}).toJson().toStdString()));
    await(world.scales().load());
    EXPECT_EQ(section.rowTitles(), (QStringList{"Hall", "Gym"}));
    EXPECT_EQ(section.rowChips(0), (QStringList{"Weight", "Body fat"}));
    EXPECT_EQ(section.rowChips(1), QStringList{"Weight"});
    EXPECT_FALSE(section.hint()->isVisibleTo(&section));

    // Rename opens with the scale's own name and sends the trimmed text.
    world.backend.on("PUT", "/api/scales/b2", FakeBackend::Response::json(200, "{}"));
    // Text typed for one scale and then cancelled must not turn up when another scale is renamed
    // next.
    section.openRename(QStringLiteral("b1"));
    section.renameAlert()->field()->setText(QStringLiteral("typed for Hall"));
    section.renameAlert()->button(QStringLiteral("Cancel"))->click();
    section.openRename(QStringLiteral("b2"));
    EXPECT_EQ(section.renameAlert()->field()->text(), QStringLiteral("Gym"));
    section.renameAlert()->field()->setText(QStringLiteral("  Home gym \n"));
    section.renameAlert()->button(QStringLiteral("Save"))->click();
    ASSERT_TRUE(waitUntil([&] {
        const auto requests = world.backend.requests();
        return std::any_of(requests.cbegin(), requests.cend(),
                           [](const auto& request) { return request.method == "PUT"; });
    }));
    // The body holds the trimmed label and nothing else, so a rename cannot overwrite other fields
    // of the scale.
    EXPECT_EQ(QJsonDocument::fromJson(world.backend.requests().back().bodyBytes()).object(),
              (QJsonObject{{QStringLiteral("label"), QStringLiteral("Home gym")}}));
    // A name of spaces is empty once trimmed, so saving it leaves "Hall" as it was. "Home gym" is
    // shown although the server answered the rename with an empty object, so the new title comes
    // from the text that was sent.
    section.openRename(QStringLiteral("b1"));
    section.renameAlert()->field()->setText(QStringLiteral("   "));
    section.renameAlert()->button(QStringLiteral("Save"))->click();
    EXPECT_EQ(section.rowTitles(), (QStringList{"Hall", "Home gym"}));

    // Remove asks first; Cancel sends nothing.
    const std::size_t before = world.backend.requestCount();
    section.openRemove(QStringLiteral("b1"));
    section.removeAlert()->button(QStringLiteral("Cancel"))->click();
    EXPECT_EQ(world.backend.requestCount(), before);
    EXPECT_EQ(section.rowMenu(0)->actions().size(), 2);
}

TEST(ScaleScreensTest, TheEntryLinkPairsFirstThenWeighsAndReportsEachRecordedWeight) {
    ScreensWorld world;
    QWidget host;
    host.show();
    QList<double> reported;
    // The link belongs to the host widget, which deletes it. The callback receives each weight
    // that the coordinator reports as recorded.
    auto* link = new ScaleEntryLink(
        world.screens->makeEntryLink([&](double kg) { reported << kg; }), true, &host);
    EXPECT_EQ(link->text(), QStringLiteral("Use scale"));
    QTest::mouseClick(link, Qt::LeftButton);
    ASSERT_TRUE(link->sheet());
    // With no scale bound, the click leads to pairing first.
    EXPECT_EQ(link->model().flow(), ScaleEntryLinkModel::Flow::pair);
    link->sheet()->reject();
    // Closing the sheet has to reset the flow, or the next click would find one still running.
    EXPECT_EQ(link->model().flow(), ScaleEntryLinkModel::Flow::none);

    world.bindings().bind(QStringLiteral("srv-1"), world.scale);
    QTest::mouseClick(link, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return link->sheet() != nullptr; }));
    EXPECT_EQ(link->model().flow(), ScaleEntryLinkModel::Flow::weighIn);
    // The link shows the weigh-in in its own sheet, so the automatic one is held back; otherwise
    // the same weigh-in would appear twice.
    EXPECT_TRUE(world.coordinator().autoPresentSuppressed());
    EXPECT_TRUE(world.coordinator().isActive());
    world.reading(0, 79.5, true);
    world.coordinator().saveActiveWeighIn();
    // The weight is reported as soon as it is saved, before any upload. As the upload reports it
    // once more, a receiver must set the value and not add to it.
    EXPECT_EQ(reported, QList<double>{79.5});
    // The upload reports the same weight again.
    ASSERT_TRUE(waitUntil([&] { return reported.size() == 2; }));
    EXPECT_EQ(reported, (QList<double>{79.5, 79.5}));
    link->sheet()->reject();
    // Closing gives automatic presenting back and ends the weigh-in together with it, so the
    // window does not open the same one again.
    EXPECT_FALSE(world.coordinator().autoPresentSuppressed());
    EXPECT_FALSE(world.coordinator().activeWeighIn());
}

TEST(ScaleScreensTest, Snapshots) {
    ScreensWorld world;
    world.bindings().bind(QStringLiteral("srv-1"), world.scale);
    world.coordinator().start();
    // The reading has to come before the sheet is drawn, as a sheet with no weigh-in shows just
    // its spinner.
    world.reading(0, 72.349, false);
    // The sheet is passed as a function that makes a new one, so each rendering starts from a
    // fresh widget.
    renderBoth(QStringLiteral("scale-weigh-in-waiting"), QSize(420, 320),
               [&] { return new ScaleWeighInSheet(world.screens->makeWeighIn()); });
    world.reading(500, 80.0, true);
    world.coordinator().saveActiveWeighIn();
    renderBoth(QStringLiteral("scale-weigh-in-saved"), QSize(420, 320),
               [&] { return new ScaleWeighInSheet(world.screens->makeWeighIn()); });

    world.coordinator().stop();
    renderBoth(
        QStringLiteral("scale-pairing"), QSize(420, 560),
        [&] {
            auto* view = new ScalePairingView(world.screens->makePairing());
            return view;
        },
        [&](QWidget* widget) {
            // Advertised once the view exists, because its scan starts with empty lists and would
            // drop devices heard earlier.
            world.radio->advertise(world.scale, scaleAd(80, false));
            world.radio->advertise(SimulatedScaleRadio::otherPeripheral,
                                   device(QStringLiteral("Headphones"), {QStringLiteral("110B")}));
            auto* view = static_cast<ScalePairingView*>(widget);
            // Opens the list of other devices. Should the click land on a row and open the naming
            // prompt instead, that prompt is cancelled so that it does not cover the picture.
            QTest::mouseClick(view->moreDevicesButton(), Qt::LeftButton);
            if (view->namingAlert())
                view->namingAlert()->button(QStringLiteral("Cancel"))->click();
            EXPECT_EQ(view->deviceRows().size(), 1);

            EXPECT_TRUE(LayoutCheck::faults(view).isEmpty())
                << LayoutCheck::faults(view).join('\n').toStdString();
        });

    world.local().saveScales(
        {UserScale{QStringLiteral("local-1"),
                   QStringLiteral("xiaomi_mibfs"),
                   std::nullopt,
                   std::nullopt,
                   QStringLiteral("Hall"),
                   {QStringLiteral("weight"), QStringLiteral("body_composition")},
                   std::nullopt}});
    // Builds the screens again after the list was stored, so that the section starts from the
    // scales saved on the device.
    world.build();
    renderBoth(QStringLiteral("scales-section"), QSize(420, 240),
               [&] { return new ScalesSection(world.screens->makeSection()); });
}

// Uses the Bluetooth radio of the machine the test runs on, so it checks the order of events and
// not a particular state.
TEST(ScaleScreensTest, TheMachinesRadioReachesItsAdapterOnceTheEventLoopRuns) {
    ScaleWorld world;
    // Made and gone before the event loop ran: it never reached the adapter.
    world.build(ScaleScreens::makeRadio(QStringLiteral("bluetooth"), world.scheduler, 0));
    // Stopping a radio that has not yet reached its adapter must do no harm.
    world.screens->radio().stopScan();
    world.build();
    // Runs whatever the replaced radio had queued. It is gone by now, so nothing queued may still
    // refer to it.
    QCoreApplication::processEvents();

    world.build(ScaleScreens::makeRadio(QStringLiteral("bluetooth"), world.scheduler, 0));
    // Directly after building, no state has been reported; the adapter is asked later, from the
    // event loop.
    EXPECT_EQ(world.manager().state(), ScaleBLEManager::BluetoothState::unknown);
    // Whatever this machine has (an adapter, one switched off, none), the
    // screens hear it.
    ASSERT_TRUE(waitUntil(
        [&] { return world.manager().state() != ScaleBLEManager::BluetoothState::unknown; }));
    // The expected value is worked out from the radio's own state, so this holds on a machine with
    // or without an adapter.
    EXPECT_EQ(world.manager().state(), ScaleBLEManager::mapState(world.screens->radio().state()));
}
