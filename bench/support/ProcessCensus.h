#pragma once
// What a whole process starts and loads, counted by the census library
// (CensusPreload.cpp) preloaded into one untimed run of it.

#include <string>
#include <vector>

namespace bench {

struct ProcessCensus {
    long threadsStarted = 0;
    // Every shared object mapped, the program and the dynamic loader among
    // them, those unloaded before the end too; the census library is not
    // counted.
    unsigned long long objectsLoaded = 0;
    // The file names of those still loaded at the end, sorted.
    std::vector<std::string> objectsAtExit;
};

// Runs the command once with the census library at `preload`; throws when
// the run fails or leaves no census.
ProcessCensus takeCensus(const std::string& name, const std::vector<std::string>& command,
                         const std::string& preload);

// The names in `objects` that `others` does not have.
std::vector<std::string> objectsOnlyIn(const ProcessCensus& objects, const ProcessCensus& others);

}
