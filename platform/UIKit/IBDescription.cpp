/*
 * Turns the JSON text of an interface description into an IBDescription and refuses keys, classes
 * and events it does not know. read() parses the text, descriptionOf() collects the objects and
 * then the connections, and checkDescription() judges the whole before it is returned. The helpers
 * throw IBRefusal with a message that says where the trouble is, and read() hands that message
 * back in `failure`. Entries only record classes, attributes and ids; no interface object is built
 * here.
 */
#include "UIKit/IBDescription.h"

#include "Foundation/Report.h"
#include "UIKit/IBClass.h"
#include "UIKit/IBPlatformClasses.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <map>
#include <set>

using nlohmann::json;

namespace {

const std::map<std::string, UIControlEvents> controlEvents = {
    {"touchDown", UIControlEventTouchDown},
    {"touchUpInside", UIControlEventTouchUpInside},
    {"touchUpOutside", UIControlEventTouchUpOutside},
};

// The pointer leads into `entry` and lives no longer than it. A key whose value is JSON null still
// gives a pointer, so callers check the type as well.
const json* member(const json& entry, const char* key)
{
    auto found = entry.find(key);
    return found == entry.end() ? nullptr : &*found;
}

// An empty string is refused like a missing one, so an object's id, class and initialiser names
// are never empty.
std::string stringField(const json& entry, const char* key, const std::string& where)
{
    const json* value = member(entry, key);
    if (!value || !value->is_string() || value->get_ref<const std::string&>().empty())
        throw IBRefusal(where + ": needs \"" + key + "\" (a string)");
    return value->get<std::string>();
}

// Refusing unknown keys makes a misspelt one an error instead of a setting silently lost.
void allowOnly(const json& entry, const std::set<std::string>& keys, const std::string& where)
{
    for (const auto& [key, value] : entry.items())
        if (!keys.count(key))
            throw IBRefusal(where + ": unknown key " + foundation::quoted(key));
}

CGRect frameOf(const json& value, const std::string& where)
{
    bool fits = value.is_array() && value.size() == 4;
    // `fits` in the loop's condition keeps value[i] from being read unless the value is a list of
    // four, and stops at the first element that is no number or is out of range.
    for (std::size_t i = 0; fits && i < 4; ++i)
        fits = value[i].is_number() && std::abs(value[i].get<double>()) <= IBDescription::frameLimit;
    // The sizes are read only once all four elements are known to be numbers. The origin may be
    // negative but the size may not: [0, 0, -1, 20] is refused for its width.
    if (!fits || value[2].get<double>() < 0 || value[3].get<double>() < 0)
    {
        const std::string limit = std::to_string(static_cast<int>(IBDescription::frameLimit));
        throw IBRefusal(where + ": frame must be [x, y, width, height], with numbers from -" + limit + " to " + limit +
                        " and a size of 0 or more");
    }
    return CGRectMake(value[0].get<float>(), value[1].get<float>(), value[2].get<float>(), value[3].get<float>());
}

bool boolOf(const json& value, const std::string& key, const std::string& where)
{
    if (!value.is_boolean())
        throw IBRefusal(where + ": " + key + " must be true or false");
    return value.get<bool>();
}

// Unlike stringField(), this accepts an empty string, so a title may be empty.
std::string stringOf(const json& value, const std::string& key, const std::string& where)
{
    if (!value.is_string())
        throw IBRefusal(where + ": " + key + " must be a string");
    return value.get<std::string>();
}

IBObjectEntry objectEntry(const json& entry)
{
    if (!entry.is_object())
        throw IBRefusal("every entry of \"objects\" must be a JSON object");
    IBObjectEntry object;
    object.id = stringField(entry, "id", "an object");
    const std::string where = describeObject(object.id);
    const std::string className = stringField(entry, "class", where);
    object.ibClass = IBClass::named(className);
    if (!object.ibClass)
        throw IBRefusal(where + ": unknown class " + foundation::quoted(className));
    object.initialiser = stringField(entry, "initializer", where);

    IBAttributes& attributes = object.attributes;
    // An attribute that is left out is not touched here and keeps what IBAttributes starts with.
    for (const auto& [key, value] : entry.items()) {
        if (key == "id" || key == "class" || key == "initializer")
            continue;
        if (key == "frame")
            attributes.frame = frameOf(value, where);
        else if (key == "hidden")
            attributes.hidden = boolOf(value, key, where);
        else if (key == "userInteractionEnabled")
            attributes.userInteractionEnabled = boolOf(value, key, where);
        else if (key == "multipleTouchEnabled")
            attributes.multipleTouchEnabled = boolOf(value, key, where);
        else if (key == "title")
            attributes.title = stringOf(value, key, where);
        else if (key == "nibName")
            attributes.nibName = stringOf(value, key, where);
        else if (key == "subviews") {
            if (!value.is_array())
                throw IBRefusal(where + ": subviews must be a list of ids");
            for (const json& subview : value) {
                if (!subview.is_string())
                    throw IBRefusal(where + ": subviews must be a list of ids");
                // Only the id is kept, in the order listed: the subview's own entry may come later
                // in "objects", so it cannot be looked up yet.
                object.subviews.push_back(subview.get<std::string>());
            }
        } else {
            throw IBRefusal(where + ": unknown attribute " + foundation::quoted(key));
        }
    }
    return object;
}

void readConnection(const json& connection, IBDescription& description)
{
    const std::string where = "a connection";
    if (!connection.is_object())
        throw IBRefusal("every entry of \"connections\" must be a JSON object");
    // An entry with both "outlet" and "action" is taken for an outlet connection, and allowOnly()
    // then refuses it for its "action" key.
    if (member(connection, "outlet")) {
        allowOnly(connection, {"source", "outlet", "destination"}, "an outlet connection");
        description.outlets.push_back({stringField(connection, "source", where),
                                       stringField(connection, "outlet", where),
                                       stringField(connection, "destination", where)});
    } else if (member(connection, "action")) {
        allowOnly(connection, {"source", "event", "action", "target"}, "an action connection");
        IBActionEntry action;
        action.source = stringField(connection, "source", where);
        action.action = stringField(connection, "action", where);
        action.target = stringField(connection, "target", where);
        // Read after the action's name so that a missing event can be reported with the action it
        // belongs to.
        const std::string event = stringField(connection, "event", "the action " + foundation::quoted(action.action));
        auto known = controlEvents.find(event);
        if (known == controlEvents.end())
            throw IBRefusal("the action " + foundation::quoted(action.action) + ": unknown event " + foundation::quoted(event));
        action.event = known->second;
        description.actions.push_back(std::move(action));
    } else {
        throw IBRefusal("a connection needs an \"outlet\" or an \"action\"");
    }
}

IBDescription descriptionOf(const json& document)
{
    if (!document.is_object())
        throw IBRefusal("the description must be a JSON object");
    for (const auto& [key, value] : document.items())
        if (key != "objects" && key != "connections")
            throw IBRefusal("unknown section " + foundation::quoted(key));
    const json* objects = member(document, "objects");
    if (!objects || !objects->is_array())
        throw IBRefusal("needs \"objects\", a list");
    // Connections may be left out altogether, while "objects" must be there, though its list may
    // be empty.
    const json* connections = member(document, "connections");
    if (connections && !connections->is_array())
        throw IBRefusal("\"connections\" must be a list");

    IBDescription description;
    for (const json& entry : *objects)
        description.addObject(objectEntry(entry));
    if (connections)
        for (const json& connection : *connections)
            readConnection(connection, description);
    return description;
}

}

// On success `failure` is left as it was, so the returned optional, not the string, tells whether
// the text was accepted.
std::optional<IBDescription> IBDescription::read(std::string_view text, std::string& failure)
{
    // Has to come before descriptionOf(), because objectEntry() looks each class up by name and
    // refuses one that is not registered.
    registerPlatformClasses();
    json document;
    try {
        document = json::parse(text);
    } catch (const json::exception& error) {
        std::string what = error.what();
        // "[json.exception.parse_error.101] parse error at line 3, column 5: ..."
        if (auto at = what.find("] "); at != std::string::npos)
            what = what.substr(at + 2);
        failure = "not valid JSON: " + what;
        return std::nullopt;
    }
    try {
        IBDescription description = descriptionOf(document);
        checkDescription(description);
        return description;
    } catch (const IBRefusal& refusal) {
        failure = refusal.what();
        return std::nullopt;
    }
}

void IBDescription::addObject(IBObjectEntry object)
{
    // emplace() adds nothing when the id is already there, and its false is the test for
    // duplicates. objects.size() is taken before the push_back below, so the first object is
    // indexed as 0, its own position. Reordering or removing objects later would leave index_
    // pointing at the wrong entries.
    if (object.id == applicationId || !index_.emplace(object.id, objects.size()).second)
        throw IBRefusal(describeObject(object.id) + ": the id is already taken");
    objects.push_back(std::move(object));
}

const IBObjectEntry* IBDescription::object(std::string_view id) const
{
    auto found = index_.find(id);
    return found == index_.end() ? nullptr : &objects[found->second];
}

// The application has a class but no entry in `objects`, so it is answered first; addObject()
// refuses its id, so no entry can be hidden by this. An id that nobody has gives null.
const IBClass* IBDescription::classOfId(std::string_view id) const
{
    if (id == applicationId)
        return IBClass::named("UIApplication");
    const IBObjectEntry* entry = object(id);
    return entry ? entry->ibClass : nullptr;
}

std::string describeObject(std::string_view id)
{
    return "object " + foundation::quoted(id);
}
