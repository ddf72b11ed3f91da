/*
 * Runs the application inside one autorelease pool, released before the exit code is returned.
 */
#include "Foundation/NSAutoreleasePool.h"
#include "UIKit/UIApplicationMain.h"

int main(int argc, char* argv[])
{
    Ref<NSAutoreleasePool> pool = make<NSAutoreleasePool>(&NSAutoreleasePool::init);
    int retVal = UIApplicationMain(argc, argv, nullptr, nullptr);
    pool.reset();
    return retVal;
}
