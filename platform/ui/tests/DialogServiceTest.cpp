/*
 * Tests the dialog service through a scoped scripted service: questions are answered from the
 * script in order, every box is recorded with its kind, the scope restores whatever was installed
 * before, and runGuarded turns a thrown Exception into one error box while runSilently shows
 * nothing.
 */
#include "ui/DefaultHandler.h"
#include "ui/DialogService.h"
#include "core/Exception.h"

#include <gtest/gtest.h>

using namespace platform;

TEST(DialogService, ScriptedAnswersAndRecordsEveryBox)
{
    ScopedScriptedDialogs dialogs;
    dialogs->answerNext(DialogAnswer::Yes);
    dialogs->answerNext(DialogAnswer::No);
    DialogService& service = DialogService::current();
    EXPECT_TRUE(service.question("First?"));
    EXPECT_FALSE(service.question("Second?"));
    // The script is exhausted here, so the answer is No.
    EXPECT_FALSE(service.question("Unscripted?"));
    service.information("info");
    service.warning("warn");
    service.error("err");
    service.message("msg");
    service.beep();
    // The beep adds to the count, not to the recorded texts.
    EXPECT_EQ(dialogs->texts(), (QStringList{"First?", "Second?", "Unscripted?", "info", "warn", "err", "msg"}));
    EXPECT_EQ(dialogs->shown()[3].kind, DialogKind::Information);
    EXPECT_EQ(dialogs->shown()[5].kind, DialogKind::Error);
    EXPECT_EQ(dialogs->beeps(), 1);
}

TEST(DialogService, ScopeRestoresThePreviousService)
{
    DialogService* before = &DialogService::current();
    {
        ScopedScriptedDialogs dialogs;
        EXPECT_NE(&DialogService::current(), before);
    }
    EXPECT_EQ(&DialogService::current(), before);
}

TEST(DefaultHandler, ShowsTheFailureMessageAndGoesOn)
{
    ScopedScriptedDialogs dialogs;
    bool after = false;
    // The throw is caught inside runGuarded, so the next handler still runs.
    runGuarded([] { throw Exception("File is empty"); });
    runGuarded([&] { after = true; });
    runSilently([] { throw Exception("dropped"); });
    EXPECT_TRUE(after);
    EXPECT_EQ(dialogs->texts(), QStringList{"File is empty"});
    EXPECT_EQ(dialogs->shown()[0].kind, DialogKind::Error);
}
