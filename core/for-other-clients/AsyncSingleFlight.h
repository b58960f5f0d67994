#pragma once

#include <concepts>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <stop_token>
#include <thread>
#include <type_traits>
#include <utility>

// What an operation throws when it gives up because its stop token was
// requested (see checkCancellation).
class AsyncCancellationError : public std::runtime_error
{
public:
    AsyncCancellationError() : std::runtime_error("The operation was cancelled") {}
};

// Throws AsyncCancellationError once stop has been requested.
inline void checkCancellation(const std::stop_token &stop)
{
    if (stop.stop_requested())
        throw AsyncCancellationError();
}

// Lets concurrent callers share one running operation per generation number.
//
// Model:
// - The state (the last flight id handed out and the current flight) is
//   guarded by one mutex, held only for short bookkeeping steps and never
//   while an operation runs or a caller waits; every public member may be
//   called from any thread.
// - A flight is one run of an operation on a thread of its own, started by
//   the caller that found no flight of its generation. The operation gets a
//   std::stop_token; cancelling a flight requests stop on it, which is
//   cooperative: the operation decides whether to return, throw (typically
//   AsyncCancellationError) or carry on.
// - Every caller of a flight, the one that started it and those that joined
//   it, waits on the same std::shared_future: they all receive the same
//   value, or the same exception object rethrown.
// - When an operation ends, its flight is cleared from `current` if it is
//   still the current one, and only then is its result published, so a
//   caller that got the result sees the flight already gone. A superseded or
//   cancelled flight that ends late never clears the newer flight.
// - Destruction requests stop on the current flight and blocks until every
//   operation started here has returned.
//
// Value is the operation's copyable result type. The operation is moved or
// copied into its flight's thread and released there before the flight ends.
// An operation must not wait for a flight of its own generation on the same
// single-flight: it would wait for itself.
template <typename Value>
    requires std::copy_constructible<Value>
class AsyncSingleFlight
{
public:
    AsyncSingleFlight() : m_state(std::make_shared<State>()) {}
    AsyncSingleFlight(const AsyncSingleFlight &) = delete;
    AsyncSingleFlight &operator=(const AsyncSingleFlight &) = delete;

    ~AsyncSingleFlight()
    {
        std::unique_lock lock(m_state->mutex);
        std::optional<std::stop_source> current;
        if (m_state->current)
            current = m_state->current->stop;
        m_state->current.reset();
        lock.unlock();
        if (current)
            current->request_stop();
        lock.lock();
        m_state->allEnded.wait(lock, [&state = *m_state] { return state.runningCount == 0; });
    }

    // The result of the flight of `generation`: joins the running flight of
    // that generation, or supersedes (cancels) a flight of another
    // generation and starts `operation` on a new thread. Returns without
    // waiting; the future yields the operation's value or rethrows its
    // exception. Throws std::system_error when no thread can be started, and
    // then leaves the current flight untouched.
    template <typename Operation>
        requires std::is_invocable_r_v<Value, std::decay_t<Operation> &, std::stop_token>
    std::shared_future<Value> valueFuture(std::uint64_t generation, Operation &&operation)
    {
        std::unique_lock lock(m_state->mutex);
        if (m_state->current && m_state->current->generation == generation)
            return m_state->current->result;

        std::optional<std::stop_source> superseded;
        if (m_state->current)
            superseded = m_state->current->stop;
        Flight flight{.id = m_state->nextID + 1, .generation = generation};
        std::promise<Value> promise;
        flight.result = promise.get_future().share();
        auto task = std::make_unique<std::decay_t<Operation>>(std::forward<Operation>(operation));
        std::thread(&AsyncSingleFlight::run<std::decay_t<Operation>>, m_state, flight.id, flight.stop.get_token(),
                    std::move(promise), std::move(task))
            .detach();
        ++m_state->runningCount;
        m_state->nextID = flight.id;
        m_state->current = flight;
        lock.unlock();

        // Outside the lock: stop callbacks of the superseded operation run here.
        if (superseded)
            superseded->request_stop();
        return flight.result;
    }

    // Blocks until the flight of `generation` (joined or started as in
    // valueFuture) ends; returns its value or rethrows its exception.
    template <typename Operation>
        requires std::is_invocable_r_v<Value, std::decay_t<Operation> &, std::stop_token>
    Value value(std::uint64_t generation, Operation &&operation)
    {
        return valueFuture(generation, std::forward<Operation>(operation)).get();
    }

    // Cancels the current flight and clears it when it is of `generation`;
    // otherwise does nothing. Its callers still wait for what the operation
    // does on cancellation.
    void cancel(std::uint64_t generation)
    {
        std::unique_lock lock(m_state->mutex);
        if (!m_state->current || m_state->current->generation != generation)
            return;
        std::stop_source stop = m_state->current->stop;
        m_state->current.reset();
        lock.unlock();
        stop.request_stop();
    }

    // The generation of the flight in progress, if any.
    std::optional<std::uint64_t> currentGeneration() const
    {
        std::lock_guard lock(m_state->mutex);
        if (!m_state->current)
            return std::nullopt;
        return m_state->current->generation;
    }

private:
    struct Flight {
        std::uint64_t id = 0;
        std::uint64_t generation = 0;
        std::stop_source stop;
        std::shared_future<Value> result;
    };

    // Shared with the operation threads so that they never touch a
    // destroyed single-flight.
    struct State {
        std::mutex mutex;
        std::condition_variable allEnded;
        std::uint64_t nextID = 0;              // guarded by mutex
        std::optional<Flight> current;         // guarded by mutex
        std::size_t runningCount = 0;          // guarded by mutex
    };

    // The body of one flight's thread.
    template <typename Operation>
    static void run(std::shared_ptr<State> state, std::uint64_t id, std::stop_token stop, std::promise<Value> promise,
                    std::unique_ptr<Operation> operation)
    {
        std::optional<Value> value;
        std::exception_ptr error;
        try {
            value.emplace(std::invoke(*operation, stop));
        } catch (...) {
            error = std::current_exception();
        }
        // Whatever the operation holds is released before a destructor
        // waiting for this thread can return.
        operation.reset();
        finish(*state, id);
        if (error)
            promise.set_exception(error);
        else
            promise.set_value(std::move(*value));

        std::lock_guard lock(state->mutex);
        --state->runningCount;
        state->allEnded.notify_all();
    }

    // Clears `current` only when it is still the flight with this id.
    static void finish(State &state, std::uint64_t id)
    {
        std::lock_guard lock(state.mutex);
        if (state.current && state.current->id == id)
            state.current.reset();
    }

    std::shared_ptr<State> m_state;
};
