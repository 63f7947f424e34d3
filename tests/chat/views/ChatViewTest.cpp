/*
 * Tests the chat screen from its smallest parts up to whole turns. Paste handling, the field's
 * height, the swipe gesture, the image picker and the reading of local images are checked alone
 * first. The screen tests then build a view over the fixture's store and a faked server, act
 * through keys, clicks or the model, and read the result from the store, the model or the widgets.
 * Sending, decoding and motion finish later, so these tests wait for a condition before they look.
 * Settings shared by the whole process, such as reduced motion, are put back after use.
 */
#include "chat/views/ChatView.h"

#include "chat/ChatScreenWorld.h"
#include "chat/MessageImages.h"
#include "chat/views/ChatImagePicker.h"
#include "chat/views/ChatMessageList.h"
#include "chat/views/ChatMotion.h"
#include "chat/views/MessageBubble.h"
#include "chat/views/PasteableComposerField.h"
#include "chat/views/ReplyPill.h"
#include "chat/views/StreamErrorPill.h"
#include "chat/views/SwipeToReply.h"
#include "support/Gate.h"
#include "support/Snapshot.h"
#include "ui/Appearance.h"
#include "ui/CameraPicker.h"

#include <QBuffer>
#include <QDir>
#include <QFileDialog>
#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Makes the protected paste handler callable, so that a test can pass in MIME data directly and
// leave the system clipboard alone.
class Field : public PasteableComposerField {
public:
    using PasteableComposerField::insertFromMimeData;
};

TEST(PasteableComposerFieldTest, ImagesOfOnePasteArriveOnceInOrderWithoutTheBrokenOnes) {
    QTemporaryDir dir;
    auto write = [&](const QString& name, int width) {
        // The width serves as the image's identity: 11, 33 and later 22 can be read back from the
        // signal and show which image arrived where.
        QImage image(width, 4, QImage::Format_RGB32);
        image.fill(Qt::red);
        image.save(dir.filePath(name));
        return QUrl::fromLocalFile(dir.filePath(name));
    };
    const QUrl first = write(QStringLiteral("a.png"), 11);
    QFile broken(dir.filePath(QStringLiteral("b.png")));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    // The name ends in .png but the content does not decode, so the file can be rejected only by
    // trying to read it.
    broken.write("not an image");
    broken.close();
    const QUrl third = write(QStringLiteral("c.png"), 33);

    Field field;
    QList<QList<int>> calls;
    // One inner list is kept for each signal, so the result shows how the images were grouped as
    // well as their order.
    QObject::connect(&field, &PasteableComposerField::imagesPasted,
                     [&](const QList<QImage>& images) {
                         QList<int> widths;
                         for (const QImage& image : images)
                             widths.append(image.width());
                         calls.append(widths);
                     });
    QMimeData files;
    files.setUrls({first, QUrl::fromLocalFile(dir.filePath(QStringLiteral("b.png"))), third});
    field.insertFromMimeData(&files);
    // A second paste right after: its images come after the first's.
    QMimeData data;
    QImage pasted(22, 4, QImage::Format_RGB32);
    pasted.fill(Qt::blue);
    data.setImageData(pasted);
    field.insertFromMimeData(&data);
    EXPECT_TRUE(field.toPlainText().isEmpty()); // images never paste as text
    // Decoding may go on after insertFromMimeData() has returned, so the calls are compared once
    // the field reports that none is left. Three files with a broken second one give {11, 33}; the
    // pasted picture follows as its own {22}.
    ASSERT_TRUE(waitUntil([&] { return !field.decoding(); }));
    EXPECT_EQ(calls, (QList<QList<int>>{{11, 33}, {22}}));

    // Text goes in at once; a remote address is only text, never fetched.
    QMimeData text;
    text.setText(QStringLiteral("two eggs"));
    field.insertFromMimeData(&text);
    QMimeData remote;
    remote.setUrls({QUrl(QStringLiteral("https://example.invalid/x.png"))});
    // The leading space is part of the pasted text. It shows up below between eggs and the
    // address, so the text goes in unchanged.
    remote.setText(QStringLiteral(" https://example.invalid/x.png"));
    field.insertFromMimeData(&remote);
    EXPECT_EQ(field.toPlainText(), QStringLiteral("two eggs https://example.invalid/x.png"));
    // Still the two signals from before: neither the plain text nor the remote address produced an
    // image.
    EXPECT_EQ(calls.size(), 2);
}

TEST(PasteableComposerFieldTest, HeightFollowsTheTextUpToFiveLines) {
    const qreal line = 18.4;
    struct Case {
        qreal fit;
        qreal height;
        bool scrolls;
    };
    // Five lines of 18.4 make 92. A fit of six lines, 110.4, is held at 92 and scrolls. The half
    // point of slack means that 92.5 does not scroll yet while 92.6 does.
    const qreal max = std::ceil(line * 5);
    const QList<Case> cases = {
        {0, line, false},        // empty: one line
        {line * 5, max, false},  // five lines
        {line * 6, max, true},   // six: capped, scrolls
        {max + 0.5, max, false}, // half a point over: no scrolling yet
        {max + 0.6, max, true},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(PasteableComposerField::fittedHeight(c.fit, line), c.height) << c.fit;
        EXPECT_EQ(PasteableComposerField::scrolls(c.fit, line), c.scrolls) << c.fit;
    }
}

TEST(SwipeToReplyTest, OffsetResistsPastTheCeilingAndLockoutsFailTheGesture) {
    // A pull to the left does not move the bubble. To the right it follows the finger one to one
    // at 50, but further out it lags behind: 126 gives 106, which is 20 less.
    EXPECT_EQ(SwipeToReply::offset(-10), 0);
    EXPECT_EQ(SwipeToReply::offset(50), 50);
    EXPECT_EQ(SwipeToReply::offset(126), 106);

    struct Case {
        const char* name;
        QList<QPointF> moves;
        bool triggers;
    };
    // The points are positions measured from the press at the origin, not steps. The second row
    // reaches 60 but lets go at 40, so the place of release decides, not the furthest point. In
    // the last two rows the first move goes down or left, and the later 80 to the right cannot win
    // the gesture back.
    const QList<Case> cases = {
        {"right past the threshold", {{10, 0}, {60, 1}, {126, 2}}, true},
        {"right but back under it", {{10, 0}, {60, 0}, {40, 0}}, false},
        {"vertical first", {{1, 5}, {80, 5}}, false},
        {"leftward first", {{-6, 0}, {80, 0}}, false},
    };
    for (const Case& c : cases) {
        SwipeToReply swipe;
        swipe.press({0, 0});
        for (const QPointF& at : c.moves)
            swipe.move(at);
        // release() also ends the gesture, so its answer has to be kept: asking again gives false
        // even after a swipe that counted.
        EXPECT_EQ(swipe.release(), c.triggers) << c.name;
        EXPECT_FALSE(swipe.release()) << c.name; // once
    }
}

// "Add images" opens in the user's pictures (then where the last images came
// from), showing every image type the app reads in one filter, picked, so a
// PNG shows as readily as a JPEG; several files at once.
TEST(ChatImagePickerTest, AddImagesOpensInPicturesWithEveryImageTypeInOneFilter) {
    FileDialogImagePicker picker;
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    // The pictures folder may be missing on a machine, and then the home folder is expected
    // instead.
    EXPECT_EQ(picker.folder(), QDir(pictures).exists() ? pictures : QDir::homePath());
    EXPECT_NE(picker.folder(), QDir::currentPath());

    QWidget parent;
    parent.resize(400, 300);
    parent.show();
    // The caller holds the returned dialog. Deleting it here, before parent goes, is fine for a
    // child widget, as it removes itself from its parent.
    std::unique_ptr<QFileDialog> dialog(picker.makeDialog(&parent));
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Add images"));
    EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFiles);
    EXPECT_EQ(QDir(dialog->directory()).absolutePath(), QDir(picker.folder()).absolutePath());
    const QStringList filters = dialog->nameFilters();
    ASSERT_FALSE(filters.isEmpty());
    // The filter with the image types has to be the selected one, not merely present, or the
    // dialog would open with other files listed.
    EXPECT_EQ(dialog->selectedNameFilter(), filters.first());
    EXPECT_TRUE(filters.first().startsWith(QStringLiteral("Images (")));
    for (const char* pattern : {"*.jpg", "*.jpeg", "*.png", "*.gif", "*.bmp"})
        EXPECT_TRUE(filters.first().contains(QLatin1String(pattern))) << pattern;
    EXPECT_FALSE(filters.first().contains(QStringLiteral("*.txt")));

    // Chosen from a folder, the next dialog opens there.
    QTemporaryDir elsewhere;
    const QString png = QDir(elsewhere.path()).filePath(QStringLiteral("plate.png"));
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(png));
    // Deleted before the picker opens its own dialog, because findChild() below could otherwise
    // return this one.
    dialog.reset();
    QStringList picked;
    // The dialog's own widgets, which a test can answer.
    const bool native = !QCoreApplication::testAttribute(Qt::AA_DontUseNativeDialogs);
    // The attribute counts for the whole application. Its earlier value is kept, negated, in
    // native and is put back as soon as the dialog is open.
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs, true);
    // The call returns with the dialog still open; the chosen files come later through the
    // callback, which writes to picked.
    picker.pickImages(&parent, [&](const QStringList& files) { picked = files; });
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs, !native);
    auto* shown = parent.findChild<QFileDialog*>();
    ASSERT_NE(shown, nullptr);
    shown->setDirectory(elsewhere.path());
    shown->selectFile(png);
    // accept() is protected in QFileDialog but is a slot, so it can be called by name. Within one
    // thread the call is direct, and picked is filled when it returns.
    QMetaObject::invokeMethod(shown, "accept");
    EXPECT_EQ(picked, QStringList{png});
    EXPECT_EQ(QDir(picker.folder()).absolutePath(), QDir(elsewhere.path()).absolutePath());
    // A dialog made from scratch starts in the new folder too, so the picker itself remembers it,
    // not the dialog that was answered.
    dialog.reset(picker.makeDialog(&parent));
    EXPECT_EQ(QDir(dialog->directory()).absolutePath(), QDir(elsewhere.path()).absolutePath());
}

TEST(MessageImagesTest, FileImagesAreReadOnlyInsideTheImageFolder) {
    QTemporaryDir root;
    QDir(root.path()).mkpath(QStringLiteral("images"));
    QImage image(5, 5, QImage::Format_RGB32);
    image.fill(Qt::green);
    const QString inside = root.filePath(QStringLiteral("images/a.jpg"));
    const QString outside = root.filePath(QStringLiteral("secret.png"));
    // A readable image is written to both places, so a refusal of the second file comes from where
    // it lies and not from its content.
    image.save(inside);
    image.save(outside);
    const QString folder = root.filePath(QStringLiteral("images"));
    EXPECT_TRUE(MessageImages::localImage(QUrl::fromLocalFile(inside).toString(), folder));
    EXPECT_FALSE(MessageImages::localImage(QUrl::fromLocalFile(outside).toString(), folder));
    // This path begins with the folder's own text and leaves it through the two dots, so comparing
    // the beginnings of the strings would not be enough.
    EXPECT_FALSE(MessageImages::localImage(
        QStringLiteral("file://") + folder + QStringLiteral("/../secret.png"), folder));
    EXPECT_FALSE(
        MessageImages::localImage(QStringLiteral("https://example.invalid/a.png"), folder));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    // A data address carries the image bytes itself, so it is accepted although it names no place
    // in the folder.
    EXPECT_TRUE(MessageImages::localImage(
        QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64()), folder));
}

// Views built here share the fixture's store and its image folder, while each gets a model of its
// own. Messages and errors placed in the store are therefore seen by a view made later, but a
// draft belongs to one view.
class ChatViewTest : public ChatScreenWorld {
protected:
    std::unique_ptr<ChatView> makeView() {
        ChatScreenModel::Services services = screenServices();
        services.imageFolder = &images;
        return std::make_unique<ChatView>(
            std::make_unique<ChatScreenModel>(services, ChatScreenModel::Options{}));
    }
    // Fills today with three messages: a question, an answer made of reasoning, a finished tool
    // call and text, and a second question that quotes the answer.
    void conversation() {
        auto user = [](const QString& id, const QString& text) {
            return UIMessage{id, UIMessage::Role::user, {UIMessage::Part::text("t", text)}};
        };
        store->appendMessage(user(QStringLiteral("u1"), QStringLiteral("Two eggs and toast")),
                             today);
        store->appendMessage(
            UIMessage{QStringLiteral("a1"),
                      UIMessage::Role::assistant,
                      {UIMessage::Part::reasoning("r1", "Looking up eggs", false),
                       UIMessage::Part::tool("c1", "logMeal", UIMessage::ToolState::complete()),
                       UIMessage::Part::text("t1", "Logged two eggs and a slice of toast: "
                                                   "about 290 kcal and 16 g protein.")}},
            today);
        UIMessage reply = user(QStringLiteral("u2"), QStringLiteral("Make the toast wholemeal"));
        // The quote is put in front of the text part, so it is the first part of the message.
        reply.parts.prepend(UIMessage::Part::replyTo(
            ReplyToData{QStringLiteral("a1"), std::nullopt, QStringLiteral("assistant"),
                        QStringLiteral("Logged two eggs and a slice of toast"), std::nullopt}));
        store->appendMessage(reply, today);
    }
};

TEST_F(ChatViewTest, ATurnRunsFromTheComposerAndSwipingARowStagesAReply) {
    // The server's answer has to be set before the message is sent, since the request follows from
    // the click without another chance to step in.
    answer(sse({start(QStringLiteral("A1")), text("t1", "Logged.")}));
    auto view = makeView();
    view->resize(420, 640);
    view->show();
    QTest::keyClicks(view->field(), QStringLiteral("two eggs"));
    // Typing must reach the model as well as the field, because sending works from the draft.
    EXPECT_EQ(view->model().composer().draft(), QStringLiteral("two eggs"));
    ASSERT_TRUE(view->slotButton()->isVisible());
    QTest::mouseClick(view->slotButton(), Qt::LeftButton);
    // The field is emptied by the click itself; the end of the turn is awaited afterwards.
    EXPECT_TRUE(view->field()->toPlainText().isEmpty());
    ASSERT_TRUE(turnEnded());
    ASSERT_EQ(view->list()->dayModel()->rowCount(), 2);

    // Swipe the user's bubble to the right past the threshold.
    Haptics::clearRecorded();
    MessageBubble* row = nullptr;
    // The store can hold a message before its row has been built and shown, so the pointer is
    // fetched again on each try until the bubble is visible.
    ASSERT_TRUE(waitUntil([&] {
        row = view->list()->bubble(day(today).first().id);
        return row && row->userText() && row->userText()->isVisible();
    }));
    UserBubble* bubble = row->userText();
    // The press goes to the middle of the bubble as laid out at the current width, which need not
    // be the middle of the widget.
    const QPoint from = bubble->bubbleRect(bubble->width()).center();
    QTest::mousePress(bubble, Qt::LeftButton, {}, from);
    // The first move, 20 to the right, settles the direction; the second, at 70, is far enough for
    // a reply.
    QTest::mouseMove(bubble, from + QPoint(20, 0));
    QTest::mouseMove(bubble, from + QPoint(70, 0));
    EXPECT_TRUE(view->list()->isSwiping());
    QTest::mouseRelease(bubble, Qt::LeftButton, {}, from + QPoint(70, 0));
    ASSERT_TRUE(store->stagedReply());
    EXPECT_EQ(store->stagedReply()->messageId, day(today).first().id);
    EXPECT_EQ(store->stagedReply()->quote, QStringLiteral("two eggs"));
    EXPECT_TRUE(Haptics::recorded().contains(QStringLiteral("impact.medium")));

    // The answer's row keeps none of its text; its quote comes from the
    // message as the store holds it.
    MessageBubble* answer = view->list()->bubble(day(today).last().id);
    ASSERT_TRUE(answer && answer->finalTextRow());
    QWidget* text = answer->finalTextRow();
    const QPoint at = text->rect().center();
    QTest::mousePress(text, Qt::LeftButton, {}, at);
    QTest::mouseMove(text, at + QPoint(20, 0));
    QTest::mouseMove(text, at + QPoint(70, 0));
    QTest::mouseRelease(text, Qt::LeftButton, {}, at + QPoint(70, 0));
    // A reply is already staged from the first swipe, so this check alone would pass without a
    // second one. The new id and quote below show that it was replaced.
    ASSERT_TRUE(store->stagedReply());
    EXPECT_EQ(store->stagedReply()->messageId, day(today).last().id);
    EXPECT_EQ(store->stagedReply()->quote, QStringLiteral("Logged."));
}

TEST_F(ChatViewTest, ReturnSendsLikeSendAndShiftReturnStartsALine) {
    answer(sse({start(QStringLiteral("A1")), text("t1", "Logged.")}));
    auto view = makeView();
    view->resize(420, 640);
    view->show();
    // Nothing to send: Return does nothing, not even a line break.
    QTest::keyClicks(view->field(), QStringLiteral("   "));
    QTest::keyClick(view->field(), Qt::Key_Return);
    // Three spaces count as nothing to send, and they also stay in the field as typed.
    EXPECT_EQ(view->field()->toPlainText(), QStringLiteral("   "));
    EXPECT_TRUE(day(today).isEmpty());
    view->field()->clear();

    QTest::keyClicks(view->field(), QStringLiteral("two eggs"));
    QTest::keyClick(view->field(), Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClicks(view->field(), QStringLiteral("and toast"));
    EXPECT_EQ(view->model().composer().draft(), QStringLiteral("two eggs\nand toast"));
    // This is the Enter key of the number pad, a different key code from Return; both have to
    // send.
    QTest::keyClick(view->field(), Qt::Key_Enter);
    EXPECT_TRUE(view->field()->toPlainText().isEmpty());
    ASSERT_TRUE(turnEnded());
    ASSERT_FALSE(day(today).isEmpty());
    EXPECT_EQ(day(today).first().role, UIMessage::Role::user);
}

TEST_F(ChatViewTest, ShiftReturnGrowsTheBoxBeforeAnythingScrolls) {
    auto view = makeView();
    view->resize(420, 640);
    view->show();
    PasteableComposerField* field = view->field();
    // The height of the empty field is the base for the comparisons below.
    const int oneLine = field->height();
    QTest::keyClicks(field, QStringLiteral("first"));
    for (int line = 2; line <= 5; ++line) {
        QTest::keyClick(field, Qt::Key_Return, Qt::ShiftModifier);
        QTest::keyClicks(field, QStringLiteral("line %1").arg(line));
        // The new height may take effect through posted events, so these run before anything is
        // measured.
        QCoreApplication::processEvents();
        SCOPED_TRACE(line);
        EXPECT_GT(field->height(), oneLine);
        // The first line is still at the top of the grown box.
        EXPECT_EQ(field->verticalScrollBar()->value(), 0);
        // Asks which line is drawn near the top left corner. Block 0 confirms by the text itself
        // what the scroll bar's value says.
        EXPECT_EQ(field->cursorForPosition(QPoint(4, 4)).blockNumber(), 0);
    }
    // A sixth line goes past the maximum: now it scrolls.
    QTest::keyClick(field, Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClicks(field, QStringLiteral("line 6"));
    QCoreApplication::processEvents();
    EXPECT_GT(field->verticalScrollBar()->value(), 0);
}

TEST_F(ChatViewTest, EscapeStopsAStreamingAnswerAndOnlyThen) {
    // The answer starts and then holds until the test lets it go.
    auto gate = std::make_shared<Gate>();
    // Opens the gate on each way out of the test, a failed assertion included, so that the
    // server's handler is not left waiting. This pointer frees nothing: its deleter only opens the
    // gate, and the shared pointer declared before it is still alive then.
    const std::unique_ptr<Gate, void (*)(Gate*)> release(gate.get(),
                                                         [](Gate* held) { held->open(); });
    // The handler captures its own shared pointer, so the gate exists for as long as the handler
    // does, even beyond the end of this test.
    backend.on("POST", "/api/chat", [gate](const FakeBackend::Request&) {
        gate->wait();
        FakeBackend::Response response;
        response.headers = {{"Content-Type", "text/event-stream"}};
        response.body = sse({start(QStringLiteral("A1")), text("t1", "Logged.")}).toStdString();
        return response;
    });
    auto view = makeView();
    view->resize(420, 640);
    view->show();
    view->activateWindow();
    view->field()->setFocus();
    // Nothing streams: Escape leaves the chat alone.
    QTest::keyClick(view->field(), Qt::Key_Escape);
    EXPECT_EQ(chatPosts(), 0u);

    QTest::keyClicks(view->field(), QStringLiteral("two eggs"));
    QTest::keyClick(view->field(), Qt::Key_Return);
    // The turn starts in its own time. Pressing Escape before the slot shows stop would repeat the
    // case above, where nothing streams.
    ASSERT_TRUE(waitUntil(
        [&] { return view->model().composer().slot() == ChatComposerModel::Slot::stop; }));
    QTest::keyClick(view->field(), Qt::Key_Escape);
    // The gate is still closed here, so the turn can have ended only through Escape and not
    // because the answer arrived.
    EXPECT_TRUE(waitUntil([&] { return !store->inFlight(); }));
    EXPECT_NE(view->model().composer().slot(), ChatComposerModel::Slot::stop);
}

TEST_F(ChatViewTest, ComposerControlsCarryTheirNames) {
    auto view = makeView();
    view->resize(420, 640);
    view->show();
    QStringList shown;
    for (auto* button : view->findChildren<QToolButton*>()) {
        // Hidden buttons are skipped, so a control that exists but cannot be seen does not satisfy
        // the check.
        if (button->isVisibleTo(view.get()))
            shown.append(button->accessibleName());
    }
    for (const char* name :
         {"Attach image", "Start voice recording", "Plan my meals", "Add a food estimate (Beta)"})
        EXPECT_TRUE(shown.contains(QString::fromUtf8(name)))
            << name << " in " << shown.join(", ").toStdString();
}

// The camera sheet is the camera picker, one at a time; closing it without a
// photo ends the sheet and stages nothing.
TEST_F(ChatViewTest, TheCameraSheetIsTheCameraPicker) {
    auto view = makeView();
    view->resize(420, 640);
    view->show();
    view->model().composer().openCamera();
    // Gives the view a turn of the event loop in which to put up the picker after the model asked
    // for it.
    QCoreApplication::processEvents();
    const QList<CameraPicker*> pickers = view->findChildren<CameraPicker*>();
    ASSERT_EQ(pickers.size(), 1);
    EXPECT_TRUE(view->model().composer().cameraSheetVisible());
    // Rejecting the dialog stands for closing it without a photo. The model's flag falls within
    // the call, with no wait.
    pickers.first()->reject();
    EXPECT_FALSE(view->model().composer().cameraSheetVisible());
    // Deferred deletions are sent by hand, as they normally wait for control to return to an event
    // loop. Until then the closed picker could still be found as a child of the view.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(view->findChildren<CameraPicker*>().isEmpty());
}

// The composer's pills come and go with their motion but keep their state:
// an error pill is kept (not rebuilt) while its error stays, a leaving pill
// stays on screen until its exit ends, and a reply staged again during the
// exit keeps its pill. Without motion all of it happens at once.
TEST_F(ChatViewTest, ComposerPillsEnterAndLeaveWithoutLosingTheirState) {
    auto view = makeView();
    view->resize(420, 640);
    view->show();
    const ReplyToData reply{QStringLiteral("a1"), std::nullopt, QStringLiteral("assistant"),
                            QStringLiteral("Logged two eggs"), std::nullopt};

    EXPECT_FALSE(view->replyPill()->isVisible());
    store->setStagedReply(reply);
    EXPECT_TRUE(view->replyPill()->isVisible());
    // Being visible is not enough: with motion on, the pill has to be on its way in at this point.
    EXPECT_TRUE(ChatMotion::running(view->replyPill()));
    store->setStagedReply(std::nullopt);
    EXPECT_TRUE(view->replyPill()->isVisible()) << "leaves over its exit";
    store->setStagedReply(reply);
    // Coming back mid-exit, it enters again and settles at full size.
    ASSERT_TRUE(waitUntil([&] { return !ChatMotion::running(view->replyPill()); }));
    EXPECT_TRUE(view->replyPill()->isVisible());
    // An exit cut short could leave the pill partly folded, so its height must be at least that of
    // its close button. No graphics effect may stay behind on it either.
    EXPECT_GE(view->replyPill()->height(), ReplyPill::closeSide);
    EXPECT_FALSE(view->replyPill()->graphicsEffect());
    store->setStagedReply(std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return view->replyPill()->isHidden(); }));

    store->setStreamErrorByDate({{today, ChatStreamError::transport(QStringLiteral("offline"))}});
    // A QPointer becomes null when the widget is deleted, so the later checks can ask about a pill
    // that may be gone without touching freed memory.
    QPointer<StreamErrorPill> pill = view->streamPill();
    ASSERT_TRUE(pill);
    EXPECT_TRUE(ChatMotion::running(pill));
    store->setHydrationErrorByDate({{today, ChatStreamError::unauthorized()}});
    EXPECT_EQ(view->streamPill(), pill) << "another pill coming does not rebuild it";
    ASSERT_TRUE(view->hydrationPill());
    // The new map has an error for another day only, so today has none left. streamPill() gives up
    // the pill at once, while the widget itself is still on screen.
    store->setStreamErrorByDate({{QStringLiteral("2020-01-01"), ChatStreamError::canceled()}});
    EXPECT_FALSE(view->streamPill());
    EXPECT_TRUE(pill && pill->isVisible()) << "fades out first";
    // Either outcome ends the exit: the pill has been deleted, or it is still there but hidden.
    ASSERT_TRUE(waitUntil([&] { return !pill || pill->isHidden(); }));

    Appearance::current().setReduceMotion(true);
    store->setStagedReply(reply);
    EXPECT_FALSE(ChatMotion::running(view->replyPill()));
    store->setStagedReply(std::nullopt);
    EXPECT_TRUE(view->replyPill()->isHidden());
    // Taken before the error is cleared, because the view may stop returning the pill the moment
    // its error is gone.
    QPointer<StreamErrorPill> hydration = view->hydrationPill();
    store->setHydrationErrorByDate({});
    EXPECT_TRUE(!hydration || hydration->isHidden());
    // Motion has to be back on for the rest of this test, which clicks on a pill while it fades.
    Appearance::current().setReduceMotion(false);

    // Offline, loading the day and its turn fail alike: one pill, not two.
    store->setHydrationErrorByDate({{today, ChatStreamError::transport(QStringLiteral("a"))}});
    store->setStreamErrorByDate({{today, ChatStreamError::transport(QStringLiteral("b"))}});
    // The texts a and b differ, yet the errors count as alike, and the pill for loading the day is
    // the one kept. Earlier, a transport error next to an expired session gave two pills.
    ASSERT_TRUE(view->hydrationPill());
    EXPECT_FALSE(view->streamPill());
    // A pill whose error went away takes no click while it fades out.
    int retries = 0;
    QPointer<StreamErrorPill> leaving = view->hydrationPill();
    QObject::connect(leaving, &StreamErrorPill::retryRequested, [&] { ++retries; });
    store->setStreamErrorByDate({});
    store->setHydrationErrorByDate({});
    // The click below means something only while the leaving pill still exists, so a deletion at
    // this point stops the test.
    ASSERT_TRUE(leaving);
    QTest::mouseClick(leaving, Qt::LeftButton);
    EXPECT_EQ(retries, 0);
    ASSERT_TRUE(waitUntil([&] { return !leaving || leaving->isHidden(); }));
}

TEST_F(ChatViewTest, Snapshots) {
    // Widgets added to a shown screen appear on the next turn of the loop;
    // notices move in over 0.25 s.
    const auto settle = [](QWidget*) { QTest::qWait(300); };
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        {
            auto view = makeView();
            expectShows(Snapshot::render(view.get(), {420, 520}, scheme,
                                         QStringLiteral("ChatView-empty"), settle),
                        view.get(), {QStringLiteral("Attach image")},
                        QStringLiteral("ChatView-empty"));
        }
        conversation();
        {
            auto view = makeView();
            // Draft and picture go in through the model, so the composer is rendered filled
            // without typing or opening a picker.
            view->model().composer().setDraft(QStringLiteral("And a coffee with milk"));
            view->model().composer().addImages(ChatComposerModel::ImageList::picked, {image(60)});
            expectShows(Snapshot::render(view.get(), {420, 640}, scheme,
                                         QStringLiteral("ChatView-conversation"), settle),
                        view.get(),
                        {QStringLiteral("Two eggs and toast"),
                         QStringLiteral("Make the toast wholemeal"),
                         QStringLiteral("And a coffee with milk")},
                        QStringLiteral("ChatView-conversation"));
        }
        {
            auto view = makeView();
            // With a turn marked as running, send() puts the text in the queue instead of starting
            // a turn, which makes the queued row appear.
            store->setInFlight(true);
            store->send(QStringLiteral("queued: a banana"), {});
            view->model().notices().showVoiceError();
            view->model().dictation().sendAsBarcode(QStringLiteral("12345678"));
            store->setStagedReply(ReplyToData{QStringLiteral("a1"), std::nullopt,
                                              QStringLiteral("assistant"),
                                              QStringLiteral("Logged two eggs"), std::nullopt});
            EXPECT_TRUE(view->notices()->isVisibleTo(view.get()));
            expectShows(Snapshot::render(view.get(), {420, 640}, scheme,
                                         QStringLiteral("ChatView-notices-queue-reply"), settle),
                        view.get(),
                        {QStringLiteral("queued: a banana"), QStringLiteral("Logged two eggs")},
                        QStringLiteral("ChatView-notices-queue-reply"));
            // Removing a row shortens the queue, so the first one is looked up afresh each time.
            // The queue is emptied before the flag falls, so that no row is left waiting when the
            // turn counts as over.
            while (!store->pendingQueue().isEmpty())
                store->removeQueuedRow(store->pendingQueue().first().id);
            store->setInFlight(false);
            store->setStagedReply(std::nullopt);
        }
        store->selectDate(QStringLiteral("2020-01-01"));
        store->selectDate(today);
    }
}

} // namespace

namespace {

// Stands in for a file dialog that stays open: it counts how often it was opened and keeps the
// callback until the test answers.
class HeldPicker : public ChatImagePicker {
public:
    void pickImages(QWidget*, std::function<void(const QStringList&)> done) override {
        ++opened;
        pending = std::move(done);
    }
    int opened = 0;
    std::function<void(const QStringList&)> pending;
};

TEST_F(ChatViewTest, OneImporterOpensAtATimeHoweverOftenTheScreenRefreshes) {
    HeldPicker picker;
    ChatScreenModel::Services services = screenServices();
    services.imageFolder = &images;
    // The view is given the picker's address; as picker is declared first, it outlives the view.
    ChatView view(std::make_unique<ChatScreenModel>(services, ChatScreenModel::Options{}), &picker);
    view.show();
    view.model().composer().openFileImporter();
    for (const QString& text : {u"a"_qs, u"ab"_qs, u"abc"_qs}) {
        view.model().composer().setDraft(text); // each change refreshes the screen
        QTest::qWait(5);
    }
    EXPECT_EQ(picker.opened, 1);
    ASSERT_TRUE(picker.pending);
    // The callback is moved out and pending emptied before the call, so an opening from inside it
    // could store a new callback without losing it. The empty list means that nothing was chosen.
    std::exchange(picker.pending, {})(QStringList());
    EXPECT_FALSE(view.model().composer().showFileImporter());
    QTest::qWait(5);
    // Refreshing after the close must not open the picker again; the next opening needs a new
    // request, which brings the count to two.
    EXPECT_EQ(picker.opened, 1);
    view.model().composer().openFileImporter();
    QTest::qWait(5);
    EXPECT_EQ(picker.opened, 2);
}

TEST_F(ChatViewTest, ButtonsInsideNoticesAndThumbnailsSurviveTheirOwnClick) {
    auto view = makeView();
    view->resize(420, 640);
    view->show();
    // As long as a turn counts as running, the barcode is queued and not sent, which leaves Undo a
    // row to take back.
    store->setInFlight(true);
    view->model().dictation().sendAsBarcode(QStringLiteral("12345678"));
    ASSERT_EQ(store->pendingQueue().size(), 1);
    QPushButton* undo = nullptr;
    for (auto* button : view->notices()->findChildren<QPushButton*>())
        if (button->isVisible() && button->accessibleName() == QStringLiteral("Undo"))
            undo = button;
    ASSERT_NE(undo, nullptr);
    // The click removes the notice that holds the button, so the button must not be destroyed
    // before its own click has been handled.
    QTest::mouseClick(undo, Qt::LeftButton);
    EXPECT_TRUE(store->pendingQueue().isEmpty());
    EXPECT_FALSE(view->model().notices().sentAsBarcodeVisible());
    store->setInFlight(false);

    view->model().composer().addImages(ChatComposerModel::ImageList::picked,
                                       {image(30), image(40)});
    QToolButton* remove = nullptr;
    // Both thumbnails have a button of this name. The inner choice keeps the first one found, so
    // exactly one picture is removed and one of two remains.
    for (auto* button : view->findChildren<QToolButton*>())
        if (button->isVisible() && button->accessibleName() == QStringLiteral("Remove attachment"))
            remove = remove ? remove : button;
    ASSERT_NE(remove, nullptr);
    QTest::mouseClick(remove, Qt::LeftButton);
    EXPECT_EQ(view->model().composer().images(ChatComposerModel::ImageList::picked).size(), 1);
    // Runs the event loop once more, so that work put off by the click happens while the view
    // still exists.
    QTest::qWait(5);
}

} // namespace
