// The computer's wake timer, on its real clock: short waits only.
#include "shell/SystemWakeTimer.h"

#include "AppTestSupport.h"

#include <QCoreApplication>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

QCoreApplication &application()
{
    static int argc = 1;
    static char name[] = "SystemWakeTimer_test";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

TEST(SystemWakeTimerTest, WakesAtTheInstantOnceAndNotWhenDisarmed)
{
    application();
    SystemWakeTimer timer;
    QSignalSpy woke(&timer, &WakeTimer::woke);
    const Instant armedAt = InstantClock::now();
    timer.wakeAt(armedAt + 0.3);
    ASSERT_TRUE(processEventsUntil([&] { return woke.size() == 1; }, 5s));
    EXPECT_GE(InstantClock::now(), armedAt + 0.3) << "not before its instant";
    processEventsUntil([] { return false; }, 300ms);
    EXPECT_EQ(woke.size(), 1) << "once";

    timer.wakeAt(InstantClock::now() + 0.2);
    timer.wakeAt(std::nullopt);
    processEventsUntil([] { return false; }, 500ms);
    EXPECT_EQ(woke.size(), 1) << "disarmed";

    // An instant that has passed wakes at once; a later call replaces an earlier one.
    timer.wakeAt(InstantClock::now() + 60);
    timer.wakeAt(InstantClock::now() - 5);
    EXPECT_TRUE(processEventsUntil([&] { return woke.size() == 2; }, 2s));
}

} // namespace
