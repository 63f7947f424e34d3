#include "chat/views/ChatImagePicker.h"
#include "chat/views/PlanAheadPickerSheet.h"
#include "day/DayScreenWorld.h"
#include "day/views/AmountEditSheet.h"
#include "food/FoodWorld.h"
#include "food/views/EstimateConfirmedView.h"
#include "food/views/ManualAddSheet.h"
#include "health/ManageTrainingTypesModel.h"
#include "health/WeightQuickLogModel.h"
#include "health/views/ManageTrainingTypesView.h"
#include "health/views/WeightQuickLogSheet.h"
#include "profile/EditTargetsModel.h"
#include "profile/ProfileStore.h"
#include "profile/views/EditTargetsSheet.h"
#include "profile/views/PreferredFoodsEditor.h"
#include "support/Await.h"
#include "ui/FocusRingOverlay.h"
#include "ui/KeyboardPolicy.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

// Every sheet walked with the keyboard as the app installs it: Tab stops at
// each enabled control in reading order with the focus ring drawn around it,
// and Return runs the sheet's primary action (or, where a field or the sheet
// says so, its own meaning) and nothing else.

namespace {

QRect inWindow(const QWidget* widget) {
    return QRect(widget->mapTo(widget->window(), QPoint(0, 0)), widget->size());
}

// Reading order: rows top to bottom, and left to right within a row (two
// controls share a row when each one's middle lies within the other's height).
bool readsBefore(const QWidget* a, const QWidget* b) {
    const QRect ra = inWindow(a);
    const QRect rb = inWindow(b);
    const bool sameRow = ra.top() <= rb.center().y() && rb.center().y() <= ra.bottom() &&
                         rb.top() <= ra.center().y() && ra.center().y() <= rb.bottom();
    if (sameRow)
        return ra.left() < rb.left();
    return ra.center().y() < rb.center().y();
}

QString describe(const QWidget* widget) {
    if (!widget)
        return QStringLiteral("(nothing)");
    QString name = widget->accessibleName();
    if (name.isEmpty())
        if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
            name = button->text();
    return QStringLiteral("%1 \"%2\" at %3,%4")
        .arg(QString::fromLatin1(widget->metaObject()->className()), name)
        .arg(inWindow(widget).x())
        .arg(inWindow(widget).y());
}

QString describe(const QList<QWidget*>& widgets) {
    QStringList lines;
    for (const QWidget* widget : widgets)
        lines << describe(widget);
    return lines.join(QStringLiteral("\n  "));
}

// What a case opens: the window to walk and how Return is tried in it.
struct Opened {
    QWidget* window = nullptr;
    // Reached with Tab before Return is typed (a field, or a button).
    std::function<QWidget*()> returnIn;
    // Before Return: typing into the field, for instance.
    std::function<void()> prepare = [] {};
    // Whether what Return should do happened; waited for.
    std::function<bool()> acted;
    // What Return must not do (a secondary or destructive action); checked
    // after the wait.
    std::function<bool()> wrong = [] { return false; };
};

class NoPhotos final : public ChatImagePicker {
public:
    void pickImages(QWidget*, std::function<void(const QStringList&)> done) override { done({}); }
};

struct Fixture {
    DayScreenWorld world;
    std::unique_ptr<FoodWorld> food; // for the food sheets only
    NoPhotos photos;
    std::vector<std::unique_ptr<QObject>> models; // outlive the widgets showing them
    std::vector<std::unique_ptr<QWidget>> owned;
    int counter = 0;
    int wrongCounter = 0;

    template <typename T>
    T* own(T* widget) {
        owned.emplace_back(widget);
        return widget;
    }
};

struct SheetCase {
    const char* name;
    std::function<Opened(Fixture&)> open;
};

QAbstractButton* buttonNamed(QWidget* in, const QString& text) {
    for (QAbstractButton* button : in->findChildren<QAbstractButton*>())
        if (button->text() == text || button->accessibleName() == text)
            return button;
    return nullptr;
}

const QList<SheetCase>& sheets() {
    static const QList<SheetCase> cases = {
        {"AmountEditSheet: Return saves the new amount, never \"Wrong food?\"",
         [](Fixture& f) {
             AmountEditSheet::Fields fields;
             fields.context = {QStringLiteral("e1"), QStringLiteral("Broccoli"), 150,
                               QStringLiteral("dinner"), true};
             fields.onSave = [&f](qint64 grams) -> QCoro::Task<qint64> {
                 f.counter = int(grams);
                 co_return grams;
             };
             fields.onRemove = []() -> QCoro::Task<> { co_return; };
             auto* dialog = f.own(new QDialog);
             auto* layout = new QVBoxLayout(dialog);
             auto* sheet = new AmountEditSheet(fields);
             layout->addWidget(sheet);
             QObject::connect(sheet, &AmountEditSheet::wrongFoodRequested,
                              [&f] { ++f.wrongCounter; });
             dialog->resize(420, 520);
             Opened opened;
             opened.window = dialog;
             opened.returnIn = [sheet] { return sheet->gramsField(); };
             opened.prepare = [sheet] {
                 sheet->gramsField()->selectAll();
                 QTest::keyClicks(sheet->gramsField(), QStringLiteral("200"));
             };
             opened.acted = [&f] { return f.counter == 200; };
             opened.wrong = [&f] { return f.wrongCounter > 0; };
             return opened;
         }},
        {"EditTargetsSheet: Return in a field does nothing of the sheet's own",
         [](Fixture& f) {
             QJsonObject day = DayJson::day(f.world.today());
             day.insert("targets", QJsonObject{{"proteinG", 150}, {"carbsG", 220}, {"fatG", 70}});
             f.world.show(day);
             f.world.answer("/api/tools/set-macro-targets", 200, {{"targetId", "t1"}});
             auto* dialog = f.own(new QDialog);
             auto* layout = new QVBoxLayout(dialog);
             auto* sheet = new EditTargetsSheet(std::make_unique<EditTargetsModel>(
                 &f.world.dayState, &f.world.api, &f.world.clock, f.world.today(), [] {}));
             layout->addWidget(sheet);
             dialog->resize(460, 560);
             Opened opened;
             opened.window = dialog;
             opened.returnIn = [sheet] { return sheet->field(EditTargetsModel::Field::protein); };
             opened.prepare = [sheet] {
                 QLineEdit* protein = sheet->field(EditTargetsModel::Field::protein);
                 protein->selectAll();
                 QTest::keyClicks(protein, QStringLiteral("160"));
             };
             // Return leaves the sheet open and saves nothing.
             opened.acted = [dialog] { return dialog->isVisible(); };
             opened.wrong = [&f] {
                 return !f.world.requestsTo("/api/tools/set-macro-targets").empty();
             };
             return opened;
         }},
        {"WeightQuickLogSheet: Return in the field saves once",
         [](Fixture& f) {
             f.world.answer("/api/tools/log-weight", 200, {{"id", "w1"}});
             auto* dialog = f.own(new QDialog);
             auto* model = new WeightQuickLogModel(&f.world.api, &f.world.clock, &f.world.dayState,
                                                   f.world.today(), [] {});
             auto* sheet = new WeightQuickLogSheet(model, nullptr, dialog);
             dialog->resize(420, 360);
             Opened opened;
             opened.window = dialog;
             opened.returnIn = [sheet] { return sheet->field(); };
             opened.prepare = [sheet] { QTest::keyClicks(sheet->field(), QStringLiteral("82,4")); };
             opened.acted = [&f] {
                 return f.world.requestsTo("/api/tools/log-weight").size() == 1;
             };
             opened.wrong = [&f] { return f.world.requestsTo("/api/tools/log-weight").size() > 1; };
             return opened;
         }},
        {"PlanAheadPickerSheet: Return plans the chosen day",
         [](Fixture& f) {
             auto* sheet = f.own(new PlanAheadPickerSheet(&f.world.clock));
             QObject::connect(sheet, &PlanAheadPickerSheet::dayConfirmed,
                              [&f](const QString&) { ++f.counter; });
             sheet->resize(420, 460);
             Opened opened;
             opened.window = sheet;
             opened.returnIn = [sheet] { return buttonNamed(sheet, QObject::tr("Plan")); };
             opened.acted = [&f] { return f.counter == 1; };
             return opened;
         }},
        {"EstimateConfirmedView: Return on a focused \"Done\" is done",
         [](Fixture& f) {
             auto* dialog = f.own(new QDialog);
             auto* layout = new QVBoxLayout(dialog);
             auto* view =
                 new EstimateConfirmedView({"Chicken curry", "2026-03-14",
                                            EstimateConfirmedView::Macros{462, 50.4, 33.6, 16.8}});
             layout->addWidget(view);
             QObject::connect(view, &EstimateConfirmedView::doneRequested, [&f] { ++f.counter; });
             dialog->resize(420, 640);
             Opened opened;
             opened.window = dialog;
             opened.returnIn = [view] { return buttonNamed(view, QObject::tr("Done")); };
             opened.acted = [&f] { return f.counter == 1; };
             return opened;
         }},
        {"Training type removal: Return on Cancel keeps the type; Remove is no default",
         [](Fixture& f) {
             f.world.backend.on(
                 "POST", "/api/tools/list-training-types",
                 FakeBackend::Response::json(200, R"({"types":[{"id":"a","name":"Row"}]})"));
             f.world.answer("/api/tools/remove-training-type", 200, {{"removed", true}});
             auto* model = new ManageTrainingTypesModel(&f.world.api, &f.world.clock, false, [] {});
             f.models.emplace_back(model);
             auto* view = f.own(new ManageTrainingTypesView(model));
             view->resize(400, 500);
             view->show();
             EXPECT_TRUE(waitUntil([model] { return !model->store().types().isEmpty(); }));
             view->confirmRemoval(model->store().types().value(0));
             QPointer<QMessageBox> box = view->removalDialog();
             EXPECT_NE(box, nullptr);
             for (QPushButton* button : box->findChildren<QPushButton*>())
                 EXPECT_FALSE(button->isDefault()) << button->text().toStdString();
             // A Return before any Tab removes nothing.
             QApplication::setActiveWindow(box);
             EXPECT_TRUE(QTest::qWaitForWindowActive(box));
             if (QWidget* focus = QApplication::focusWidget())
                 QTest::keyClick(focus, Qt::Key_Return);
             QTest::qWait(50);
             EXPECT_TRUE(f.world.requestsTo("/api/tools/remove-training-type").empty());
             EXPECT_TRUE(box && box->isVisible());
             Opened opened;
             opened.window = box;
             opened.returnIn = [box] { return buttonNamed(box, QObject::tr("Cancel")); };
             opened.acted = [box] { return box.isNull() || !box->isVisible(); };
             opened.wrong = [&f] {
                 return !f.world.requestsTo("/api/tools/remove-training-type").empty();
             };
             return opened;
         }},
        {"ManualAddSheet: Return in the search field runs the AI search and keeps the sheet",
         [](Fixture& f) {
             f.food = std::make_unique<FoodWorld>();
             f.food->backend.on("POST", "/api/tools/parse-food-search",
                                FakeBackend::Response::json(200, R"({"terms":[]})"));
             auto* presenter = f.own(new QWidget);
             presenter->resize(900, 700);
             presenter->show();
             QDialog* dialog =
                 ManualAddSheet::present(f.food->makeSheet().release(), &f.photos, presenter);
             QPointer<QDialog> guard = dialog;
             auto* sheet = dialog->findChild<ManualAddSheet*>();
             Opened opened;
             opened.window = dialog;
             opened.returnIn = [sheet] { return sheet->searchField(); };
             opened.prepare = [sheet] {
                 QTest::keyClicks(sheet->searchField(), QStringLiteral("oats"));
             };
             opened.acted = [&f] {
                 return f.food->requestsTo("/api/tools/parse-food-search").size() == 1;
             };
             opened.wrong = [guard] { return guard.isNull() || !guard->isVisible(); };
             return opened;
         }},
        {"PreferredFoodsEditor: Return in the field adds the food once",
         [](Fixture& f) {
             auto* store = new ProfileStore(&f.world.api);
             f.models.emplace_back(store);
             store->setProfile(UserProfile{std::nullopt, std::nullopt, {}});
             f.world.backend.on("PUT", "/api/user/profile", FakeBackend::Response::json(200, "{}"));
             auto* dialog = f.own(new QDialog);
             auto* layout = new QVBoxLayout(dialog);
             auto* editor = new PreferredFoodsEditor(
                 std::make_unique<PreferredFoodsModel>(store, &f.world.api));
             layout->addWidget(editor);
             dialog->resize(420, 300);
             Opened opened;
             opened.window = dialog;
             opened.returnIn = [editor] { return editor->field(); };
             opened.prepare = [editor] {
                 QTest::keyClicks(editor->field(), QStringLiteral("Kale"));
             };
             opened.acted = [editor] {
                 return editor->model().foods() == QStringList{QStringLiteral("Kale")};
             };
             opened.wrong = [dialog] { return !dialog->isVisible(); };
             return opened;
         }},
    };
    return cases;
}

class KeyboardWalkTest : public ::testing::TestWithParam<int> {
protected:
    KeyboardWalkTest() {
        qApp->installEventFilter(&rings);
        qApp->installEventFilter(&keyboard);
    }
    ~KeyboardWalkTest() override {
        qApp->removeEventFilter(&keyboard);
        qApp->removeEventFilter(&rings);
    }

    // The controls the keyboard should reach, in reading order.
    static QList<QWidget*> controls(QWidget* window) {
        QList<QWidget*> found;
        for (QWidget* widget : window->findChildren<QWidget*>()) {
            if (widget->window() != window || !widget->isVisible() || !widget->isEnabled() ||
                !(widget->focusPolicy() & Qt::TabFocus) || widget->focusProxy())
                continue;
            found << widget;
        }
        std::stable_sort(found.begin(), found.end(), readsBefore);
        return found;
    }

    void press(int key) {
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        QTest::keyClick(focus, Qt::Key(key));
    }

    FocusRingOverlay rings;
    KeyboardPolicy keyboard{&rings};
};

TEST_P(KeyboardWalkTest, TabFollowsReadingOrderWithTheRingAndReturnRunsThePrimaryAction) {
    const SheetCase& sheet = sheets().at(GetParam());
    SCOPED_TRACE(sheet.name);
    Fixture fixture;
    Opened opened = sheet.open(fixture);
    ASSERT_NE(opened.window, nullptr);
    QWidget* window = opened.window;
    window->show();
    QApplication::setActiveWindow(window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));

    const QList<QWidget*> expected = controls(window);
    ASSERT_FALSE(expected.isEmpty());
    EXPECT_EQ(KeyboardPolicy::tabStops(window), expected)
        << describe(KeyboardPolicy::tabStops(window)).toStdString();
    // From the first control, Tab visits each once, in reading order, and
    // comes back round.
    if (QWidget* focus = QApplication::focusWidget())
        focus->clearFocus();
    expected.first()->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([&] { return expected.first()->hasFocus(); }, 1000));
    QList<QWidget*> stops{QApplication::focusWidget()};
    for (int i = 0; i < expected.size(); ++i) {
        press(Qt::Key_Tab);
        QWidget* focus = QApplication::focusWidget();
        EXPECT_TRUE(rings.isDrawnAround(focus))
            << "no ring around " << describe(focus).toStdString();
        if (focus == expected.first())
            break;
        stops << focus;
    }
    EXPECT_EQ(QApplication::focusWidget(), expected.first())
        << "Tab did not come back to the first control";
    EXPECT_EQ(stops, expected) << "Tab went:\n  " << describe(stops).toStdString()
                               << "\nreading order:\n  " << describe(expected).toStdString();

    // Return where the case says: reached with Tab, so the ring shows it.
    QWidget* target = opened.returnIn();
    ASSERT_NE(target, nullptr);
    for (int i = 0; i <= expected.size() && !target->hasFocus(); ++i)
        press(Qt::Key_Tab);
    ASSERT_TRUE(target->hasFocus()) << describe(target).toStdString();
    ASSERT_TRUE(rings.isDrawnAround(target));
    opened.prepare();
    press(Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor(opened.acted, 2000));
    QTest::qWait(50);
    EXPECT_FALSE(opened.wrong());
}

INSTANTIATE_TEST_SUITE_P(EverySheet, KeyboardWalkTest, ::testing::Range(0, int(sheets().size())),
                         [](const ::testing::TestParamInfo<int>& info) {
                             QString name = QString::fromLatin1(sheets().at(info.param).name);
                             name = name.left(name.indexOf(QLatin1Char(':')));
                             return name.remove(QLatin1Char(' ')).toStdString();
                         });

// Space and Return act only on a control that shows the ring: focus from a
// click or from the program is shown first, and the key does nothing else.
TEST(KeyboardPolicyTest, AKeyOnAControlWithoutTheRingOnlyShowsTheRing) {
    FocusRingOverlay rings;
    KeyboardPolicy keyboard(&rings);
    qApp->installEventFilter(&rings);
    qApp->installEventFilter(&keyboard);
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* first = new QPushButton(QStringLiteral("First"));
    auto* second = new QPushButton(QStringLiteral("Second"));
    layout->addWidget(first);
    layout->addWidget(second);
    QSignalSpy clicked(second, &QPushButton::clicked);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    for (const Qt::Key key : {Qt::Key_Space, Qt::Key_Return}) {
        first->setFocus(Qt::MouseFocusReason);
        second->setFocus(Qt::MouseFocusReason);
        ASSERT_FALSE(rings.isDrawnAround(second));
        QTest::keyClick(second, key);
        EXPECT_EQ(clicked.count(), 0);
        EXPECT_TRUE(rings.isDrawnAround(second));
        QTest::keyClick(second, key);
        EXPECT_EQ(clicked.count(), 1);
        clicked.clear();
    }
    qApp->removeEventFilter(&keyboard);
    qApp->removeEventFilter(&rings);
}

// A screen whose controls were made out of order, some in a list scrolled
// away: Tab still goes top to bottom, and each stop scrolls into view with its
// ring drawn.
TEST(KeyboardPolicyTest, TabGoesInReadingOrderAndBringsEachStopIntoView) {
    FocusRingOverlay rings;
    KeyboardPolicy keyboard(&rings);
    qApp->installEventFilter(&rings);
    qApp->installEventFilter(&keyboard);
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    // The composer at the bottom is made first, the header button last.
    auto* composer = new QLineEdit;
    auto* scroll = new QScrollArea;
    auto* list = new QWidget;
    auto* rows = new QVBoxLayout(list);
    QList<QWidget*> cards;
    for (int i = 0; i < 6; ++i) {
        auto* card = new QPushButton(QStringLiteral("Card %1").arg(i));
        card->setFixedHeight(120);
        cards.prepend(card);
    }
    for (QWidget* card : cards)
        rows->addWidget(card);
    scroll->setWidget(list);
    scroll->setWidgetResizable(true);
    scroll->setFocusPolicy(Qt::NoFocus);
    auto* header = new QPushButton(QStringLiteral("Plan"));
    column->addWidget(header);
    column->addWidget(scroll, 1);
    column->addWidget(composer);
    window.resize(300, 400);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    const QList<QWidget*> expected = QList<QWidget*>{header} + cards + QList<QWidget*>{composer};
    composer->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(KeyboardPolicy::tabStops(&window), expected)
        << describe(KeyboardPolicy::tabStops(&window)).toStdString();
    for (QWidget* next : expected) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), next)
            << describe(QApplication::focusWidget()).toStdString() << " for "
            << describe(next).toStdString();
        EXPECT_TRUE(rings.isDrawnAround(next)) << describe(next).toStdString();
    }
    qApp->removeEventFilter(&keyboard);
    qApp->removeEventFilter(&rings);
}

} // namespace
