#pragma once
// Platform-only: what every photo picker of the run shows and how, set at
// launch (UIApplicationMain, through UIImagePickerController's own setters)
// or by tests, and read by each picker when it needs it.

#include "Photos/LibraryWatcher.h"

#include <string>
#include <vector>

struct PickerSettings {
    std::string libraryFolder;   // empty for the user's pictures folder
    bool watchesLibrary = false;
    photos::LibraryWatcher::Options watchOptions;
    std::string memoryInfoRoot;   // empty for the system's own /proc and control group
    std::vector<std::string> droppedPhotos;

    // The run's.
    static PickerSettings& shared();
};
