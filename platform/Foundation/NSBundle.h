#pragma once
// The folder a program's resources sit in: the main bundle is the folder of
// the executable itself. Programs that share a folder keep the resources
// that differ in one named after the program, PROGRAM.resources/, which is
// looked in first.

#include "Foundation/NSString.h"

#include <string>

class NSBundle : public NSObject {
public:
    static NSBundle* mainBundle();
    static Ref<NSBundle> bundleWithPath(const std::string& path);

    const std::string& bundlePath() const { return path_; }
    std::string pathForResource(const std::string& name, const std::string& type) const;

protected:
    ~NSBundle() override = default;

private:
    std::string path_;
    std::string ownResources_;   // the program's own folder in it, if any
};
