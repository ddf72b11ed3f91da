// Preloaded into a program that a benchmark runs once untimed: counts the
// threads the process starts (its own and its libraries', Mesa's among them)
// and, at its end, the shared objects it has loaded, and writes both to the
// file that PELORIN_CENSUS names. Being preloaded, its pthread_create comes
// before the C library's in every lookup, and its end runs after every other
// library's destructors.

#include <dlfcn.h>
#include <link.h>
#include <pthread.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::atomic<long> threadsStarted{0};

using PthreadCreate = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);

struct LoadedObjects {
    unsigned long long everLoaded = 0;   // since the process began, those gone again too
    std::vector<std::string> stillLoaded;
};

int noteObject(dl_phdr_info* info, std::size_t, void* data)
{
    auto* objects = static_cast<LoadedObjects*>(data);
    objects->everLoaded = info->dlpi_adds;
    if (info->dlpi_name && info->dlpi_name[0] != '\0')
        objects->stillLoaded.emplace_back(info->dlpi_name);
    return 0;
}

__attribute__((destructor)) void writeCensus()
{
    const char* path = std::getenv("PELORIN_CENSUS");
    if (!path)
        return;
    LoadedObjects objects;
    dl_iterate_phdr(noteObject, &objects);
    std::FILE* file = std::fopen(path, "w");
    if (!file)
        return;
    std::fprintf(file, "threads %ld\nloaded %llu\n", threadsStarted.load(), objects.everLoaded);
    for (const std::string& name : objects.stillLoaded)
        std::fprintf(file, "object %s\n", name.c_str());
    std::fclose(file);
}

}

extern "C" __attribute__((visibility("default"))) int pthread_create(pthread_t* thread, const pthread_attr_t* attributes,
                                                                     void* (*start)(void*), void* argument)
{
    static const auto next = reinterpret_cast<PthreadCreate>(dlsym(RTLD_NEXT, "pthread_create"));
    const int failure = next(thread, attributes, start, argument);
    if (failure == 0)
        ++threadsStarted;
    return failure;
}
