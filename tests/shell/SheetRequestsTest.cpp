/*
 * Checks that sheet requests reach the flags as the right calls in the right order, and that they
 * are dropped when there are no flags to reach. A recording double takes the place of the flags:
 * one list logs the calls as text, while another holds the sheets open at the moment. The last
 * test checks that sheet names are filled in and distinct, which the call log relies on to tell
 * sheets apart.
 */
#include "shell/SheetRequests.h"

#include <QObject>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Flags that write down what they were told, in order.
class RecordedFlags : public QObject, public SheetFlags {
public:
    bool isSheetOpen(ShellSheet sheet) const override { return open.contains(sheet); }
    void setSheetOpen(ShellSheet sheet, bool value) override {
        calls.append(QStringLiteral("%1 %2").arg(shellSheetName(sheet), value ? "open" : "closed"));
        if (value)
            open.append(sheet);
        else
            open.removeAll(sheet);
    }
    void setCheckupContext(const std::optional<QString>& slotKey,
                           const std::optional<QString>& slotName, const QString& date) override {
        // An absent key or name is logged as a dash while the date goes in as it is, so a cleared
        // context with an empty date ends in a trailing space.
        calls.append(QStringLiteral("context %1 %2 %3")
                         .arg(slotKey.value_or("-"), slotName.value_or("-"), date));
    }

    QList<ShellSheet> open;
    QStringList calls;
};

} // namespace

TEST(SheetRequestsTest, AsksTheFlagsInTheOrderTheSheetsReadThem) {
    RecordedFlags flags;
    const SheetRequests requests(&flags);
    requests.open(ShellSheet::weight);
    requests.replace(ShellSheet::myDay, ShellSheet::daySetup);
    // The form reads its slot and day as it opens: they come first.
    requests.openCheckupForm(QStringLiteral("lunch"), QStringLiteral("Lunch"),
                             QStringLiteral("2026-03-14"));
    requests.clearCheckupContext();
    requests.close(ShellSheet::weight);
    EXPECT_EQ(flags.calls, (QStringList{
                               "WeightQuickLogSheet open",
                               "MyDayEditorSheet closed",
                               "DayStructureSetupSheet open",
                               "context lunch Lunch 2026-03-14",
                               "CheckupFormSheet open",
                               "context - - ",
                               "WeightQuickLogSheet closed",
                           }));
    // The weight sheet opened first and was closed last, and closing myDay, which was not open,
    // removed nothing, so two sheets remain in the order they opened.
    EXPECT_EQ(flags.open, (QList<ShellSheet>{ShellSheet::daySetup, ShellSheet::checkup}));
}

TEST(SheetRequestsTest, DoesNothingOverNoFlagsOrOnceTheyAreGone) {
    const SheetRequests none;
    none.open(ShellSheet::account);
    none.openCheckupForm(std::nullopt, std::nullopt, QString());

    auto flags = std::make_unique<RecordedFlags>();
    const SheetRequests requests(flags.get());
    requests.open(ShellSheet::account);
    EXPECT_EQ(flags->calls.size(), 1);
    // From here the requests object outlives its flags. No log is left to inspect, so the calls
    // below pass by returning without touching the deleted object.
    flags.reset();
    // A request kept past the flags' owner (a card's callback) is dropped.
    requests.open(ShellSheet::account);
    requests.replace(ShellSheet::account, ShellSheet::estimate);
    requests.openCheckupForm(QStringLiteral("dinner"), std::nullopt, QStringLiteral("2026-03-14"));
    requests.clearCheckupContext();
}

TEST(SheetRequestsTest, EverySheetHasItsOwnName) {
    QStringList names;
    for (ShellSheet sheet : shellSheets()) {
        const QString name = shellSheetName(sheet);
        EXPECT_FALSE(name.isEmpty());
        EXPECT_FALSE(names.contains(name)) << name.toStdString();
        names.append(name);
    }
}
