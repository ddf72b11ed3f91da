#include "UIKit/UINib.h"

#include "UIKit/IBClass.h"
#include "UIKit/IBPlatformClasses.h"
#include "UIKit/UIApplication.h"
#include "UIKit/UIControl.h"
#include "UIKit/UIView.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

using nlohmann::json;

namespace {

class LoadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

const std::string applicationId = "application";

// The values an archived object was saved with: its entry in the description.
class JSONCoder final : public NSCoder {
public:
    explicit JSONCoder(const json& entry) : entry_(entry) {}

    bool containsValueForKey(const std::string& key) const override { return entry_.contains(key); }
    bool decodeBoolForKey(const std::string& key) const override
    {
        return entry_.contains(key) && entry_[key].get<bool>();
    }
    Ref<NSString> decodeStringForKey(const std::string& key) const override
    {
        return entry_.contains(key) ? NSString::stringWithUTF8String(entry_[key].get<std::string>()) : nullptr;
    }
    CGRect decodeCGRectForKey(const std::string& key) const override
    {
        if (!entry_.contains(key))
            return CGRectZero;
        const json& r = entry_[key];
        return CGRectMake(r[0].get<float>(), r[1].get<float>(), r[2].get<float>(), r[3].get<float>());
    }

private:
    const json& entry_;
};

const std::map<std::string, UIControlEvents> controlEvents = {
    {"touchDown", UIControlEventTouchDown},
    {"touchUpInside", UIControlEventTouchUpInside},
    {"touchUpOutside", UIControlEventTouchUpOutside},
};

std::string describe(const std::string& id)
{
    return "object '" + id + "'";
}

void checkAttributes(const std::string& id, const json& entry)
{
    static const std::set<std::string> known = {"id", "class", "initializer", "frame", "hidden",
                                                "userInteractionEnabled", "multipleTouchEnabled",
                                                "title", "nibName", "subviews"};
    for (const auto& [key, value] : entry.items()) {
        if (!known.count(key))
            throw LoadError(describe(id) + ": unknown attribute '" + key + "'");
        if (key == "frame") {
            bool fourNumbers = value.is_array() && value.size() == 4;
            for (std::size_t i = 0; fourNumbers && i < 4; ++i)
                fourNumbers = value[i].is_number();
            if (!fourNumbers || value[2].get<double>() < 0 || value[3].get<double>() < 0)
                throw LoadError(describe(id) + ": frame must be [x, y, width, height] with a size of 0 or more");
        } else if (key == "hidden" || key == "userInteractionEnabled" || key == "multipleTouchEnabled") {
            if (!value.is_boolean())
                throw LoadError(describe(id) + ": " + key + " must be true or false");
        } else if (key == "title" || key == "nibName" || key == "class" || key == "initializer") {
            if (!value.is_string())
                throw LoadError(describe(id) + ": " + key + " must be a string");
        } else if (key == "subviews") {
            if (!value.is_array())
                throw LoadError(describe(id) + ": subviews must be a list of ids");
            for (const json& subview : value)
                if (!subview.is_string())
                    throw LoadError(describe(id) + ": subviews must be a list of ids");
        }
    }
}

const std::string& stringField(const json& entry, const char* key, const std::string& where)
{
    if (!entry.contains(key) || !entry[key].is_string())
        throw LoadError(where + ": needs \"" + key + "\" (a string)");
    return entry[key].get_ref<const std::string&>();
}

class Loader {
public:
    explicit Loader(UIApplication* application) : application_(application) {}

    void load(const json& document)
    {
        if (!document.is_object())
            throw LoadError("the description must be a JSON object");
        for (const auto& [key, value] : document.items())
            if (key != "objects" && key != "connections")
                throw LoadError("unknown section '" + key + "'");
        if (!document.contains("objects") || !document["objects"].is_array())
            throw LoadError("needs \"objects\", a list");
        const json& entries = document["objects"];
        const json connections = document.value("connections", json::array());
        if (!connections.is_array())
            throw LoadError("\"connections\" must be a list");

        for (const json& entry : entries)
            declare(entry);
        for (const json& connection : connections)
            checkConnection(connection);
        for (const json& entry : entries)
            build(entry);
        for (const json& entry : entries)
            addSubviews(entry);
        for (const json& connection : connections)
            connect(connection);
    }

    std::vector<Ref<NSObject>> objects() const
    {
        std::vector<Ref<NSObject>> all;
        for (const std::string& id : order_)
            all.push_back(built_.at(id));
        return all;
    }

private:
    void declare(const json& entry)
    {
        if (!entry.is_object())
            throw LoadError("every entry of \"objects\" must be a JSON object");
        const std::string& id = stringField(entry, "id", "an object");
        if (id == applicationId || classes_.count(id))
            throw LoadError(describe(id) + ": the id is already taken");
        const std::string& className = stringField(entry, "class", describe(id));
        const IBClass* ibClass = IBClass::named(className);
        if (!ibClass)
            throw LoadError(describe(id) + ": unknown class '" + className + "'");
        const std::string& initialiser = stringField(entry, "initializer", describe(id));
        if (!ibClass->findInitialiser(initialiser))
            throw LoadError(describe(id) + ": " + className + " has no initialiser '" + initialiser + "'");
        checkAttributes(id, entry);
        classes_[id] = ibClass;
        order_.push_back(id);
    }

    const IBClass* classOfId(const json& connection, const char* key) const
    {
        const std::string& id = stringField(connection, key, "a connection");
        if (id == applicationId)
            return IBClass::named("UIApplication");
        auto found = classes_.find(id);
        if (found == classes_.end())
            throw LoadError("a connection names '" + id + "', which is not an object of the description");
        return found->second;
    }

    void checkConnection(const json& connection)
    {
        if (!connection.is_object())
            throw LoadError("every entry of \"connections\" must be a JSON object");
        const IBClass* source = classOfId(connection, "source");
        if (connection.contains("outlet")) {
            const std::string& outlet = stringField(connection, "outlet", "a connection");
            classOfId(connection, "destination");
            if (!source->findOutlet(outlet))
                throw LoadError(source->name() + " has no outlet '" + outlet + "'");
        } else if (connection.contains("action")) {
            const std::string& action = stringField(connection, "action", "a connection");
            const IBClass* target = classOfId(connection, "target");
            if (!target->findAction(action))
                throw LoadError(target->name() + " has no action '" + action + "'");
            const std::string& event = stringField(connection, "event", "the action '" + action + "'");
            if (!controlEvents.count(event))
                throw LoadError("the action '" + action + "': unknown event '" + event + "'");
        } else {
            throw LoadError("a connection needs an \"outlet\" or an \"action\"");
        }
    }

    void build(const json& entry)
    {
        const std::string& id = entry["id"].get_ref<const std::string&>();
        const IBClass* ibClass = classes_.at(id);
        const std::string& initialiser = entry["initializer"].get_ref<const std::string&>();
        Ref<NSObject> object = ibClass->objectClass().alloc();
        Ref<JSONCoder> coder = Ref<JSONCoder>::adopt(new JSONCoder(entry));
        if (!(*ibClass->findInitialiser(initialiser))(object, coder))
            throw LoadError(describe(id) + " (" + ibClass->name() + "): " + initialiser + " gave no object");
        built_[id] = std::move(object);
    }

    NSObject* objectOfId(const std::string& id) const
    {
        if (id == applicationId)
            return application_;
        return built_.at(id);
    }

    void addSubviews(const json& entry)
    {
        if (!entry.contains("subviews"))
            return;
        const std::string& id = entry["id"].get_ref<const std::string&>();
        auto* view = dynamic_cast<UIView*>(objectOfId(id));
        if (!view)
            throw LoadError(describe(id) + ": only a view has subviews");
        for (const json& subviewId : entry["subviews"]) {
            const std::string& name = subviewId.get_ref<const std::string&>();
            if (!built_.count(name))
                throw LoadError(describe(id) + ": subview '" + name + "' is not an object of the description");
            auto* subview = dynamic_cast<UIView*>(objectOfId(name));
            if (!subview || subview == view)
                throw LoadError(describe(id) + ": subview '" + name + "' is not a view");
            view->addSubview(subview);
        }
    }

    void connect(const json& connection)
    {
        const std::string& sourceId = connection["source"].get_ref<const std::string&>();
        NSObject* source = objectOfId(sourceId);
        const IBClass* sourceClass = classOfId(connection, "source");
        if (connection.contains("outlet")) {
            const std::string& outlet = connection["outlet"].get_ref<const std::string&>();
            const std::string& destinationId = connection["destination"].get_ref<const std::string&>();
            if (!(*sourceClass->findOutlet(outlet))(source, objectOfId(destinationId)))
                throw LoadError("the outlet '" + outlet + "' of " + describe(sourceId) + " cannot hold " +
                                describe(destinationId));
            return;
        }
        const std::string& action = connection["action"].get_ref<const std::string&>();
        auto* control = dynamic_cast<UIControl*>(source);
        if (!control)
            throw LoadError("the action '" + action + "': " + describe(sourceId) + " is not a control");
        const IBClass* targetClass = classOfId(connection, "target");
        const std::string& targetId = connection["target"].get_ref<const std::string&>();
        control->addTarget(objectOfId(targetId), *targetClass->findAction(action),
                           controlEvents.at(connection["event"].get_ref<const std::string&>()));
    }

    UIApplication* application_;
    std::map<std::string, const IBClass*> classes_;
    std::vector<std::string> order_;
    std::map<std::string, Ref<NSObject>> built_;
};

}

bool UINib::instantiateText(const std::string& text, UIApplication* application,
                            std::vector<Ref<NSObject>>& objects, std::string& failure)
{
    registerPlatformClasses();
    json document;
    try {
        document = json::parse(text);
    } catch (const json::parse_error& error) {
        std::string what = error.what();
        // "[json.exception.parse_error.101] parse error at line 3, column 5: ..."
        if (auto at = what.find("parse error"); at != std::string::npos)
            what = what.substr(at);
        failure = "not valid JSON: " + what;
        return false;
    }
    try {
        Loader loader(application);
        loader.load(document);
        objects = loader.objects();
        return true;
    } catch (const LoadError& error) {
        // Whatever was connected to the application goes with the rest.
        if (application)
            application->setDelegate(nullptr);
        failure = error.what();
        return false;
    }
}

bool UINib::instantiate(const std::string& path, UIApplication* application, std::vector<Ref<NSObject>>& objects,
                        std::string& failure)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        failure = std::string("cannot be read: ") + std::strerror(errno);
        return false;
    }
    std::ostringstream text;
    text << file.rdbuf();
    return instantiateText(text.str(), application, objects, failure);
}
