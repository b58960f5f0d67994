#include "TodoFileReadAhead.h"

TodoFileReadAhead::TodoFileReadAhead(FileTodoRepository repository)
    : m_repository(std::move(repository)),
      m_reading(std::async(std::launch::async, [files = m_repository] { return TodoFileReading::of(files); }))
{
}
