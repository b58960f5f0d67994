#pragma once

#include <thread>

// Loads the system's font configuration on a thread of its own while the
// application object is still being made. The first speech bubble waits for
// Qt's font database, and fontconfig's own start (parsing its configuration
// files, reading its font caches) is most of that wait. Qt's later call
// finds the configuration loaded; were it still loading, both would load it
// and fontconfig keeps one.
class FontConfigWarmUp
{
public:
    FontConfigWarmUp();

private:
    // Joined when the warm-up goes, so that it never outlives the program.
    std::jthread m_thread;
};
