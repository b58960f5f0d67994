#pragma once

#include "Instant.h"
#include "TodoItem.h"

// A person's edit of one todo in an editor: what they changed there, taken
// onto the todo as it is now, so that whatever others changed while the
// editor was open (another program, a sync) stays.
namespace TodoItemEdit {

// Whether `edited` differs from `original` in any field a person edits
// (updatedAt aside).
bool changesAnything(const TodoItem &original, const TodoItem &edited);

// The fields in which `edited` differs from `original`, the todo the editor
// opened on, applied to `current`, by the three-way rule of the file's merge
// (FileTodoRepository::mergeConcurrentItem) with the edit stamped `now`: a
// field only the person changed takes their value, one only others changed
// keeps theirs, and one both changed goes to the later change. Extra
// fields are taken key by key, so a key set in the editor leaves the keys
// others set alone.
TodoItem appliedOnto(const TodoItem &original, const TodoItem &edited, const TodoItem &current, Instant now);

} // namespace TodoItemEdit
