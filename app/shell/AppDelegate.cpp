#include "AppDelegate.h"

#include "StandardErrorLine.h"
#include "TodoFileChoice.h"

AppDelegate::AppDelegate(LaunchContinuation continuation) : m_continuation(std::move(continuation)) {}

AppDelegate::~AppDelegate() = default;

void AppDelegate::applicationDidFinishLaunching()
{
    if (m_store)
        return;
    m_store = std::make_unique<TodoStore>(makeRepository());
    if (m_continuation)
        m_widgetController = m_continuation(*m_store);
}

FileTodoRepository AppDelegate::makeRepository()
{
    return TodoFileChoice::makeRepository(QStringLiteral("ZedazurApp"), writeStandardErrorLine);
}
