#pragma once
// Describes the platform's own classes to the interface description (once).
void registerPlatformClasses();
