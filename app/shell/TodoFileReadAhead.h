#pragma once

#include "FileTodoRepository.h"
#include "TodoStore.h"

#include <future>

// The todo file read on a thread of its own from the start of main(), while
// the application object is made (which does not need the list); the store
// takes the reading for its first load. Made and taken on one thread.
class TodoFileReadAhead
{
public:
    explicit TodoFileReadAhead(FileTodoRepository repository);
    // Waits for a reading not taken.
    ~TodoFileReadAhead() = default;
    TodoFileReadAhead(const TodoFileReadAhead &) = delete;
    TodoFileReadAhead &operator=(const TodoFileReadAhead &) = delete;

    const FileTodoRepository &repository() const { return m_repository; }
    // Waits for the reading; once.
    TodoFileReading take() { return m_reading.get(); }

private:
    const FileTodoRepository m_repository;
    std::future<TodoFileReading> m_reading;
};
