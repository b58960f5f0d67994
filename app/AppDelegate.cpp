#include "AppDelegate.h"

#include "StandardErrorLine.h"
#include "TodoFileChoice.h"

AppDelegate::AppDelegate(LaunchContinuation continuation, TodoStoreOptions storeOptions,
                         const TodoFilePlatform &platform)
    : m_continuation(std::move(continuation)), m_storeOptions(std::move(storeOptions)), m_platform(platform)
{
}

AppDelegate::~AppDelegate() = default;

void AppDelegate::applicationDidFinishLaunching()
{
    if (m_store)
        return;
    m_store = std::make_unique<TodoStore>(makeRepository(m_platform), m_storeOptions);
    if (m_continuation)
        m_widgetController = m_continuation(*m_store);
}

FileTodoRepository AppDelegate::makeRepository(const TodoFilePlatform &platform)
{
    return TodoFileChoice::makeRepository(QStringLiteral("ZedazurApp"), writeStandardErrorLine, platform);
}
