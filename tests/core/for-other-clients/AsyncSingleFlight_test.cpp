#include "AsyncSingleFlight.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <latch>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

namespace {

// Blocks until stop is requested on `stop`.
void waitForStop(const std::stop_token &stop)
{
    std::promise<void> stopped;
    std::future<void> signal = stopped.get_future();
    std::stop_callback onStop(stop, [&stopped] { stopped.set_value(); });
    signal.wait();
}

// A switch an operation can wait on together with its stop token.
class Gate
{
public:
    void open()
    {
        {
            std::lock_guard lock(m_mutex);
            m_open = true;
        }
        m_changed.notify_all();
    }

    // Returns once opened or once stop is requested.
    void waitUntilOpen(const std::stop_token &stop)
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, stop, [this] { return m_open; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable_any m_changed;
    bool m_open = false;
};

} // namespace

struct SharedOutcomeCase {
    const char *name;
    friend void PrintTo(const SharedOutcomeCase &row, std::ostream *os) { *os << row.name; }
    bool operationThrows;
};

class AsyncSingleFlightSharedOutcome : public testing::TestWithParam<SharedOutcomeCase> {};

TEST_P(AsyncSingleFlightSharedOutcome, CallersOfOneGenerationShareOneRunAndItsOutcome)
{
    // Given generation 7 running on one caller's thread, a second caller of 7 on another thread joins it.
    const SharedOutcomeCase row = GetParam();
    AsyncSingleFlight<int> flight;
    std::atomic<int> runs = 0;
    std::latch started(1);
    std::latch release(1);
    const auto operation = [&](std::stop_token) {
        ++runs;
        started.count_down();
        release.wait();
        if (row.operationThrows)
            throw std::runtime_error("boom");
        return 42;
    };
    const auto outcomeOf = [](auto &&call) -> std::string {
        try {
            return std::to_string(call());
        } catch (const std::runtime_error &error) {
            return error.what();
        }
    };

    std::string firstOutcome;
    std::thread first([&] { firstOutcome = outcomeOf([&] { return flight.value(7, operation); }); });
    started.wait();

    std::latch joined(1);
    std::string secondOutcome;
    std::thread second([&] {
        std::shared_future<int> result = flight.valueFuture(7, operation);
        joined.count_down();
        secondOutcome = outcomeOf([&] { return result.get(); });
    });
    joined.wait();
    release.count_down();
    first.join();
    second.join();

    const std::string expected = row.operationThrows ? "boom" : "42";
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(firstOutcome, expected);
    EXPECT_EQ(secondOutcome, expected);
    EXPECT_EQ(flight.currentGeneration(), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(Outcomes, AsyncSingleFlightSharedOutcome,
                         testing::Values(SharedOutcomeCase{"value", false}, SharedOutcomeCase{"error", true}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(AsyncSingleFlight, NewGenerationCancelsRunningFlightAndReturnsNewerResult)
{
    // Given generation 7 running, a caller of 8 cancels it: 7's operation sees its stop token and gives up.
    AsyncSingleFlight<int> flight;
    std::latch started7(1);
    std::exception_ptr error7;
    std::thread caller7([&] {
        try {
            flight.value(7, [&](std::stop_token stop) {
                started7.count_down();
                waitForStop(stop);
                checkCancellation(stop);
                return 7;
            });
        } catch (...) {
            error7 = std::current_exception();
        }
    });
    started7.wait();

    std::atomic<int> runs8 = 0;
    const int result8 = flight.value(8, [&](std::stop_token) {
        ++runs8;
        return 80;
    });
    caller7.join();

    EXPECT_EQ(result8, 80);
    EXPECT_EQ(runs8, 1);
    EXPECT_THROW(std::rethrow_exception(error7), AsyncCancellationError);
    EXPECT_EQ(flight.currentGeneration(), std::nullopt);
}

TEST(AsyncSingleFlight, SupersededFlightEndingLateKeepsNewerFlight)
{
    // Given 8 superseded a 7 that ignores cancellation, 7 ending while 8 runs leaves 8 current and joinable.
    AsyncSingleFlight<int> flight;
    std::latch started7(1), release7(1), started8(1), release8(1);
    std::atomic<bool> stopSeenBy7 = false;
    std::shared_future<int> result7 = flight.valueFuture(7, [&](std::stop_token stop) {
        started7.count_down();
        release7.wait();
        stopSeenBy7 = stop.stop_requested();
        return 7;
    });
    started7.wait();
    std::atomic<int> runs8 = 0;
    const auto operation8 = [&](std::stop_token) {
        ++runs8;
        started8.count_down();
        release8.wait();
        return 8;
    };
    std::shared_future<int> result8 = flight.valueFuture(8, operation8);
    started8.wait();

    release7.count_down();
    EXPECT_EQ(result7.get(), 7); // its callers get whatever it did on cancellation
    EXPECT_TRUE(stopSeenBy7);
    EXPECT_EQ(flight.currentGeneration(), 8u);
    std::shared_future<int> joined8 = flight.valueFuture(8, operation8);

    release8.count_down();
    EXPECT_EQ(result8.get(), 8);
    EXPECT_EQ(joined8.get(), 8);
    EXPECT_EQ(runs8, 1);
    EXPECT_EQ(flight.currentGeneration(), std::nullopt);
}

struct CancelCase {
    const char *name;
    friend void PrintTo(const CancelCase &row, std::ostream *os) { *os << row.name; }
    std::uint64_t cancelledGeneration;
    std::optional<std::uint64_t> currentAfterCancel;
    bool laterCallerJoins;
    int result;
};

class AsyncSingleFlightCancel : public testing::TestWithParam<CancelCase> {};

TEST_P(AsyncSingleFlightCancel, CancelAffectsOnlyItsOwnGeneration)
{
    // Given generation 7 running, cancel(generation) stops and clears it only when the generation is 7.
    const CancelCase row = GetParam();
    AsyncSingleFlight<int> flight;
    Gate gate;
    std::latch started(1);
    std::atomic<int> runs = 0;
    std::shared_future<int> result = flight.valueFuture(7, [&](std::stop_token stop) {
        ++runs;
        started.count_down();
        gate.waitUntilOpen(stop);
        return stop.stop_requested() ? -1 : 7;
    });
    started.wait();

    flight.cancel(row.cancelledGeneration);
    EXPECT_EQ(flight.currentGeneration(), row.currentAfterCancel);
    std::shared_future<int> later = flight.valueFuture(7, [&](std::stop_token) {
        ++runs;
        return 99;
    });

    gate.open();
    EXPECT_EQ(result.get(), row.result);
    EXPECT_EQ(later.get(), row.laterCallerJoins ? row.result : 99);
    EXPECT_EQ(runs, row.laterCallerJoins ? 1 : 2);
}

INSTANTIATE_TEST_SUITE_P(Generations, AsyncSingleFlightCancel,
                         testing::Values(CancelCase{"otherGeneration", 3, 7u, true, 7},
                                         CancelCase{"sameGeneration", 7, std::nullopt, false, -1}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(AsyncSingleFlight, FinishedFlightIsNotReused)
{
    // Given a flight of 7 that has ended, the next caller of 7 runs the operation again.
    AsyncSingleFlight<int> flight;
    int runs = 0;
    const auto operation = [&runs](std::stop_token) { return ++runs; };
    EXPECT_EQ(flight.value(7, operation), 1);
    EXPECT_EQ(flight.value(7, operation), 2);
}

TEST(AsyncSingleFlight, DestructionCancelsCurrentFlightAndWaitsForIt)
{
    // Given a running flight, destroying the single-flight requests stop and returns only after the operation did.
    std::shared_future<int> result;
    {
        AsyncSingleFlight<int> flight;
        std::latch started(1);
        result = flight.valueFuture(1, [&started](std::stop_token stop) {
            started.count_down();
            waitForStop(stop);
            return -1;
        });
        started.wait();
    }
    ASSERT_EQ(result.wait_for(std::chrono::seconds(0)), std::future_status::ready);
    EXPECT_EQ(result.get(), -1);
}
