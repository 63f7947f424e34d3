/*
 * Calls the endpoint factories directly, without sending anything, and checks the requests they
 * return. Most of the work is a table: cases() pairs a factory call with the method, path, query,
 * body and flags it should give, and one test walks the rows. Bodies are compared there as parsed
 * JSON, so the separate tests below cover what that hides or what needs more than one call: exact
 * bytes, a sheet mapping that goes in and comes out again, ids that could change the route, and
 * the changing ids of chat actions.
 */
#include "chat/ChatHistoryEndpoints.h"
#include "day/DayEndpoints.h"
#include "day/DayStateEndpoints.h"
#include "day/MealEntryEndpoints.h"
#include "day/TargetSuggestionEndpoints.h"
#include "day/TrainingEndpoints.h"
#include "day/WeightHistoryEndpoints.h"
#include "food/EstimateEndpoints.h"
#include "net/AccountEndpoints.h"
#include "net/AuthEndpoints.h"
#include "net/CardActionEndpoints.h"
#include "net/CheckupEndpoints.h"
#include "net/FoodLookupEndpoints.h"
#include "net/LoggingEndpoints.h"
#include "net/MemoryEndpoints.h"
#include "net/ScaleEndpoints.h"
#include "net/SheetEndpoints.h"
#include "net/SlotEndpoints.h"
#include "net/VoiceEndpoints.h"
#include "net/WeightEndpoints.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Folds the two booleans requiresAuth and refreshesHistory into the three combinations the table
// uses. A request that refreshes history without a token cannot be expressed. The flag belongs to
// the factory and not to the path: logWeight() and logWeightFromScale() both post to
// /api/tools/log-weight, but only the first is expected to refresh history.
enum class Flags {
    auth,        // bearer token only
    authHistory, // bearer token, refreshes history
    none,        // before sign-in
};

// One row of the table. The rows in cases() fill it by position, so moving a field or inserting
// one in the middle means changing all of them. The text fields are plain pointers to literals,
// which live as long as the program, so a row can be copied freely.
struct Case {
    const char* name;
    EndpointRequest endpoint;
    HTTPMethod method;
    // The path exactly as the factory gives it, with ids already percent-encoded: the thread id
    // "th 1/2" is expected as th%201%2F2.
    const char* path;
    // An empty list means that the request has no query. Pairs are compared in order and with
    // their raw values. For eatenHistory() the text " \tmac & cheese=1+#2\n\t " loses the leading
    // space and tab and the trailing tab and space, but trimming stops at the line break, which
    // stays; &, =, + and # stay as they are too.
    QList<URLQueryItem> query;
    // nullptr and "{}" are different expectations: deleteAccount() has no body, while
    // listMemories() sends an empty object. nullptr also stands for values that could not be
    // encoded, where the rest of the request is still checked.
    const char* body; // expected JSON; nullptr: no body at all
    Flags flags;
};

// Turns JSON text into a value so that bodies can be compared without regard to key order or white
// space. The order of array elements still counts, which is how the rows for edits and ids notice
// a reordered or merged list, such as the two edits 80 and 90 for the same entry e2. Both sides of
// a comparison go through here.
QJsonValue parsed(const QByteArray& json) {
    return JsonReader::parse(json).value();
}

// Builds the chat reference that several rows nest in their bodies or send on its own. isPublic
// only shows up for setVisibility: the "record discard" row passes true with the type discarded,
// and its expected action has no value key.
CardActionChatRef chatRef(CardActionType type, std::optional<bool> isPublic = std::nullopt) {
    CardActionChatRef::Action action = CardActionChatRef::Action::make(type, isPublic);
    // make() gives a new id on each call, which no fixed JSON could match, so it is replaced by a
    // known one.
    action.id = QStringLiteral("A-1");
    // Thread, message and tool call come first, then the action. The "source":"ios" in the
    // expected bodies is not passed here, so it has to be added by the type or its encoding.
    return {QStringLiteral("t1"), QStringLiteral("m1"), QStringLiteral("call-1"), action};
}

// A small but complete mapping: every tagged case it can, a training split and
// one checkup field.
const char* const mappingJson = R"({
  "version": 2, "sheetId": "sheet-1", "tabName": "Log", "regionRange": "A1:Z400",
  "dateColumn": "A", "headerRow": 3,
  "loggedDataColumns": {"kcal": "D", "training": {"steps": "K", "sleepH": "L"}},
  "targetLocation": {"type": "fixedTable", "tableRange": "AA1:AD4", "labelColumn": "AA",
                     "macroColumns": {"proteinG": "AB"}},
  "effectiveRule": {"type": "rowDate", "offsetDays": -1},
  "targetCategories": [{"sheetLabel": "Rest", "targetTypeName": "rest", "confidence": 0.8}],
  "readOnlyCells": ["B2"],
  "locale": {"decimalSeparator": ",", "dateFormat": "dd.MM.yyyy"},
  "confidence": {"dateColumn": 1, "locationStrategy": 0.5, "effectiveRule": 0.5,
                 "targetCategories": 0.7, "loggedDataColumns": 0.9, "locale": 1},
  "analyzedAt": "2026-03-05T10:00:00Z",
  "checkupFields": [{"key": "mood", "label": "Mood", "column": "P", "type": "yes-no",
                     "required": false, "confidence": 0.6, "trainingTypeIds": []}]
})";

// Decodes mappingJson into the struct, so the test for confirmSheetMapping() covers reading as
// well as writing. A key that SheetMapping does not read is lost here and then missing from the
// body.
SheetMapping mappingFixture() {
    return JsonReader::parse(mappingJson).read<SheetMapping>();
}

// Wraps the text of mappingJson itself as {"mapping":{"version":2,...}}. It does not encode
// mappingFixture() again, because a field lost in decoding would then be missing on both sides and
// go unnoticed.
QString mappingBody() {
    return QStringLiteral(R"({"mapping":%1})").arg(QString::fromUtf8(mappingJson));
}

// Builds the whole table afresh on each call. The larger structs are prepared first and named, and
// the rows further down use them. Many of their values are there to separate a member that is left
// out from one that is sent as false, 0 or null, so changing one usually means changing the
// expected JSON of its row.
std::vector<Case> cases() {
    // JSON has no way to write NaN or infinity. A body holding one is expected to be absent
    // altogether, not sent with a null or a zero in its place.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    using M = HTTPMethod;

    // Seven members are set and the expected body has exactly these seven keys, so anything else
    // the struct holds has to be left out rather than sent as null.
    ConfirmFoodAddBody food;
    food.name = QStringLiteral("Skyr");
    food.proteinG = 11;
    food.carbsG = 4;
    food.fatG = 0.2;
    food.calories = 63;
    food.servingLabel = QStringLiteral("cup");
    // false is a choice and must be written as "isPublic":false, unlike a member that was not set.
    food.isPublic = false;

    // The empty third member must leave no key at all behind. The body then has planDate, meals
    // and chatRef, and the amount keeps its fraction as 150.5.
    CommitMealPlanBody plan{QStringLiteral("2026-03-05"),
                            {{QStringLiteral("f1"), QStringLiteral("lunch"), 150.5}},
                            std::nullopt,
                            chatRef(CardActionType::commitPlan)};

    // Of the six members the two empty ones leave no key, so four are sent. The fifth, true, goes
    // out as memoryAccepted.
    ConfirmMemoryBody memory{QStringLiteral("diet"),
                             QStringLiteral("vegetarian"),
                             QStringLiteral("chat"),
                             std::nullopt,
                             true,
                             std::nullopt};

    // The values per 100 g are not set here but are still expected in the body as 0, while members
    // left empty, such as mealType, get no key. pictureTaken is written even though it is false.
    EstimateRequestBody estimate;
    estimate.name = QStringLiteral("Stew");
    estimate.fullQuantityG = 420;
    estimate.pictureTaken = false;
    // The ingredient's id differs on each run, which does no harm because it is not sent: the
    // expected element is {"name":"beef","amountG":120}, without the id and without the empty last
    // member.
    estimate.ingredients = QList<EstimateIngredient>{
        {QUuid::createUuid(), QStringLiteral("beef"), 120.0, std::nullopt}};
    estimate.date = QStringLiteral("2026-03-05");
    // Copied only once the shared members are filled in, so both requests have the same name,
    // quantity and date; later changes to estimate would not reach the copy.
    EstimateRequestBody confirmEstimate = estimate;
    confirmEstimate.ingredients.reset();
    confirmEstimate.estimateAccepted = true;
    confirmEstimate.mealType = QStringLiteral("dinner");
    // Differs from estimate in one number only. As estimate itself encodes, a missing body can
    // only come from the NaN. Method, path and auth flag are expected to stay as in the working
    // row.
    EstimateRequestBody brokenEstimate = estimate;
    brokenEstimate.kcalPer100g = nan;

    // Fills the optional members too, in contrast to the quick log row, where only the weight is
    // set and the body is {"weightKg":72.5}. The single impedance value becomes a nested
    // bodyComposition object. The "entry-1" given to the factory beside this struct has no key in
    // the expected body.
    LogWeightBody scaleWeight{80.25, QStringLiteral("2026-03-05T06:10:00Z"),
                              QStringLiteral("ble_scale"), QStringLiteral("scale-9"),
                              LogWeightBodyComposition{512.5}};

    // Carries the suggested targets and, last, the current ones. Only the suggested ones may be
    // sent: none of 140, 200, 65 and 1950 appears in the expected body, so a mix-up of the two
    // sets would show. The date goes out as setOnDate.
    DayState::PendingTargetSuggestion suggestion{
        150,
        220,
        70,
        2110,
        QStringLiteral("2026-03-05"),
        QStringLiteral("k-1"),
        DayState::PendingTargetSuggestion::CurrentTargets{140, 200, 65, 1950}};

    // The third member decides whether the sheet mapping is sent. Here it is true with both sheet
    // values empty, so sheetColumn and sheetValueKind go out as explicit nulls, which clears the
    // mapping; leaving the keys out would mean no change. The final false lets the category
    // through as "Cardio".
    UpdateTrainingTypeBody mappedEdit{
        QStringLiteral("tt1"), QStringLiteral("Run"),    true, std::nullopt,
        std::nullopt,          QStringLiteral("Cardio"), false};
    // The reverse of mappedEdit: with false as the third member, "F" and "minutes" are dropped
    // although they are set. The final true sends clearCategory and suppresses "Cardio", so this
    // body has no category key.
    UpdateTrainingTypeBody unmappedEdit{
        QStringLiteral("tt1"),     QStringLiteral("Run"),    false, QStringLiteral("F"),
        QStringLiteral("minutes"), QStringLiteral("Cardio"), true};

    // Rows follow the field order of Case, and several differ from a neighbour in one detail.
    // nativeVerifyMagicLink() with {} sends no guestSessionId, but with QString() it sends "", so
    // an absent and an empty id are distinct there; analyzeSheet(QString()) on the other hand
    // sends "{}". Trimming differs as well: updateUser() turns "  Ana \n" into "Ana", whereas
    // voiceCleanup() leaves " um hello \n" alone. For updateDaySlot(), a meal type given with a
    // checkup slot is dropped.
    return {
        // Sign-in: dictionaries, no bearer token.
        {"send magic link",
         Endpoints::nativeSendMagicLink(QStringLiteral("a@b.co")),
         M::POST,
         "/api/auth/native-send-magic-link",
         {},
         R"({"email":"a@b.co"})",
         Flags::none},
        {"verify link, no guest",
         Endpoints::nativeVerifyMagicLink(QStringLiteral("tok"), {}),
         M::POST,
         "/api/auth/native-verify-magic-link",
         {},
         R"({"token":"tok"})",
         Flags::none},
        {"verify link, empty guest id kept",
         Endpoints::nativeVerifyMagicLink(QStringLiteral("tok"), QString()),
         M::POST,
         "/api/auth/native-verify-magic-link",
         {},
         R"({"token":"tok","guestSessionId":""})",
         Flags::none},
        {"verify code",
         Endpoints::nativeVerifyCode(QStringLiteral("a@b.co"), QStringLiteral("123456"),
                                     QStringLiteral("g-1")),
         M::POST,
         "/api/auth/native-verify-code",
         {},
         R"({"email":"a@b.co","code":"123456","guestSessionId":"g-1"})",
         Flags::none},
        {"password",
         Endpoints::signInWithEmail(QStringLiteral("a@b.co"), QStringLiteral("pw")),
         M::POST,
         "/api/auth/sign-in/email",
         {},
         R"({"email":"a@b.co","password":"pw"})",
         Flags::none},
        {"guest session",
         Endpoints::guestSession(QStringLiteral("DEV-1"), QStringLiteral("en_GB")),
         M::POST,
         "/api/auth/guest-session",
         {},
         R"({"deviceId":"DEV-1","locale":"en_GB"})",
         Flags::none},

        // Account and profile.
        {"update user trims",
         Endpoints::updateUser(QStringLiteral("  Ana \n")),
         M::POST,
         "/api/auth/update-user",
         {},
         R"({"name":"Ana"})",
         Flags::auth},
        {"delete account",
         Endpoints::deleteAccount(),
         M::DELETE,
         "/api/account",
         {},
         nullptr,
         Flags::auth},
        {"decline language prompt",
         Endpoints::declineLanguagePrompt(),
         M::POST,
         "/api/account/decline-language-prompt",
         {},
         nullptr,
         Flags::auth},
        {"preferred language",
         Endpoints::setPreferredLanguage(QStringLiteral("ro")),
         M::POST,
         "/api/tools/set-preferred-language",
         {},
         R"({"language":"ro"})",
         Flags::auth},
        {"profile",
         Endpoints::userProfile(),
         M::GET,
         "/api/user/profile",
         {},
         nullptr,
         Flags::auth},
        {"profile birthdate only",
         Endpoints::updateUserProfile({std::nullopt, QStringLiteral("1990-01-31"), std::nullopt}),
         M::PUT,
         "/api/user/profile",
         {},
         R"({"birthdate":"1990-01-31"})",
         Flags::auth},
        {"profile foods",
         Endpoints::updateUserProfile({std::nullopt, std::nullopt, QStringList{}}),
         M::PUT,
         "/api/user/profile",
         {},
         R"({"preferredFoods":[]})",
         Flags::auth},
        {"set user profile",
         Endpoints::setUserProfile(QStringLiteral("prefer_not_to_say")),
         M::POST,
         "/api/tools/set-user-profile",
         {},
         R"({"gender":"prefer_not_to_say"})",
         Flags::auth},

        // Card actions.
        {"record visibility",
         Endpoints::recordToolAction(chatRef(CardActionType::setVisibility, true)),
         M::POST,
         "/api/chat/record-tool-action",
         {},
         R"({"threadId":"t1","messageId":"m1","toolCallId":"call-1","source":"ios",
             "action":{"id":"A-1","type":"setVisibility","value":{"isPublic":true}}})",
         Flags::auth},
        {"record discard",
         Endpoints::recordToolAction(chatRef(CardActionType::discarded, true)),
         M::POST,
         "/api/chat/record-tool-action",
         {},
         R"({"threadId":"t1","messageId":"m1","toolCallId":"call-1","source":"ios",
             "action":{"id":"A-1","type":"discarded"}})",
         Flags::auth},
        {"confirm food add",
         Endpoints::confirmFoodAdd(food),
         M::POST,
         "/api/tools/confirm-food-add",
         {},
         R"({"name":"Skyr","proteinG":11,"carbsG":4,"fatG":0.2,"calories":63,
             "servingLabel":"cup","isPublic":false})",
         Flags::auth},
        {"update food",
         Endpoints::updateFood(QStringLiteral("f9"), false),
         M::POST,
         "/api/tools/update-food",
         {},
         R"({"id":"f9","changes":{"isPublic":false}})",
         Flags::auth},
        {"commit meal plan",
         Endpoints::commitMealPlan(plan),
         M::POST,
         "/api/tools/commit-meal-plan",
         {},
         R"({"planDate":"2026-03-05","meals":[{"foodId":"f1","mealType":"lunch","amountG":150.5}],
             "chatRef":{"threadId":"t1","messageId":"m1","toolCallId":"call-1","source":"ios",
                        "action":{"id":"A-1","type":"commitPlan"}}})",
         Flags::authHistory},
        {"confirm memory",
         Endpoints::confirmMemory(memory),
         M::POST,
         "/api/tools/confirm-memory",
         {},
         R"({"kind":"diet","value":"vegetarian","source":"chat","memoryAccepted":true})",
         Flags::auth},

        // Checkup configuration.
        {"field config",
         Endpoints::checkupFieldConfig({{QStringLiteral("energy"), QStringLiteral("evening"), 0},
                                        {QStringLiteral("weight"), QStringLiteral("morning"), 1}}),
         M::POST,
         "/api/checkup/field-config",
         {},
         R"({"fields":[{"fieldKey":"energy","slot":"evening","sortOrder":0},
                       {"fieldKey":"weight","slot":"morning","sortOrder":1}]})",
         Flags::auth},
        {"training link without category",
         Endpoints::checkupFieldTrainingLink({QStringLiteral("gym"), {}, std::nullopt}),
         M::POST,
         "/api/checkup/field-training-link",
         {},
         R"({"fieldKey":"gym","trainingTypeIds":[]})",
         Flags::auth},

        // Memories and targets.
        {"list memories",
         Endpoints::listMemories(),
         M::POST,
         "/api/tools/list-memories",
         {},
         "{}",
         Flags::auth},
        {"forget memory",
         Endpoints::forgetMemory(QStringLiteral("mem-1")),
         M::POST,
         "/api/tools/forget-memory",
         {},
         R"({"id":"mem-1"})",
         Flags::auth},
        {"macro targets, no day type",
         Endpoints::setMacroTargets({120.5, 200, 60, QStringLiteral("2026-03-05"), std::nullopt}),
         M::POST,
         "/api/tools/set-macro-targets",
         {},
         R"({"proteinG":120.5,"carbsG":200,"fatG":60,"effectiveDate":"2026-03-05"})",
         Flags::auth},

        // Day type and structure.
        {"set day type",
         Endpoints::setDayType(QStringLiteral("rest"), QStringLiteral("2026-03-05")),
         M::POST,
         "/api/tools/set-day-type",
         {},
         R"({"targetTypeId":"rest","date":"2026-03-05"})",
         Flags::auth},
        {"get day structure",
         Endpoints::getDayStructure(),
         M::POST,
         "/api/tools/get-day-structure",
         {},
         "{}",
         Flags::auth},
        {"add meal slot",
         Endpoints::updateDaySlot(
             UpdateDaySlotBody::add(QStringLiteral("meal"), QStringLiteral("Lunch"),
                                    QStringLiteral("12:30"), QStringLiteral("lunch"))),
         M::POST,
         "/api/tools/update-day-slot",
         {},
         R"({"action":"add","slotType":"meal","name":"Lunch","usualTime":"12:30","mealType":"lunch"})",
         Flags::auth},
        {"add checkup slot drops meal type",
         Endpoints::updateDaySlot(UpdateDaySlotBody::add(QStringLiteral("checkup"),
                                                         QStringLiteral("Lunch"), std::nullopt,
                                                         QStringLiteral("lunch"))),
         M::POST,
         "/api/tools/update-day-slot",
         {},
         R"({"action":"add","slotType":"checkup","name":"Lunch"})",
         Flags::auth},
        {"change time every day",
         Endpoints::updateDaySlot(
             UpdateDaySlotBody::changeTime(QStringLiteral("s1"), QStringLiteral("07:15"))),
         M::POST,
         "/api/tools/update-day-slot",
         {},
         R"({"action":"changeTime","slotId":"s1","usualTime":"07:15"})",
         Flags::auth},
        {"change time one weekday",
         Endpoints::updateDaySlot(UpdateDaySlotBody::changeTime(
             QStringLiteral("s1"), QStringLiteral("09:00"), QStringLiteral("SAT"))),
         M::POST,
         "/api/tools/update-day-slot",
         {},
         R"({"action":"changeTime","slotId":"s1","usualTime":"09:00","weekday":"SAT"})",
         Flags::auth},
        {"rename",
         Endpoints::updateDaySlot(
             UpdateDaySlotBody::rename(QStringLiteral("s1"), QStringLiteral("Brunch"))),
         M::POST,
         "/api/tools/update-day-slot",
         {},
         R"({"action":"rename","slotId":"s1","name":"Brunch"})",
         Flags::auth},
        {"reorder",
         Endpoints::updateDaySlot(UpdateDaySlotBody::reorder(QStringLiteral("s1"), 2)),
         M::POST,
         "/api/tools/update-day-slot",
         {},
         R"({"action":"reorder","slotId":"s1","sortOrder":2})",
         Flags::auth},
        {"training binding",
         Endpoints::updateDaySlot(UpdateDaySlotBody::changeTrainingBinding(
             QStringLiteral("s2"), std::nullopt, QStringLiteral("tt1"))),
         M::POST,
         "/api/tools/update-day-slot",
         {},
         R"({"action":"changeTrainingBinding","slotId":"s2","trainingTypeId":"tt1"})",
         Flags::auth},
        {"remove slot",
         Endpoints::removeDaySlot(QStringLiteral("s1")),
         M::POST,
         "/api/tools/remove-day-slot",
         {},
         R"({"slotId":"s1"})",
         Flags::auth},
        {"repeat day",
         Endpoints::repeatDay(QStringLiteral("2026-03-04"), QStringLiteral("2026-03-05")),
         M::POST,
         "/api/tools/repeat-day",
         {},
         R"({"sourceDate":"2026-03-04","targetDate":"2026-03-05"})",
         Flags::auth},

        {"day state of a day",
         Endpoints::dayState(QStringLiteral("2026-03-05")),
         M::GET,
         "/api/chat/day-state",
         {{QStringLiteral("date"), QStringLiteral("2026-03-05")}},
         nullptr,
         Flags::auth},
        {"day state of today",
         Endpoints::dayState(),
         M::GET,
         "/api/chat/day-state",
         {},
         nullptr,
         Flags::auth},

        // Chat history.
        {"thread messages",
         Endpoints::threadMessages(QStringLiteral("th 1/2")),
         M::GET,
         "/api/chat/threads/th%201%2F2/messages",
         {},
         nullptr,
         Flags::auth},

        // Skips and verification.
        {"skip",
         Endpoints::skipSlot(QStringLiteral("s1"), QStringLiteral("2026-03-05")),
         M::POST,
         "/api/tools/skip-slot",
         {},
         R"({"slotId":"s1","date":"2026-03-05"})",
         Flags::auth},
        {"unskip",
         Endpoints::unskipSlot(QStringLiteral("s1"), QStringLiteral("2026-03-05")),
         M::POST,
         "/api/tools/unskip-slot",
         {},
         R"({"slotId":"s1","date":"2026-03-05"})",
         Flags::auth},
        {"verify, no ids, no ref",
         Endpoints::verifyMealEntries({}),
         M::POST,
         "/api/tools/verify-meal-entries",
         {},
         R"({"ids":[]})",
         Flags::authHistory},
        {"verify with ref",
         Endpoints::verifyMealEntries({QStringLiteral("e1")}, chatRef(CardActionType::markEaten)),
         M::POST,
         "/api/tools/verify-meal-entries",
         {},
         R"({"ids":["e1"],"chatRef":{"threadId":"t1","messageId":"m1","toolCallId":"call-1",
             "source":"ios","action":{"id":"A-1","type":"markEaten"}}})",
         Flags::authHistory},
        {"unverify keeps order",
         Endpoints::setMealEntriesVerified(
             {QStringLiteral("c"), QStringLiteral("a"), QStringLiteral("b")}, false),
         M::POST,
         "/api/tools/update-meal-entries",
         {},
         R"({"edits":[{"id":"c","changes":{"verified":false}},{"id":"a","changes":{"verified":false}},
                      {"id":"b","changes":{"verified":false}}]})",
         Flags::authHistory},
        {"unverify nothing",
         Endpoints::setMealEntriesVerified({}, false),
         M::POST,
         "/api/tools/update-meal-entries",
         {},
         R"({"edits":[]})",
         Flags::authHistory},

        // Spreadsheet.
        {"google prepare",
         Endpoints::googlePrepare(QStringLiteral("st-1")),
         M::POST,
         "/api/google/prepare",
         {{QStringLiteral("state"), QStringLiteral("st-1")}},
         nullptr,
         Flags::auth},
        {"google token",
         Endpoints::googleToken(),
         M::POST,
         "/api/google/token",
         {},
         nullptr,
         Flags::auth},
        {"confirm file",
         Endpoints::googleConfirmFile(QStringLiteral("d1"), QStringLiteral("Log 2026")),
         M::POST,
         "/api/google/confirm-file",
         {},
         R"({"fileId":"d1","fileName":"Log 2026"})",
         Flags::auth},
        {"google status",
         Endpoints::googleStatus(),
         M::GET,
         "/api/google/status",
         {},
         nullptr,
         Flags::auth},
        {"analyze, empty hint",
         Endpoints::analyzeSheet(QString()),
         M::POST,
         "/api/tools/analyze-sheet",
         {},
         "{}",
         Flags::auth},
        {"analyze with hint",
         Endpoints::analyzeSheet(QStringLiteral("targets in row 2")),
         M::POST,
         "/api/tools/analyze-sheet",
         {},
         R"({"hint":"targets in row 2"})",
         Flags::auth},
        {"sync",
         Endpoints::syncMentorSheet(),
         M::POST,
         "/api/tools/sync-mentor-sheet",
         {},
         "{}",
         Flags::auth},
        {"disconnect",
         Endpoints::disconnectMentorSheet(),
         M::POST,
         "/api/tools/disconnect-mentor-sheet",
         {},
         "{}",
         Flags::auth},
        {"confirm suggestion",
         Endpoints::confirmTargetSuggestion(suggestion),
         M::POST,
         "/api/sync/target-suggestion/confirm",
         {},
         R"({"proteinG":150,"carbsG":220,"fatG":70,"kcal":2110,"setOnDate":"2026-03-05",
             "suggestionKey":"k-1"})",
         Flags::auth},
        {"reject suggestion",
         Endpoints::rejectTargetSuggestion(QStringLiteral("k-1")),
         M::POST,
         "/api/sync/target-suggestion/reject",
         {},
         R"({"suggestionKey":"k-1"})",
         Flags::auth},

        // Food estimates.
        {"analyze estimate, nothing",
         Endpoints::analyzeFoodEstimate({}),
         M::POST,
         "/api/tools/analyze-food-estimate",
         {},
         "{}",
         Flags::auth},
        {"analyze estimate, photo",
         Endpoints::analyzeFoodEstimate({std::nullopt, std::nullopt, QStringLiteral("img-1"),
                                         QStringLiteral("Stew"), std::nullopt}),
         M::POST,
         "/api/tools/analyze-food-estimate",
         {},
         R"({"imageKey":"img-1","name":"Stew"})",
         Flags::auth},
        {"propose estimate",
         Endpoints::proposeFoodEstimate(estimate),
         M::POST,
         "/api/tools/propose-food-estimate",
         {},
         R"({"name":"Stew","fullQuantityG":420,"proteinPer100g":0,"carbsPer100g":0,"fatPer100g":0,
             "kcalPer100g":0,"pictureTaken":false,"ingredients":[{"name":"beef","amountG":120}],
             "date":"2026-03-05"})",
         Flags::auth},
        {"confirm estimate",
         Endpoints::confirmFoodEstimate(confirmEstimate),
         M::POST,
         "/api/tools/confirm-food-estimate",
         {},
         R"({"name":"Stew","fullQuantityG":420,"proteinPer100g":0,"carbsPer100g":0,"fatPer100g":0,
             "kcalPer100g":0,"pictureTaken":false,"date":"2026-03-05","estimateAccepted":true,
             "mealType":"dinner"})",
         Flags::auth},
        {"estimate that cannot be encoded",
         Endpoints::proposeFoodEstimate(brokenEstimate),
         M::POST,
         "/api/tools/propose-food-estimate",
         {},
         nullptr,
         Flags::auth},

        // Food lookup. Query values stay as typed; the client encodes them.
        {"recent foods",
         Endpoints::recentFoods(200),
         M::GET,
         "/api/foods/recent",
         {{QStringLiteral("limit"), QStringLiteral("200")}},
         nullptr,
         Flags::auth},
        {"eaten history trims spaces and tabs only",
         Endpoints::eatenHistory(QStringLiteral(" \tmac & cheese=1+#2\n\t ")),
         M::GET,
         "/api/foods/eaten-history",
         {{QStringLiteral("q"), QStringLiteral("mac & cheese=1+#2\n")}},
         nullptr,
         Flags::auth},
        {"parse search, nothing",
         Endpoints::parseFoodSearch({}, {}),
         M::POST,
         "/api/tools/parse-food-search",
         {},
         "{}",
         Flags::auth},
        {"parse search, photo only",
         Endpoints::parseFoodSearch({}, QStringLiteral("img-2")),
         M::POST,
         "/api/tools/parse-food-search",
         {},
         R"({"imageKey":"img-2"})",
         Flags::auth},

        // Meal entries.
        {"add entries, no date",
         Endpoints::addMealEntries({{QStringLiteral("f1"), QStringLiteral("snack"), std::nullopt},
                                    {QStringLiteral("f2"), QStringLiteral("snack"), 35.0}},
                                   std::nullopt),
         M::POST,
         "/api/tools/add-meal-entries",
         {},
         R"({"entries":[{"foodId":"f1","mealType":"snack"},
                        {"foodId":"f2","mealType":"snack","amountG":35}]})",
         Flags::authHistory},
        {"add entry that cannot be encoded",
         Endpoints::addMealEntries({{QStringLiteral("f1"), QStringLiteral("snack"), inf}},
                                   QStringLiteral("2026-03-05")),
         M::POST,
         "/api/tools/add-meal-entries",
         {},
         nullptr,
         Flags::authHistory},
        {"update one amount",
         Endpoints::updateMealEntryAmount(QStringLiteral("e1"), 150),
         M::POST,
         "/api/tools/update-meal-entries",
         {},
         R"({"edits":[{"id":"e1","changes":{"amountG":150}}]})",
         Flags::authHistory},
        {"update amounts keeps pairs",
         Endpoints::updateMealEntryAmounts(
             {{QStringLiteral("e2"), 80}, {QStringLiteral("e2"), 90}}),
         M::POST,
         "/api/tools/update-meal-entries",
         {},
         R"({"edits":[{"id":"e2","changes":{"amountG":80}},{"id":"e2","changes":{"amountG":90}}]})",
         Flags::authHistory},
        {"update no amounts",
         Endpoints::updateMealEntryAmounts({}),
         M::POST,
         "/api/tools/update-meal-entries",
         {},
         R"({"edits":[]})",
         Flags::authHistory},
        {"move to meal",
         Endpoints::updateMealEntryMealType(QStringLiteral("e1"), QStringLiteral("dinner")),
         M::POST,
         "/api/tools/update-meal-entries",
         {},
         R"({"edits":[{"id":"e1","changes":{"mealType":"dinner"}}]})",
         Flags::authHistory},
        {"delete entries",
         Endpoints::deleteMealEntries({QStringLiteral("e1")}),
         M::POST,
         "/api/tools/delete-meal-entries",
         {},
         R"({"ids":["e1"]})",
         Flags::authHistory},
        {"propose plan, nothing",
         Endpoints::proposeMealPlan({}, {}),
         M::POST,
         "/api/tools/propose-meal-plan",
         {},
         "{}",
         Flags::auth},
        {"propose plan",
         Endpoints::proposeMealPlan(QStringLiteral("2026-03-05"), QStringLiteral("lunch")),
         M::POST,
         "/api/tools/propose-meal-plan",
         {},
         R"({"date":"2026-03-05","mealType":"lunch"})",
         Flags::auth},

        // Logging.
        {"daily metrics",
         Endpoints::logDailyMetrics({7.5, QStringLiteral("2026-03-05")}),
         M::POST,
         "/api/tools/log-daily-metrics",
         {},
         R"({"sleepH":7.5,"localDate":"2026-03-05"})",
         Flags::auth},
        {"checkup clears a value",
         Endpoints::logCheckup({QStringLiteral("2026-03-05"),
                                {{QStringLiteral("energy"), QStringLiteral("4")},
                                 {QStringLiteral("mood"), QString()}}}),
         M::POST,
         "/api/tools/log-checkup",
         {},
         R"({"localDate":"2026-03-05","checkins":[{"fieldKey":"energy","value":"4"},
                                                  {"fieldKey":"mood","value":""}]})",
         Flags::auth},
        {"training",
         Endpoints::logTraining(
             {{{QStringLiteral("Run"), std::nullopt, 45, std::nullopt},
               {QStringLiteral("Yoga"), std::nullopt, std::nullopt, std::nullopt}},
              QStringLiteral("2026-03-05")}),
         M::POST,
         "/api/tools/log-training",
         {},
         R"({"sessions":[{"type":"Run","durationMins":45},{"type":"Yoga"}],"localDate":"2026-03-05"})",
         Flags::authHistory},
        {"weight from the quick log",
         Endpoints::logWeight({72.5, std::nullopt, {}, {}, {}}),
         M::POST,
         "/api/tools/log-weight",
         {},
         R"({"weightKg":72.5})",
         Flags::authHistory},
        {"weight from a scale",
         Endpoints::logWeightFromScale(scaleWeight, QStringLiteral("entry-1")),
         M::POST,
         "/api/tools/log-weight",
         {},
         R"({"weightKg":80.25,"loggedAt":"2026-03-05T06:10:00Z","source":"ble_scale",
             "scaleId":"scale-9","bodyComposition":{"impedanceOhms":512.5}})",
         Flags::auth},

        // Training types.
        {"list training types",
         Endpoints::listTrainingTypes(),
         M::POST,
         "/api/tools/list-training-types",
         {},
         "{}",
         Flags::auth},
        {"add training type",
         Endpoints::addTrainingType(
             {QStringLiteral("Run"), QStringLiteral("F"), QStringLiteral("minutes"), std::nullopt}),
         M::POST,
         "/api/tools/add-training-type",
         {},
         R"({"name":"Run","sheetColumn":"F","sheetValueKind":"minutes"})",
         Flags::auth},
        {"update type, mapping cleared",
         Endpoints::updateTrainingType(mappedEdit),
         M::POST,
         "/api/tools/update-training-type",
         {},
         R"({"typeId":"tt1","name":"Run","sheetColumn":null,"sheetValueKind":null,"category":"Cardio"})",
         Flags::auth},
        {"update type, mapping untouched, category cleared",
         Endpoints::updateTrainingType(unmappedEdit),
         M::POST,
         "/api/tools/update-training-type",
         {},
         R"({"typeId":"tt1","name":"Run","clearCategory":true})",
         Flags::auth},
        {"remove training type",
         Endpoints::removeTrainingType(QStringLiteral("tt1")),
         M::POST,
         "/api/tools/remove-training-type",
         {},
         R"({"typeId":"tt1"})",
         Flags::auth},
        {"delete training",
         Endpoints::deleteTraining({}),
         M::POST,
         "/api/tools/delete-training",
         {},
         R"({"ids":[]})",
         Flags::authHistory},

        // Weight history.
        {"weight history",
         Endpoints::weightHistory(365),
         M::POST,
         "/api/tools/get-weight-history",
         {},
         R"({"limit":365})",
         Flags::auth},
        {"weigh-ins of one day",
         Endpoints::weightHistoryDay(QStringLiteral("2026-03-05")),
         M::POST,
         "/api/tools/get-weight-history",
         {},
         R"({"localDate":"2026-03-05"})",
         Flags::auth},

        // Weight deletion.
        {"delete one weight",
         Endpoints::deleteWeight(QStringLiteral("w1")),
         M::POST,
         "/api/tools/delete-weight",
         {},
         R"({"id":"w1"})",
         Flags::authHistory},
        {"delete weights",
         Endpoints::deleteWeights({QStringLiteral("w1"), QStringLiteral("w2")}),
         M::POST,
         "/api/tools/delete-weight",
         {},
         R"({"ids":["w1","w2"]})",
         Flags::authHistory},

        // Scales.
        {"create scale",
         Endpoints::createScale({QStringLiteral("xiaomi_mibfs"),
                                 std::nullopt,
                                 QStringLiteral("Xiaomi Mi Body Composition Scale"),
                                 QStringLiteral("Bathroom"),
                                 {QStringLiteral("weight"), QStringLiteral("body_composition")}}),
         M::POST,
         "/api/scales",
         {},
         R"({"driverId":"xiaomi_mibfs","model":"Xiaomi Mi Body Composition Scale",
             "label":"Bathroom","capabilities":["weight","body_composition"]})",
         Flags::auth},
        {"list scales", Endpoints::scales(), M::GET, "/api/scales", {}, nullptr, Flags::auth},
        {"rename scale",
         Endpoints::updateScale(QStringLiteral("sc-1"), QStringLiteral("Gym")),
         M::PUT,
         "/api/scales/sc-1",
         {},
         R"({"label":"Gym"})",
         Flags::auth},
        {"delete scale",
         Endpoints::deleteScale(QStringLiteral("sc-1")),
         M::DELETE,
         "/api/scales/sc-1",
         {},
         nullptr,
         Flags::auth},

        // Voice.
        {"voice cleanup keeps the text as dictated",
         Endpoints::voiceCleanup(QStringLiteral(" um hello \n")),
         M::POST,
         "/api/voice/cleanup",
         {},
         R"({"text":" um hello \n"})",
         Flags::auth},
        {"realtime session",
         Endpoints::realtimeSession(),
         M::POST,
         "/api/voice/realtime-session",
         {},
         nullptr,
         Flags::auth},
    };
}

} // namespace

TEST(EndpointFactoriesTest, EveryFactoryBuildsItsRoute) {
    // The vector returned by cases() is a temporary that the loop keeps alive to its end, so the
    // references to its rows stay valid.
    for (const Case& c : cases()) {
        // Adds the row's name to a failure message; without it a mismatch would be hard to tie to
        // a row, as all rows fail on the same few lines.
        SCOPED_TRACE(c.name);
        const EndpointRequest& e = c.endpoint;
        EXPECT_EQ(e.method, c.method);
        EXPECT_EQ(e.path, QString::fromUtf8(c.path));
        EXPECT_EQ(e.query, c.query);
        if (c.body) {
            // ASSERT rather than EXPECT, because the next line dereferences the body. A failure
            // here leaves the test at once, and the rows after it are not checked in that run.
            ASSERT_TRUE(e.body.has_value());
            EXPECT_EQ(parsed(*e.body), parsed(c.body)) << e.body->constData();
        } else {
            // The streamed message is evaluated only if the check fails, that is when there is a
            // body, so the dereference does not touch an empty optional.
            EXPECT_FALSE(e.body.has_value()) << e.body->constData();
        }
        EXPECT_EQ(e.requiresAuth, c.flags != Flags::none);
        EXPECT_EQ(e.refreshesHistory, c.flags == Flags::authHistory);
    }
}

// Sends a mapping through decoding and encoding and expects the same JSON value back. That covers
// details that are easily lost: the negative offsetDays of -1, the training columns nested in
// loggedDataColumns, the type tags, required false and the empty trainingTypeIds list. A field
// added to SheetMapping should be added to mappingJson too, or this test will not see it.
TEST(EndpointFactoriesTest, ConfirmingAMappingSendsItBackUnchanged) {
    const auto endpoint = Endpoints::confirmSheetMapping(mappingFixture());
    EXPECT_EQ(endpoint.path, QStringLiteral("/api/tools/confirm-sheet-mapping"));
    ASSERT_TRUE(endpoint.body);
    EXPECT_EQ(parsed(*endpoint.body), parsed(mappingBody().toUtf8()));
}

// Compares raw bytes, because parsing would hide how a number or an object is spelled. The edit
// text therefore has to match in key order too: "changes" stands before "id" here, while the
// table's row for the same call lists them the other way round and still matches. 150 must not
// turn into 150.0.
TEST(EndpointFactoriesTest, WholeNumbersAndEmptyBodiesAreWrittenExactly) {
    // Integer fields go out as JSON integers, and the no-argument POST routes
    // send exactly the two characters "{}".
    EXPECT_EQ(*Endpoints::updateMealEntryAmount(QStringLiteral("e1"), 150).body,
              R"({"edits":[{"changes":{"amountG":150},"id":"e1"}]})");
    // The wrapping gives the list elements one type, which a braced list in a loop needs.
    // googleToken() and realtimeSession() also post without arguments, but the table expects no
    // body from them, so they do not belong in this list.
    for (const EndpointRequest& e :
         {EndpointRequest(Endpoints::getDayStructure()), EndpointRequest(Endpoints::listMemories()),
          EndpointRequest(Endpoints::listTrainingTypes()),
          EndpointRequest(Endpoints::syncMentorSheet())})
        EXPECT_EQ(*e.body, "{}") << e.path.toStdString();
}

// An id is put into the path as a single segment. The checks cover two ways in which a raw id
// could address something else: characters that separate the parts of a URL, which have to be
// encoded, and whole ids that encoding would leave unchanged, for which the factories return an
// empty path.
TEST(EndpointFactoriesTest, IdsStayOneSegmentOfTheirOwnRoute) {
    // Only the slash is changed, to %2F; the dots stay. Left raw, /api/scales/../account would
    // resolve to /api/account, and with the DELETE that deleteScale() uses, that is the route of
    // deleteAccount().
    EXPECT_EQ(Endpoints::deleteScale(QStringLiteral("../account")).path,
              QStringLiteral("/api/scales/..%2Faccount"));
    // A raw ? would start the query and a raw # the fragment, cutting the id down to "a b". Here
    // they become %3F and %23, and the space becomes %20.
    EXPECT_EQ(Endpoints::updateScale(QStringLiteral("a b?c#d"), QStringLiteral("x")).path,
              QStringLiteral("/api/scales/a%20b%3Fc%23d"));
    // Dots are not changed by percent-encoding, so "." and ".." would still count as path steps:
    // /api/scales/.. resolves to /api/. An empty id would leave /api/scales/, with no scale named.
    // The expected answer to all three is an empty path and not an altered id.
    for (const QString& id : {QString(), QStringLiteral("."), QStringLiteral("..")}) {
        EXPECT_TRUE(Endpoints::deleteScale(id).path.isEmpty()) << id.toStdString();
        EXPECT_TRUE(Endpoints::updateScale(id, QStringLiteral("x")).path.isEmpty());
        // The id stands in the middle here: with ".." the path /api/chat/threads/../messages would
        // resolve to /api/chat/messages.
        EXPECT_TRUE(Endpoints::threadMessages(id).path.isEmpty());
    }
}

// Two actions of the same type are made to see that the id does not depend on the type alone. Each
// id has 36 characters and no lower-case letters, which the comparison with its own upper-case
// form shows without fixing the text.
TEST(EndpointFactoriesTest, ChatReferencesGetAFreshUpperCaseActionId) {
    const auto first = CardActionChatRef::Action::make(CardActionType::keepMemory);
    const auto second = CardActionChatRef::Action::make(CardActionType::keepMemory);
    EXPECT_NE(first.id, second.id);
    EXPECT_EQ(first.id.size(), 36);
    EXPECT_EQ(first.id, first.id.toUpper());
    // An action made without isPublic carries no value, in line with the bodies above, where the
    // "commitPlan" action has just an id and a type.
    EXPECT_FALSE(first.value);
    // false is still a value: it has to be stored as Value{false} and not taken for a missing one.
    EXPECT_EQ(CardActionChatRef::Action::make(CardActionType::setVisibility, false).value,
              CardActionChatRef::Action::Value{false});
    // Each name is turned into the enum and back, so the two conversions have to agree on all
    // seven. The dereference relies on the name being known. A type added to the enum needs its
    // name added here to be covered.
    for (const char* text : {"keepMemory", "confirmFoodAdd", "commitPlan", "commitAndEat",
                             "markEaten", "discarded", "setVisibility"})
        EXPECT_EQ(toString(*cardActionTypeFromString(QString::fromLatin1(text))),
                  QString::fromLatin1(text));
    // Names match by exact case. An unknown text gives an empty result, not a default type.
    EXPECT_FALSE(cardActionTypeFromString(QStringLiteral("KeepMemory")));
}
