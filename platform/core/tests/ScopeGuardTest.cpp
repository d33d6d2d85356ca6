#include "core/ScopeGuard.h"

#include <gtest/gtest.h>

#include <stdexcept>

using platform::ScopeGuard;

namespace {

// Runs a guarded step that succeeds or throws, dismissing the guard or not;
// tells how often the clean-up ran.
int cleanUpsAfter(bool stepThrows, bool dismissAfterStep)
{
    int cleanUps = 0;
    try {
        ScopeGuard guard([&] { ++cleanUps; });
        if (stepThrows)
            throw std::runtime_error("step failed");
        if (dismissAfterStep)
            guard.dismiss();
    } catch (const std::runtime_error&) {
        EXPECT_TRUE(stepThrows);
    }
    return cleanUps;
}

} // namespace

TEST(ScopeGuard, CleansUpOnceUnlessDismissed)
{
    struct Case {
        bool stepThrows;
        bool dismiss;
        int cleanUps;
    };
    const Case cases[] = {
        {false, false, 1}, // left normally: cleaned up
        {true, false, 1},  // left by an exception: cleaned up, the exception goes on
        {true, true, 1},   // the step threw before the dismissal
        {false, true, 0},  // dismissed: nothing to clean up
    };
    for (const Case& c : cases)
        EXPECT_EQ(cleanUpsAfter(c.stepThrows, c.dismiss), c.cleanUps) << c.stepThrows << c.dismiss;
}
