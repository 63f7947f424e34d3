/*
 * Drives the food estimate widgets as a user would and checks what the store, model and screens
 * hold afterwards. A test builds a store, puts a model over it and hands the model to a single
 * view or to the whole flow; clicks then pass through the view to the store, and the result is
 * read from the store, the title or a button's look. Runs finish asynchronously, so waitUntil
 * comes between a click that starts one and the checks on its end. The last test renders the same
 * views in fixed states at two sizes.
 */
#include "food/views/EstimateFlowView.h"

#include "food/EstimateFlowModel.h"
#include "food/EstimateWorld.h"
#include "food/views/EstimateConfirmedView.h"
#include "food/views/EstimateDescriptionForm.h"
#include "food/views/EstimateErrorBanner.h"
#include "food/views/EstimateIngredientsForm.h"
#include "food/views/EstimateInputView.h"
#include "food/views/EstimateNumberField.h"
#include "food/views/EstimateProposalView.h"
#include "food/views/EstimateViewPieces.h"
#include "support/Snapshot.h"
#include "ui/Appearance.h"
#include "ui/CloseCircleButton.h"
#include "ui/FocusRingOverlay.h"
#include "ui/KeyboardPolicy.h"
#include "ui/PulseLabel.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <limits>

namespace {

// GoogleTest builds a new fixture for each test, and with it a new EstimateWorld base, so the
// stores and the proposal route have to be set up again by each test that needs them.
struct EstimateFlowViewTest : ::testing::Test, EstimateWorld {
    // Only a tail of JSON members: it begins with a comma and has no closing brace, because
    // proposalJson puts it behind members of its own. The balance warning is what brings up the
    // "kcalNote" widget, and the two candidates become the "dup:food-1" and "dup:food-2" chips.
    static constexpr const char* fullProposal =
        R"(,"assumptions":["Cooked in coconut milk.","A restaurant portion of rice.","Thigh, skin off."],"kcalBalanceWarning":{"computed":412.5,"stated":380.4,"deviationPct":8.4},"dupCandidates":[{"id":"food-1","name":"Chicken curry","brand":"Corner Café"},{"id":"food-2","name":"Curry rice bowl","brand":""}],"weightSource":"user_stated")";

    // A flow whose model the view owns.
    std::unique_ptr<EstimateFlowView> makeFlow(EstimateInputView::Hosted hosted = {}) {
        // release() gives up the pointer's hold on the store, so from here the model alone is
        // answerable for it.
        return std::make_unique<EstimateFlowView>(
            std::make_unique<EstimateFlowModel>(filledStore().release()), std::move(hosted));
    }

    // A flow's model over a store it owns; the store stays at hand for the
    // checks and goes with the model.
    struct Flow {
        // Borrowed: it must not be used once model is gone.
        EstimateFoodStore* store;
        std::unique_ptr<EstimateFlowModel> model;
    };
    static Flow flowOver(std::unique_ptr<EstimateFoodStore> owned) {
        // Taken before release(), which leaves owned null; that way both members of the Flow refer
        // to the same store.
        EstimateFoodStore* store = owned.get();
        return {store, std::make_unique<EstimateFlowModel>(owned.release())};
    }
};

// QAbstractButton::click() does nothing on a disabled button, so the checks turn a silent no-op
// into a failure at the click itself. The assertions return only from this helper: the calling
// test runs on, and usually fails next at its waitUntil.
void click(QAbstractButton* button) {
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->isEnabled());
    button->click();
}

// One flow goes from input to review, back, to review again and on to the logged screen. The
// screen is fetched anew after each swap, since a pointer from before it may belong to a widget
// that is gone.
TEST_F(EstimateFlowViewTest, ThePhasesSwapScreensTitlesAndTheLeadingButton) {
    backend.on("POST", proposeRoute,
               FakeBackend::Response::json(200, proposalJson(420, 12, fullProposal)));
    auto flow = makeFlow();
    flow->resize(420, 720);
    flow->show();
    // Set up before the first click, so the count at the end covers the whole walk.
    QSignalSpy closing(flow.get(), &EstimateFlowView::closeRequested);
    EXPECT_EQ(flow->title(), "Add a food estimate");
    EXPECT_TRUE(flow->closeButton()->isVisibleTo(flow.get()));
    EXPECT_FALSE(flow->backButton()->isVisibleTo(flow.get()));

    // qobject_cast gives null for any other class, so the cast also checks which screen is up.
    auto* input = qobject_cast<EstimateInputView*>(flow->screen());
    ASSERT_NE(input, nullptr);
    click(input->submitButton());
    ASSERT_TRUE(waitUntil([&] { return flow->title() == "Review estimate"; }));
    EXPECT_FALSE(flow->closeButton()->isVisibleTo(flow.get()));
    EXPECT_TRUE(flow->backButton()->isVisibleTo(flow.get()));
    auto* review = qobject_cast<EstimateProposalView*>(flow->screen());
    ASSERT_NE(review, nullptr);
    // Turns the corrections on only to leave a mark: a review that was kept instead of rebuilt
    // would still show them after the way back.
    review->model().toggleCorrections();

    // Back to the input: the values stay; the review starts afresh next time.
    click(flow->backButton());
    EXPECT_EQ(flow->title(), "Add a food estimate");
    EXPECT_EQ(flow->model().payload().name, "Chicken curry");
    // Going back drops neither the input nor the proposal already received; only the review
    // screen's own state is lost.
    EXPECT_TRUE(flow->model().proposal().has_value());
    input = qobject_cast<EstimateInputView*>(flow->screen());
    click(input->submitButton());
    ASSERT_TRUE(waitUntil([&] { return flow->title() == "Review estimate"; }));
    review = qobject_cast<EstimateProposalView*>(flow->screen());
    // False again although it was switched on above, so this review has a new model.
    EXPECT_FALSE(review->model().showCorrections());

    click(review->logButton());
    ASSERT_TRUE(waitUntil([&] { return flow->title() == "Logged"; }));
    // Neither header button is offered once the estimate is logged, which leaves "Done" as the way
    // out.
    EXPECT_FALSE(flow->closeButton()->isVisibleTo(flow.get()));
    EXPECT_FALSE(flow->backButton()->isVisibleTo(flow.get()));
    auto* confirmed = qobject_cast<EstimateConfirmedView*>(flow->screen());
    ASSERT_NE(confirmed, nullptr);
    EXPECT_EQ(confirmed->display().dayLine, "Added to your day for 2026-03-01.");
    click(confirmed->findChild<QAbstractButton*>("doneButton"));
    // Exactly one request over the whole walk: going back and logging must not have asked to
    // close.
    EXPECT_EQ(closing.count(), 1);
}

// Once the estimate is logged its log button is gone and the focus is the
// flow's own: Return there presses "Done".
TEST_F(EstimateFlowViewTest, ReturnOnTheLoggedScreenIsDone) {
    backend.on("POST", proposeRoute,
               FakeBackend::Response::json(200, proposalJson(420, 12, fullProposal)));
    // The policy keeps a pointer to the overlay, so the overlay is declared first. Locals go in
    // reverse order: the flow, then the policy, whose QObject destructor takes it off the
    // application's event filters, then the overlay.
    FocusRingOverlay rings;
    KeyboardPolicy keyboard(&rings);
    qApp->installEventFilter(&keyboard);
    auto flow = makeFlow();
    flow->resize(420, 720);
    flow->show();
    // QApplication::focusWidget() is null while no window of the application is active, so the
    // test cannot go on before the flow's window is.
    QApplication::setActiveWindow(flow.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(flow.get()));
    QSignalSpy closing(flow.get(), &EstimateFlowView::closeRequested);

    click(qobject_cast<EstimateInputView*>(flow->screen())->submitButton());
    ASSERT_TRUE(waitUntil([&] { return flow->title() == "Review estimate"; }));
    auto* review = qobject_cast<EstimateProposalView*>(flow->screen());
    ASSERT_NE(review, nullptr);
    // A real press and release, unlike click(), can move the focus to the button. The focus may
    // then sit on a widget that goes away with the review screen, which is the case to be tested.
    QTest::mouseClick(review->logButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return flow->title() == "Logged"; }));
    // Runs the events queued by the screen change before the focus is read.
    QCoreApplication::processEvents();
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    ASSERT_TRUE(flow->isAncestorOf(focus));
    // The key goes to whatever widget holds the focus, not to the "Done" button by name, so the
    // test proves that Return works from where the user is left.
    QTest::keyClick(focus, Qt::Key_Return);
    EXPECT_EQ(closing.count(), 1);
}

// Follows one view through its modes, then uses separate views for an empty pick and for a running
// submit.
TEST_F(EstimateFlowViewTest, TheSubmitButtonFollowsTheModeAndItsInput) {
    auto [store, model] = flowOver(makeStore());
    // The view gets a plain pointer here, so the model stays with the test and can serve a second
    // view further down.
    EstimateInputView view(model.get(), {});
    EXPECT_EQ(view.submitButton()->look().title, "Estimate macros");
    EXPECT_FALSE(view.submitButton()->isEnabled());

    // Segment 2 is the photo mode; segment 1, used in the dialog test, is the description mode.
    click(view.modePicker()->segment(2));
    EXPECT_EQ(store->mode(), EstimateInputMode::photo);
    EXPECT_EQ(view.submitButton()->look().title, "Analyze");
    EXPECT_EQ(view.submitButton()->look().fill, ThemedColor(PulseColor::PulseSurface3));
    EXPECT_FALSE(view.submitButton()->isEnabled());
    QImage photo(10, 10, QImage::Format_RGB32);
    photo.fill(Qt::yellow);
    // Set on the store, not through the view: the button has to follow the store's change by
    // itself.
    store->setPickedImage(photo);
    EXPECT_TRUE(view.submitButton()->isEnabled());
    EXPECT_EQ(view.submitButton()->look().fill, ThemedColor(PulseColor::PulseBlue));
    click(view.findChild<QAbstractButton*>("removePhoto"));
    EXPECT_TRUE(store->pickedImage().isNull());

    // A pick that yields no image changes nothing.
    EstimateInputView picking(model.get(), {[](QWidget*) { return QImage(); }, {}, {}});
    // The hosted picker returns a null image at once, so there is nothing to wait for.
    click(picking.findChild<QAbstractButton*>("choosePhoto"));
    EXPECT_TRUE(store->pickedImage().isNull());

    // While a run goes, the busy title shows and taps do nothing.
    auto filled = flowOver(filledStore());
    EstimateInputView busy(filled.model.get(), {});
    // The busy look is checked straight after the click, before waitUntil lets the run come to its
    // end.
    click(busy.submitButton());
    EXPECT_EQ(busy.submitButton()->look().title, "Estimating");
    EXPECT_TRUE(busy.submitButton()->look().busy);
    EXPECT_FALSE(busy.submitButton()->isEnabled());
    // Lets the run end before the view, model and store are destroyed at the end of the test.
    ASSERT_TRUE(waitUntil([&] { return !filled.store->isSubmitting(); }));
}

// The fakes keep the callbacks the view passes to them, and the test calls these later in place of
// the device.
TEST_F(EstimateFlowViewTest, TheCameraAndTheDepthCaptureCoverTheInputWhenOffered) {
    auto [store, model] = flowOver(filledStore());
    // With no hosted capture there is nothing to present, and false tells the caller so.
    EXPECT_FALSE(EstimateInputView(model.get(), {}).presentDepthCapture());

    // Declared before the view because the hosted lambdas write to them by reference.
    std::function<void(double, double)> use;
    std::function<void(const QImage&)> capture;
    EstimateInputView::Hosted hosted;
    hosted.depthCapture = [&](std::function<void(double, double)> onUse, std::function<void()>,
                              QWidget* parent) {
        use = std::move(onUse);
        // Parented to the widget the view names, so Qt's object tree deletes it.
        return new QWidget(parent);
    };
    hosted.camera = [&](std::function<void(const QImage&)> onCapture, std::function<void()>,
                        QWidget* parent) {
        capture = std::move(onCapture);
        return new QWidget(parent);
    };
    EstimateInputView view(model.get(), std::move(hosted));
    ASSERT_TRUE(view.presentDepthCapture());
    EXPECT_NE(view.cover(), nullptr);
    // The first value is grams and the second millilitres: 263 becomes both the measured weight
    // and the full quantity, while 250 becomes the volume. Using the result also takes the cover
    // away.
    use(263, 250);
    EXPECT_EQ(store->payload().measuredGrams, 263);
    EXPECT_EQ(store->payload().volumeMl, 250);
    EXPECT_EQ(store->payload().fullQuantityG, 263);
    EXPECT_EQ(view.cover(), nullptr);

    ASSERT_TRUE(view.presentCamera());
    QImage photo(10, 10, QImage::Format_RGB32);
    photo.fill(Qt::cyan);
    capture(photo);
    // Equal cache keys mean the store shares the very same image data, which is stricter than
    // equal pixels.
    EXPECT_EQ(store->pickedImage().cacheKey(), photo.cacheKey());
    EXPECT_EQ(view.cover(), nullptr);
}

// The flow is hosted in a dialog: Return in a field must not reach the mode
// picker through the dialog's default button, and Return on the focused
// submit button runs it.
TEST_F(EstimateFlowViewTest, ReturnInTheHostingDialogKeepsTheModeAndSubmits) {
    QDialog host;
    auto* layout = new QVBoxLayout(&host);
    // The raw pointer is kept for the checks; the store itself goes with the model, which the flow
    // owns, and the flow goes with the dialog as its child.
    EstimateFoodStore* store = makeStore().release();
    auto* flow = new EstimateFlowView(std::make_unique<EstimateFlowModel>(store),
                                      EstimateInputView::Hosted(), &host);
    layout->addWidget(flow);
    host.resize(420, 720);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    auto* input = qobject_cast<EstimateInputView*>(flow->screen());
    ASSERT_NE(input, nullptr);
    // Starts from the middle segment, so a Return that wrongly pressed a neighbouring one would
    // show up as a change of mode.
    click(input->modePicker()->segment(1));
    ASSERT_EQ(store->mode(), EstimateInputMode::description);
    store->setDescriptionText(QStringLiteral("a bowl of lentil soup"));

    auto* form = input->findChild<EstimateDescriptionForm*>();
    ASSERT_NE(form, nullptr);
    auto* name = form->findChild<QLineEdit*>();
    ASSERT_NE(name, nullptr);
    name->setFocus();
    QTest::keyClick(name, Qt::Key_Return);
    EXPECT_EQ(store->mode(), EstimateInputMode::description);
    // A QDialog hides when it is accepted or rejected, so this shows that Return did not close the
    // host either.
    EXPECT_TRUE(host.isVisible());

    input->submitButton()->setFocus();
    QTest::keyClick(input->submitButton(), Qt::Key_Return);
    EXPECT_EQ(store->mode(), EstimateInputMode::description);
    ASSERT_TRUE(waitUntil([&] { return flow->title() == "Review estimate"; }));
}

// Checks the model's editing of ingredient rows, then how a number field reads, refuses and
// reports typed text.
TEST_F(EstimateFlowViewTest, IngredientRowsAndNumberFields) {
    auto [store, model] = flowOver(makeStore());
    model->addIngredient();
    model->setIngredientAmount(0, QStringLiteral("2 cups"));
    // Clearing an amount keeps the row and leaves its amount empty.
    model->setIngredientAmount(0, QString());
    // Only row 0 exists, so a name for row 5 must be ignored: it neither fails nor adds a row, and
    // the size below stays 1.
    model->setIngredientName(5, QStringLiteral("nowhere"));
    ASSERT_EQ(store->payload().ingredients->size(), 1);
    EXPECT_EQ(store->payload().ingredients->at(0).amountDescription, QString());
    model->removeIngredient(0);
    // Removing the last row leaves no list at all, not an empty one.
    EXPECT_EQ(store->payload().ingredients, std::nullopt);

    // Numbers read in the user's locale when editing ends; anything else
    // puts the last value back.
    const QLocale previous;
    // The default locale is shared by the whole process, hence the restore at the end. German
    // writes the decimal point as a comma, so "12,5" reads as 12.5.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EstimateNumberField field({QStringLiteral("Carbs"), 3, QStringLiteral("g")});
    QSignalSpy edited(&field, &EstimateNumberField::valueEdited);
    field.field()->setText(QStringLiteral("12,5"));
    // Emitted by hand, because QLineEdit::setText() changes the text without emitting
    // editingFinished.
    emit field.field()->editingFinished();
    EXPECT_EQ(field.value(), 12.5);
    field.field()->setText(QStringLiteral("abc"));
    emit field.field()->editingFinished();
    EXPECT_EQ(field.value(), 12.5);
    EXPECT_EQ(field.field()->text(), "12,5");
    field.field()->setText(QStringLiteral("-4"));
    emit field.field()->editingFinished();
    // Negative numbers pass through: the field reads the number and does not limit its range.
    EXPECT_EQ(field.value(), -4);
    // One signal for 12.5 and one for -4; the refused "abc" reports nothing.
    EXPECT_EQ(edited.count(), 2);
    QLocale::setDefault(previous);
}

// Each case gets its own store with the error set before the view is built, so the banner is there
// from the start.
TEST_F(EstimateFlowViewTest, TheBannerOffersItsActionOnlyForErrorsThatEndTheFlow) {
    const std::pair<EstimateError, bool> cases[] = {
        {EstimateError::noTargets(), true},
        {EstimateError::signInRequired(), true},
        {EstimateError::invalidInput(), false},
        {EstimateError::generic(QStringLiteral("Couldn't reach Kolvane.")), false},
    };
    for (const auto& [error, hasAction] : cases) {
        auto [store, model] = flowOver(makeStore());
        store->setErrorState(error);
        EstimateInputView view(model.get(), {});
        QSignalSpy closing(&view, &EstimateInputView::closeRequested);
        auto* banner = view.findChild<EstimateErrorBanner*>();
        ASSERT_NE(banner, nullptr);
        EXPECT_EQ(banner->display().actionTitle.has_value(), hasAction);
        EXPECT_TRUE(banner->display().hasClose);
        if (hasAction) {
            auto* action = banner->findChild<QPushButton*>();
            click(action);
            // The action only asks the host to close. It leaves the banner in place, which the
            // next step relies on to reach the close button.
            EXPECT_EQ(closing.count(), 1);
        }
        // With an action there is more than one button, without one there may be just the close
        // button; the close button is the last child in both cases.
        banner->findChildren<QAbstractButton*>().last()->click();
        EXPECT_EQ(store->errorState(), std::nullopt);
        // Looked up without running the event loop, so the banner must leave the view as soon as
        // the error is cleared.
        EXPECT_EQ(view.findChild<EstimateErrorBanner*>(), nullptr);
    }
    // The same error has an action and a close button in the view above. Derived from the error
    // alone it has neither, so both depend on the other fields as well.
    EXPECT_FALSE(EstimateErrorBanner::derive({EstimateError::noTargets()}).hasClose);
    EXPECT_EQ(EstimateErrorBanner::derive({EstimateError::noTargets()}).actionTitle, std::nullopt);
}

// Covers rounding, values that cannot be shown as whole numbers, and the plain texts built from
// them.
TEST_F(EstimateFlowViewTest, FiguresWithoutAWholeFormShowADash) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    EstimateConfirmedView::Fields fields{"Soup", "2026-03-14",
                                         EstimateConfirmedView::Macros{320.5, 12.5, 40.4, 7.5}};
    // The result is in another order than the fields: the second, fourth, third and first value.
    // Halves round away from zero, so 12.5 gives 13, 7.5 gives 8 and 320.5 gives 321, while 40.4
    // gives 40.
    EXPECT_EQ(EstimateConfirmedView::derive(fields).macros, QStringList({"13", "8", "40", "321"}));
    // Infinity, NaN and a number too large for an integer each give a dash. -2.5 is still a usable
    // figure and rounds away from zero to -3; as the fourth value it comes out second.
    fields.fullPortion = EstimateConfirmedView::Macros{inf, nan, 1e300, -2.5};
    EXPECT_EQ(EstimateConfirmedView::derive(fields).macros,
              QStringList({"\u2013", "-3", "\u2013", "\u2013"}));
    // Without a portion there are no macros at all, not four dashes.
    fields.fullPortion.reset();
    EXPECT_EQ(EstimateConfirmedView::derive(fields).macros, std::nullopt);
    {
        // The backend's date stands as it came, in any locale and whatever
        // its shape: never reformatted, never "today".
        const QLocale before;
        for (const QLocale& locale : {QLocale(QLocale::English, QLocale::UnitedKingdom),
                                      QLocale(QLocale::Swedish, QLocale::Sweden)}) {
            QLocale::setDefault(locale);
            // The last date holds "%2" because QString::arg() treats such text as a placeholder; a
            // line that passed the date through a further arg() call would come out changed.
            const struct {
                const char* date;
                const char* line;
            } cases[] = {
                {"2026-03-14", "Added to your day for 2026-03-14."},
                {"soon", "Added to your day for soon."},
                {"14/03/2026 %2", "Added to your day for 14/03/2026 %2."},
            };
            for (const auto& c : cases) {
                fields.date = QString::fromUtf8(c.date);
                EXPECT_EQ(EstimateConfirmedView::derive(fields).dayLine, QString::fromUtf8(c.line));
            }
        }
        QLocale::setDefault(before);
    }

    // 412.5 rounds up to 413 and 380.4 down to 380; the third value, 8, does not appear in the
    // sentence.
    EXPECT_EQ(EstimateProposalView::kcalNote({412.5, 380.4, 8}),
              "Calorie balance note. Computed from macros is 413 kcal vs stated 380 kcal.");
    // 99.49 rounds down to 99, and a stated value that is NaN becomes a dash without spoiling the
    // rest of the sentence.
    EXPECT_EQ(EstimateProposalView::kcalNote({99.49, nan, 8}),
              "Calorie balance note. Computed from macros is 99 kcal vs stated \u2013 kcal.");
}

// Works on the review view alone, over a store that already has its proposal, and takes it through
// an update, a logging run, the corrections section and the prompt for a known food.
TEST_F(EstimateFlowViewTest, TheReviewButtonsFollowTheRuns) {
    backend.on("POST", proposeRoute,
               FakeBackend::Response::json(200, proposalJson(420, 12, fullProposal)));
    auto store = filledStore();
    // The proposal has to be there before the view is built, since the note and the chips come
    // from it.
    await(store->propose());
    EstimateProposalView view(std::make_unique<EstimateProposalModel>(store.get()));
    EXPECT_NE(view.findChild<QWidget*>("kcalNote"), nullptr);
    EXPECT_NE(view.findChild<QAbstractButton*>("dup:food-2"), nullptr);

    // A running update disables both buttons, so the estimate cannot be logged while its figures
    // are being replaced.
    click(view.updateButton());
    EXPECT_FALSE(view.updateButton()->isEnabled());
    EXPECT_FALSE(view.logButton()->isEnabled());
    EXPECT_EQ(view.updateButton()->look().title, "Updating");
    ASSERT_TRUE(waitUntil([&] { return !store->isSubmitting(); }));
    click(view.logButton());
    // The reverse does not hold: while logging runs, the update button stays enabled.
    EXPECT_TRUE(view.updateButton()->isEnabled());
    EXPECT_EQ(view.logButton()->look().title, "Logging");
    ASSERT_TRUE(waitUntil([&] { return !store->isConfirming(); }));

    // A tap on the header folds the section open; with reduce motion it
    // opens at once.
    QWidget* body =
        view.correctionField(EstimateProposalModel::Edit::fat)->parentWidget()->parentWidget();
    auto* header = view.findChild<QAbstractButton*>("fixSomething");
    view.resize(420, 900);
    view.show();
    click(header);
    EXPECT_TRUE(view.model().showCorrections());
    // Being visible is not enough, as the section is visible while it is still unfolding.
    // QWIDGETSIZE_MAX is Qt's value for no height limit, and its return marks the end of the
    // unfolding.
    ASSERT_TRUE(
        waitUntil([&] { return body->isVisible() && body->maximumHeight() == QWIDGETSIZE_MAX; }));
    // A setting shared through Appearance::current(), so it is put back below. With it on, the
    // section has to be hidden right after the click, without a wait.
    Appearance::current().setReduceMotion(true);
    click(header);
    EXPECT_FALSE(view.model().showCorrections());
    EXPECT_FALSE(body->isVisible());
    Appearance::current().setReduceMotion(false);

    // A chip opens the grams prompt with the portion's weight.
    click(view.findChild<QAbstractButton*>("dup:food-1"));
    ASSERT_NE(view.dupDialog(), nullptr);
    EXPECT_EQ(view.dupDialog()->field()->text(), "420");
    EXPECT_EQ(view.dupDialog()->title(), "Log this food?");
    EXPECT_EQ(view.dupDialog()->text(),
              "Add Chicken curry to your day. Enter how many grams you ate.");
    // Cancelling must clear the prompt in the model too, not merely close the dialog.
    view.dupDialog()->button("Cancel")->click();
    EXPECT_FALSE(view.model().dupPrompt().has_value());
}

// Prepares one store per state first and then renders each view at a tall, narrow size and at a
// wide, low one.
TEST_F(EstimateFlowViewTest, Snapshots) {
    backend.on("POST", proposeRoute,
               FakeBackend::Response::json(200, proposalJson(420, 12, fullProposal)));
    auto reviewed = filledStore();
    await(reviewed->propose());
    // Set after the proposal has arrived, so the review is drawn with its figures and an error
    // together.
    reviewed->setErrorState(EstimateError::noTargets());
    auto input = flowOver(filledStore());
    input.store->setErrorState(EstimateError::analysisFailed());
    input.model->addIngredient();
    input.model->setIngredientName(0, QStringLiteral("Basmati rice"));
    input.model->setIngredientAmount(0, QStringLiteral("1 cup"));
    auto described = flowOver(makeStore());
    described.model->setMode(EstimateInputMode::description);
    described.model->setDescriptionText(QStringLiteral("A bowl of lentil soup with bread"));
    auto photo = flowOver(makeStore());
    photo.model->setMode(EstimateInputMode::photo);
    QImage image(300, 200, QImage::Format_RGB32);
    image.fill(QColor(200, 120, 60));
    // The same mode as photo above, but with an image chosen, so both looks of the photo mode are
    // drawn.
    auto picked = flowOver(makeStore());
    picked.model->setMode(EstimateInputMode::photo);
    picked.model->setPickedImage(image);

    // Plain pointers into the Flow objects above, which must live until the loops are done.
    const std::pair<const char*, EstimateFlowModel*> inputs[] = {
        {"EstimateInputView-ingredients", input.model.get()},
        {"EstimateInputView-description", described.model.get()},
        {"EstimateInputView-photo", photo.model.get()},
        {"EstimateInputView-picked", picked.model.get()},
    };
    for (const QSize size : {QSize(420, 900), QSize(800, 600)}) {
        for (const auto& input : inputs) {
            // Within this loop input means the pair of name and model and hides the Flow of the
            // same name. The pointer is copied out so that the lambda captures only that.
            EstimateFlowModel* model = input.second;
            renderBoth(QString::fromLatin1(input.first), size,
                       [model] { return new EstimateInputView(model, {}); });
        }
        renderBoth("EstimateProposalView", size, [&] {
            auto* view =
                new EstimateProposalView(std::make_unique<EstimateProposalModel>(reviewed.get()));
            // Each call builds a new model, whose corrections start closed, so a single toggle
            // always opens them.
            view->model().toggleCorrections();
            return view;
        });
        renderBoth("EstimateConfirmedView", size, [] {
            return new EstimateConfirmedView(
                {"Chicken curry with basmati rice and a garlic naan from the corner café",
                 "2026-03-14", EstimateConfirmedView::Macros{462, 50.4, 33.6, 16.8}});
        });
        // Takes a new store on each call because the flow's model keeps it; this is captured only
        // to reach filledStore().
        renderBoth("EstimateFlowView", size, [this] {
            return new EstimateFlowView(
                std::make_unique<EstimateFlowModel>(filledStore().release()), {});
        });
    }
}

} // namespace
