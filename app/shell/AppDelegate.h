#pragma once

#include "DiagnosticSink.h"
#include "FileTodoRepository.h"
#include "model/TodoStore.h"

#include <QObject>

#include <functional>
#include <memory>

// The program's launch: chooses the todo file, builds the store and hands it
// to the rest of the launch (the widget controller), then keeps both for the
// life of the process. Nothing here needs a window system, so the choice of
// file and the store run headless. Its diagnostics and the store's go to
// `diagnostics`. Main thread only.
class AppDelegate
{
public:
    // The launch after the store: builds the widget controller with the
    // store, shows it and schedules the delayed openings. What it returns is
    // kept by the delegate as `widgetController()` (may be null).
    using LaunchContinuation = std::function<std::unique_ptr<QObject>(TodoStore &store)>;

    explicit AppDelegate(LaunchContinuation continuation = {}, DiagnosticSink diagnostics = writeStandardErrorLine);
    AppDelegate(const AppDelegate &) = delete;
    AppDelegate &operator=(const AppDelegate &) = delete;
    ~AppDelegate();

    // Runs the launch once: makeRepository(), the store (which loads the file
    // and starts its file check), then the continuation. Later calls do
    // nothing.
    void applicationDidFinishLaunching();

    // The todo file of this run: ZEDAZUR_DATA_PATH when its trimmed value is
    // not blank (the value itself is the path), else the local-only
    // location after its one-time migration, else "Razozori/todos.json" in
    // the temporary folder with the line "ZedazurApp: using temporary
    // storage after Application Support lookup failed: <error>" sent to
    // `diagnostics`.
    static FileTodoRepository makeRepository(const DiagnosticSink &diagnostics = writeStandardErrorLine);

    // Null until the launch has run.
    TodoStore *store() const { return m_store.get(); }
    QObject *widgetController() const { return m_widgetController.get(); }

private:
    LaunchContinuation m_continuation;
    const DiagnosticSink m_diagnostics;
    std::unique_ptr<TodoStore> m_store;
    // Declared after the store: the controller observes it and goes first.
    std::unique_ptr<QObject> m_widgetController;
};
