#pragma once

#include "TodoCalendarExport.h"
#include "TodoCalendarImport.h"

// TodoCalendarExport and TodoCalendarImport as the tool calls them: from a
// module of their own (zedazur-calendar), loaded on the first `export` or
// `import`, so that libical does not load at every command's start.
struct TodoCalendarModule {
    decltype(&TodoCalendarExport::document) document;
    decltype(&TodoCalendarImport::read) read;
    decltype(&TodoCalendarImport::merge) merge;
};

// The name the module exports its one `const TodoCalendarModule &()` under.
inline constexpr char todoCalendarModuleSymbol[] = "zedazurTodoCalendarModule";
