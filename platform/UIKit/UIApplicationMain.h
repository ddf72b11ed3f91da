#pragma once
// Runs the application: loads the interface description, tells the delegate
// that launching is done and runs the main run loop. Returns the exit status
// once the loop ends. Options of the platform, taken from the arguments:
//   --headless          no window; the run loop runs on a virtual clock
//   --run-for SECONDS   end the run after that much time
//   --capture FILE.png  when the run ends, write the last composed screen
//   --script FILE       headless: a touch script (see the README)

#include "Foundation/NSString.h"

int UIApplicationMain(int argc, char* argv[], NSString* principalClassName, NSString* delegateClassName);
