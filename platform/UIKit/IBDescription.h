#pragma once
// An interface description (see UINib.h) read into typed entries and checked
// whole against what the loader will do with each entry, before any object
// exists: every class and initialiser is known, every outlet and action is
// the class's and every outlet can hold what it is given, the outlets a class
// requires are connected, and the subviews form trees of views under views
// that are not windows. The loader's own; nothing else reads these entries.

#include "CoreGraphics/CGGeometry.h"
#include "UIKit/UIControl.h"

#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

class IBClass;

// The values an object is archived with, as its initialiser reads them back.
struct IBAttributes {
    std::optional<CGRect> frame;
    std::optional<bool> hidden;
    std::optional<bool> userInteractionEnabled;
    std::optional<bool> multipleTouchEnabled;
    std::optional<std::string> title;
    std::optional<std::string> nibName;
};

struct IBObjectEntry {
    std::string id;
    const IBClass* ibClass = nullptr;
    std::string initialiser;
    IBAttributes attributes;
    std::vector<std::string> subviews;   // ids, back to front
};

struct IBOutletEntry {
    std::string source;
    std::string outlet;
    std::string destination;
};

struct IBActionEntry {
    std::string source;   // the control
    UIControlEvents event = 0;
    std::string action;
    std::string target;
};

struct IBDescription {
    // The id that names the application object, which the description does not build.
    static constexpr std::string_view applicationId = "application";
    // The widest, tallest or farthest a frame may reach, in points.
    static constexpr double frameLimit = 4096;
    // The deepest that views may nest in a description.
    static constexpr std::size_t nestingLimit = 64;

    std::vector<IBObjectEntry> objects;   // through addObject
    std::vector<IBOutletEntry> outlets;
    std::vector<IBActionEntry> actions;

    // The description in the text, read and checked whole; none, with the
    // first thing wrong in `failure`, when anything is.
    static std::optional<IBDescription> read(std::string_view text, std::string& failure);

    // Adds an object; refused when its id is taken.
    void addObject(IBObjectEntry object);
    const IBObjectEntry* object(std::string_view id) const;
    // The class of what an id names: an object of the description or the application.
    const IBClass* classOfId(std::string_view id) const;

private:
    std::map<std::string, std::size_t, std::less<>> index_;   // an id's place in objects
};

// What makes a description wrong; thrown by its reading and checking only.
class IBRefusal : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Checks everything that the reading of the text could not (see above).
void checkDescription(const IBDescription& description);

// "object 'id'"
std::string describeObject(std::string_view id);
