/*
 * Refuses a description whose entries do not fit their classes or one another. checkDescription()
 * runs five passes that only read the description; the first fault found throws an IBRefusal,
 * which ends the check with that one message. Connections go from id to class through
 * classNamed(), and the outlet or action they name is then looked up in that class. The last pass
 * notes the superview of each subview and follows those links upwards. Object entries must already
 * have their ibClass set, since the passes use it directly.
 */
#include "UIKit/IBDescription.h"

#include "Foundation/Report.h"
#include "UIKit/IBClass.h"
#include "UIKit/UIWindow.h"

#include <algorithm>
#include <map>
#include <set>

namespace {

// The id must be known to have a class, because the result of classOfId() is used at once: callers
// pass an object's own id or one that classNamed() has already accepted.
std::string describeWithClass(const IBDescription& description, const std::string& id)
{
    return describeObject(id) + " (" + description.classOfId(id)->name() + ")";
}

// Resolves either end of a connection, so an unknown id is refused here before its class is asked
// for an outlet or action. It goes through classOfId() rather than object(), so a connection may
// also name the application.
const IBClass& classNamed(const IBDescription& description, const std::string& id)
{
    const IBClass* ibClass = description.classOfId(id);
    if (!ibClass)
        throw IBRefusal("a connection names " + foundation::quoted(id) + ", which is not an object of the description");
    return *ibClass;
}

void checkInitialisers(const IBDescription& description)
{
    for (const IBObjectEntry& object : description.objects)
        if (!object.ibClass->findInitialiser(object.initialiser))
            throw IBRefusal(describeObject(object.id) + ": " + object.ibClass->name() + " has no initialiser " +
                            foundation::quoted(object.initialiser));
}

void checkOutlets(const IBDescription& description)
{
    for (const IBOutletEntry& connection : description.outlets) {
        // Both ends are resolved before the outlet is looked up, which also lets the messages
        // below describe the destination by its class.
        const IBClass& source = classNamed(description, connection.source);
        const IBClass& destination = classNamed(description, connection.destination);
        const IBClass::Outlet* outlet = source.findOutlet(connection.outlet);
        if (!outlet)
            throw IBRefusal(source.name() + " has no outlet " + foundation::quoted(connection.outlet));
        if (!outlet->accepts(destination))
            throw IBRefusal("the outlet " + foundation::quoted(connection.outlet) + " of " + describeObject(connection.source) +
                            " cannot hold " + describeWithClass(description, connection.destination));
        // An outlet for any view puts what it holds inside a window, as a
        // controller's view is: a window there would be put inside itself.
        if (destination.instancesAre<UIWindow>() && outlet->accepts(*IBClass::named("UIView")))
            throw IBRefusal("the outlet " + foundation::quoted(connection.outlet) + " of " + describeObject(connection.source) +
                            " cannot hold " + describeWithClass(description, connection.destination) +
                            ": a window is never put inside a view");
    }
}

void checkActions(const IBDescription& description)
{
    for (const IBActionEntry& connection : description.actions) {
        const IBClass& source = classNamed(description, connection.source);
        const IBClass& target = classNamed(description, connection.target);
        // The action belongs to the target's class; the source only has to be a control, since it
        // is what sends the event.
        if (!target.findAction(connection.action))
            throw IBRefusal(target.name() + " has no action " + foundation::quoted(connection.action));
        if (!source.instancesAre<UIControl>())
            throw IBRefusal("the action " + foundation::quoted(connection.action) + ": " +
                            describeWithClass(description, connection.source) + " is not a control");
    }
}

void checkRequiredOutlets(const IBDescription& description)
{
    // Pairs of source id and outlet name, viewing strings that the description owns, so it must
    // outlive the set. Two connections of the same outlet count as one here.
    std::set<std::pair<std::string_view, std::string_view>> connected;
    for (const IBOutletEntry& connection : description.outlets)
        connected.emplace(connection.source, connection.outlet);
    // Goes through the description's own objects, so nothing is required of the application, which
    // has no entry among them.
    for (const IBObjectEntry& object : description.objects)
        for (const std::string& outlet : object.ibClass->requiredOutlets())
            if (!connected.count({object.id, outlet}))
                throw IBRefusal(describeWithClass(description, object.id) + ": the outlet " + foundation::quoted(outlet) +
                                " is not connected");
}

// Each view has at most one superview, and following superviews up from any
// view ends, within the nesting limit, at a view that has none.
void checkViewTrees(const IBDescription& description)
{
    // From a subview's id to its superview's id. A view that is nobody's subview has no key, and
    // that is how the walk below knows it has reached the top.
    std::map<std::string_view, std::string_view> superviews;
    for (const IBObjectEntry& object : description.objects) {
        // An object of a class that is not a view passes as long as it lists no subviews.
        if (object.subviews.empty())
            continue;
        const std::string where = describeObject(object.id);
        if (!object.ibClass->instancesAre<UIView>())
            throw IBRefusal(describeWithClass(description, object.id) + ": only a view has subviews");
        for (const std::string& id : object.subviews) {
            const IBObjectEntry* subview = description.object(id);
            if (!subview)
                throw IBRefusal(where + ": subview " + foundation::quoted(id) + " is not an object of the description");
            if (!subview->ibClass->instancesAre<UIView>())
                throw IBRefusal(where + ": subview " + foundation::quoted(id) + " is not a view");
            if (subview->ibClass->instancesAre<UIWindow>())
                throw IBRefusal(where + ": subview " + foundation::quoted(id) + " is a window, which is never a subview");
            // emplace() leaves an existing entry alone, so when nothing is added `superview` still
            // holds the first superview listed. That tells a repeat within one list from a claim
            // by two different views.
            auto [superview, added] = superviews.emplace(subview->id, object.id);
            if (!added && superview->second == object.id)
                throw IBRefusal(where + ": subview " + foundation::quoted(id) + " is listed twice");
            if (!added)
                throw IBRefusal(describeObject(id) + " is a subview of both " + foundation::quoted(superview->second) +
                                " and " + foundation::quoted(object.id));
        }
    }
    for (const auto& entry : superviews) {
        // The view itself, then its superviews in order upwards.
        std::vector<std::string_view> path{entry.first};
        for (auto above = superviews.find(path.back()); above != superviews.end();
             above = superviews.find(path.back())) {
            // Where the superview already stands in the path, or the path's old size when it is
            // new. Once it is pushed, first + 1 equals the new size for a new id and is smaller
            // for a repeated one. With a in b and b in a, the path grows from a, b to a, b, a;
            // first is 0, and the chain reads 'a' in 'b' in 'a'.
            const auto first = static_cast<std::size_t>(std::find(path.begin(), path.end(), above->second) - path.begin());
            path.push_back(above->second);
            if (first + 1 < path.size()) {
                std::string chain;
                // Starts at the repeated view rather than at the path's beginning, so a view that
                // merely hangs below the loop is left out of the message.
                for (std::size_t i = first; i < path.size(); ++i)
                    chain += (i == first ? "" : " in ") + foundation::quoted(path[i]);
                throw IBRefusal(describeObject(path[first]) + " is inside itself: " + chain);
            }
            // The path counts the starting view too: 64 views in a line pass and a 65th is
            // refused. The limit also bounds the length of each walk.
            if (path.size() > IBDescription::nestingLimit)
                throw IBRefusal(describeObject(entry.first) + ": views nest more than " +
                                std::to_string(IBDescription::nestingLimit) + " deep");
        }
    }
}

}

void checkDescription(const IBDescription& description)
{
    checkInitialisers(description);
    checkOutlets(description);
    checkActions(description);
    checkRequiredOutlets(description);
    checkViewTrees(description);
}
