#pragma once
// An interface description: a JSON file that lists the objects to build, each
// through an initialiser its class offers, and the connections between them.
//
//   { "objects": [ { "id": "window", "class": "UIWindow", "initializer": "initWithCoder",
//                    "frame": [0, 0, 320, 480] }, ... ],
//     "connections": [ { "source": "application", "outlet": "delegate", "destination": "delegate" },
//                      { "source": "button", "event": "touchUpInside", "action": "showPhotos",
//                        "target": "controller" }, ... ] }
//
// "application" names the application object. A view lists its "subviews" by id.
// Attributes an object may carry: frame ([x, y, width, height]), hidden,
// userInteractionEnabled, multipleTouchEnabled, title, nibName.
//
// The whole description is read and checked before any object is built (see
// IBDescription.h), so a description that is refused builds nothing.

#include "Foundation/NSObject.h"

#include <string>
#include <vector>

class UIApplication;

class UINib {
public:
    // Builds every object of the description and connects them. On failure
    // nothing is kept and `failure` says what is wrong (without the file name).
    static bool instantiate(const std::string& path, UIApplication* application,
                            std::vector<Ref<NSObject>>& objects, std::string& failure);
    static bool instantiateText(const std::string& text, UIApplication* application,
                                std::vector<Ref<NSObject>>& objects, std::string& failure);
};
