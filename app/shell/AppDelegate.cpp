#include "shell/AppDelegate.h"

#include "TodoFileChoice.h"

AppDelegate::AppDelegate(LaunchContinuation continuation, DiagnosticSink diagnostics)
    : m_continuation(std::move(continuation)), m_diagnostics(std::move(diagnostics))
{
}

AppDelegate::~AppDelegate() = default;

void AppDelegate::applicationDidFinishLaunching()
{
    if (m_store)
        return;
    m_store = std::make_unique<TodoStore>(makeRepository(m_diagnostics), TodoStoreOptions(), InstantClock::now,
                                          m_diagnostics);
    if (m_continuation)
        m_widgetController = m_continuation(*m_store);
}

FileTodoRepository AppDelegate::makeRepository(const DiagnosticSink &diagnostics)
{
    return TodoFileChoice::makeRepository(QStringLiteral("ZedazurApp"), diagnostics);
}
