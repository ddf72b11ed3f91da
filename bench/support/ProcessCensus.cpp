/*
 * Runs a command once with a counting library preloaded and reads back the text file it leaves, a
 * keyword and a value at a time. takeCensus() hands the file's path over in the environment and
 * returns the names sorted, which objectsOnlyIn() needs.
 */
#include "ProcessCensus.h"

#include "ProcessTiming.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace bench {

namespace {

// A file name of its own for the census, gone again with this.
class CensusFile {
public:
    // Only makes up the name; the process id keeps benchmarks running side by side apart.
    CensusFile()
        : path_((std::filesystem::temp_directory_path() / ("pelorin-census-" + std::to_string(getpid()))).string())
    {
    }
    ~CensusFile() { std::filesystem::remove(path_); }
    CensusFile(const CensusFile&) = delete;
    CensusFile& operator=(const CensusFile&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

}

ProcessCensus takeCensus(const std::string& name, const std::vector<std::string>& command,
                         const std::string& preload)
{
    const CensusFile file;
    timeSuccessfulProcess(name, command, {"LD_PRELOAD=" + preload, "PELORIN_CENSUS=" + file.path()});
    std::ifstream in(file.path());
    ProcessCensus census;
    std::string word;
    bool counted = false;
    while (in >> word) {
        if (word == "threads") {
            in >> census.threadsStarted;
        } else if (word == "loaded") {
            in >> census.objectsLoaded;
            counted = true;
        } else if (word == "object") {
            std::string object;
            in >> object;
            // "/usr/lib/libGL.so.1" is kept as "libGL.so.1", so that names compare without their
            // directories.
            census.objectsAtExit.push_back(std::filesystem::path(object).filename().string());
        }
    }
    // A file that was never written gives no words, so counted is still false.
    if (!counted)
        throw std::runtime_error(name + " left no census (is " + preload + " there?)");
    // Less the census library itself.
    census.objectsLoaded -= 1;
    std::erase(census.objectsAtExit, std::filesystem::path(preload).filename().string());
    std::sort(census.objectsAtExit.begin(), census.objectsAtExit.end());
    return census;
}

std::vector<std::string> objectsOnlyIn(const ProcessCensus& objects, const ProcessCensus& others)
{
    std::vector<std::string> only;
    // Both ranges have to be sorted. Duplicates count: a name twice in the first and once in the
    // second is left once.
    std::set_difference(objects.objectsAtExit.begin(), objects.objectsAtExit.end(), others.objectsAtExit.begin(),
                        others.objectsAtExit.end(), std::back_inserter(only));
    return only;
}

}
