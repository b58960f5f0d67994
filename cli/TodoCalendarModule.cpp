#include "TodoCalendarModule.h"

// The module's one export: CommandLineTool resolves it by name.
extern "C" __attribute__((visibility("default"))) const TodoCalendarModule &zedazurTodoCalendarModule()
{
    static const TodoCalendarModule functions{&TodoCalendarExport::document, &TodoCalendarImport::read,
                                              &TodoCalendarImport::merge};
    return functions;
}
