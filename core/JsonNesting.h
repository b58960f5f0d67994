#pragma once

// How deep the JSON we write may nest, and so how deep what we accept may
// nest. One limit for every document we write (the todo file, the replica
// snapshot, every response), checked when a value comes in, so that whatever
// is accepted fits every document it later goes into and is read back.
//
// 32 levels: our own records need four (a snapshot holds a document, which
// holds the items array, which holds item objects), which leaves 28 for the
// value of an item's extra field. A newer client's extra field needs a few
// levels, not hundreds; and the limit is far below the JSON parser's own
// (1,024), so no document we write is ever refused by our reader. Reading
// stays shallow and cheap too: the parser is given the same limit.
namespace JsonNesting {

// The outermost array or object of a document is level 1.
inline constexpr int maximumDocumentDepth = 32;
// Levels around an extra field's value in the deepest document we write.
inline constexpr int deepestWrapping = 4;
// How deep an extra field's value may nest: a scalar is 0, "[]" is 1.
inline constexpr int maximumExtraFieldDepth = maximumDocumentDepth - deepestWrapping;

} // namespace JsonNesting
