/*
 * Turns the text of an interface description into live, connected objects. The text is first read
 * into an IBDescription; a Builder then makes the objects one by one, each initialiser drawing its
 * saved values from an EntryCoder, and joins subviews, outlets and actions once all of them exist.
 * A step that cannot be done throws IBRefusal, which instantiateText turns into a false result and
 * a reason. The caller's list is filled only after the whole build has succeeded.
 */
#include "UIKit/UINib.h"

#include "Foundation/InitFailure.h"
#include "Foundation/Report.h"
#include "UIKit/IBClass.h"
#include "UIKit/IBDescription.h"
#include "UIKit/UIApplication.h"
#include "UIKit/UIControl.h"
#include "UIKit/UIView.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

namespace {

// The values an archived object was saved with: its entry in the description.
class EntryCoder final : public NSCoder {
public:
    explicit EntryCoder(const IBAttributes& attributes) : attributes_(attributes) {}

    // Tells a value that was saved from one left out, which the decoders cannot: with hidden saved
    // as false this gives true, with hidden absent it gives false, and decodeBoolForKey answers
    // false both times.
    bool containsValueForKey(const std::string& key) const override
    {
        const IBAttributes& a = attributes_;
        return (key == "frame" && a.frame) || (key == "hidden" && a.hidden) ||
               (key == "userInteractionEnabled" && a.userInteractionEnabled) ||
               (key == "multipleTouchEnabled" && a.multipleTouchEnabled) || (key == "title" && a.title) ||
               (key == "nibName" && a.nibName);
    }
    bool decodeBoolForKey(const std::string& key) const override
    {
        // A key that names no boolean leaves the pointer null, so asking for "title" here gives
        // false rather than failing.
        const std::optional<bool>* value = key == "hidden"                   ? &attributes_.hidden
                                           : key == "userInteractionEnabled" ? &attributes_.userInteractionEnabled
                                           : key == "multipleTouchEnabled"   ? &attributes_.multipleTouchEnabled
                                                                             : nullptr;
        return value && value->value_or(false);
    }
    Ref<NSString> decodeStringForKey(const std::string& key) const override
    {
        const std::optional<std::string>* value = key == "title"     ? &attributes_.title
                                                  : key == "nibName" ? &attributes_.nibName
                                                                     : nullptr;
        return value && *value ? NSString::stringWithUTF8String(**value) : nullptr;
    }
    CGRect decodeCGRectForKey(const std::string& key) const override
    {
        return key == "frame" ? attributes_.frame.value_or(CGRectZero) : CGRectZero;
    }

private:
    // Only a reference: the coder must not be used once the description that owns the entry is
    // gone.
    const IBAttributes& attributes_;
};

// Builds a checked description: what can still fail is an initialiser that
// gives no object (a view without OpenGL ES, say).
class Builder {
public:
    Builder(const IBDescription& description, UIApplication* application)
        : description_(description), application_(application)
    {
    }

    void build()
    {
        // Objects come first, in a pass of their own, because a subview or connection may name an
        // id listed further down.
        for (const IBObjectEntry& object : description_.objects)
            make(object);
        // Subviews are added in the order their parent lists them.
        for (const IBObjectEntry& object : description_.objects)
            for (const std::string& subview : object.subviews)
                as<UIView>(object.id)->addSubview(as<UIView>(subview));
        // The outlet is looked up on the source's class and dereferenced unchecked, so its name
        // must have been verified when the description was read.
        for (const IBOutletEntry& connection : description_.outlets)
            if (!description_.classOfId(connection.source)->findOutlet(connection.outlet)->fill(
                    objectOfId(connection.source), objectOfId(connection.destination)))
                throw IBRefusal("the outlet " + foundation::quoted(connection.outlet) + " of " +
                                describeObject(connection.source) + " cannot hold " +
                                describeObject(connection.destination));
        for (const IBActionEntry& connection : description_.actions)
            as<UIControl>(connection.source)
                ->addTarget(objectOfId(connection.target),
                            *description_.classOfId(connection.target)->findAction(connection.action),
                            connection.event);
    }

    std::vector<Ref<NSObject>> objects() const
    {
        std::vector<Ref<NSObject>> all;
        // Walks the description rather than the map, which sorts by id: "window" listed before
        // "button" stays first here.
        for (const IBObjectEntry& object : description_.objects)
            all.push_back(built_.at(object.id));
        return all;
    }

private:
    void make(const IBObjectEntry& object)
    {
        Ref<NSObject> made = object.ibClass->objectClass().alloc();
        Ref<EntryCoder> coder = Ref<EntryCoder>::adopt(new EntryCoder(object.attributes));
        // A reason noted from here on is this initialiser's.
        foundation::takeInitFailure();
        if (!(*object.ibClass->findInitialiser(object.initialiser))(made, coder))
            throw IBRefusal(describeObject(object.id) + " (" + object.ibClass->name() + "): " + object.initialiser +
                            " gave no object");
        // Stored only once its initialiser has succeeded, so the map never holds a half-made
        // object.
        built_[object.id] = std::move(made);
    }

    NSObject* objectOfId(const std::string& id) const
    {
        // The application is not built here and so is not in the map; its reserved id is answered
        // first.
        if (id == IBDescription::applicationId) {
            if (!application_)
                throw IBRefusal("a connection names the application, and there is none");
            return application_;
        }
        return built_.at(id);
    }

    template <class T>
    T* as(const std::string& id) const
    {
        // Tests the object really made, so a mismatch becomes a refusal instead of a null pointer
        // used by the caller.
        auto* object = dynamic_cast<T*>(objectOfId(id));
        if (!object)
            throw IBRefusal(describeObject(id) + " is not of the class its entry names");
        return object;
    }

    const IBDescription& description_;
    UIApplication* application_;
    // Holds the objects alive while they are being connected; on a refusal these references go
    // with the Builder.
    std::map<std::string, Ref<NSObject>> built_;
};

}

bool UINib::instantiateText(const std::string& text, UIApplication* application,
                            std::vector<Ref<NSObject>>& objects, std::string& failure)
{
    const std::optional<IBDescription> description = IBDescription::read(text, failure);
    if (!description)
        return false;
    try {
        Builder builder(*description, application);
        builder.build();
        // Reached only if build() did not throw, so a refusal leaves the caller's vector as it
        // was.
        objects = builder.objects();
        return true;
    } catch (const IBRefusal& refusal) {
        // Whatever was connected to the application goes with the rest.
        if (application)
            application->setDelegate(nullptr);
        failure = refusal.what();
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
    // An empty file inserts no characters and sets the stream's failbit, but str() still gives an
    // empty text, which is left to the description's reader to judge.
    text << file.rdbuf();
    return instantiateText(text.str(), application, objects, failure);
}
