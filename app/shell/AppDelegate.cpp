#include "AppDelegate.h"

#include "TodoFileChoice.h"

AppDelegate::AppDelegate(LaunchContinuation continuation, DiagnosticSink diagnostics, TodoFileReadAhead *readAhead)
    : m_continuation(std::move(continuation)), m_diagnostics(std::move(diagnostics)), m_readAhead(readAhead)
{
}

AppDelegate::~AppDelegate() = default;

void AppDelegate::applicationDidFinishLaunching()
{
    if (m_store)
        return;
    TodoStoreOptions options;
    if (m_readAhead)
        options.firstReading = [readAhead = m_readAhead] { return readAhead->take(); };
    m_store = std::make_unique<TodoStore>(m_readAhead ? m_readAhead->repository() : makeRepository(m_diagnostics),
                                          std::move(options), InstantClock::now, m_diagnostics);
    if (m_continuation)
        m_widgetController = m_continuation(*m_store);
}

FileTodoRepository AppDelegate::makeRepository(const DiagnosticSink &diagnostics)
{
    return TodoFileChoice::makeRepository(QStringLiteral("ZedazurApp"), diagnostics);
}
