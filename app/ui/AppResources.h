#pragma once

// The pictures and icons compiled into the program's library. A static
// library's resources are registered only when something refers to them:
// call this before reading ":/images/…" or ":/icons/…". Any thread; cheap
// after the first call.
void registerAppResources();
