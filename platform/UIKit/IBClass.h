#pragma once
// What the interface description may build and connect, class by class: the
// initialisers it may build an object through, the outlets it may fill and the
// actions it may bind a control to. A class describes itself once:
//
//   const IBClass& Controller::interfaceBuilder =
//       IBClass::define<Controller>("Controller", "UIViewController")
//           .outlet("cubeView", &Controller::cubeView)
//           .action("spin", &Controller::spin);
//
// The builder takes its names as C strings, not std::string: a definition
// binds the reference the chain returns, and with a temporary string among
// the arguments GCC cannot tell that reference from one to the temporary
// (-Wdangling-reference), though it is to the registered class.
//
// Outlets and actions are looked up along the superclasses. Initialisers come
// from the nearest class that names any, so that a view is never built
// through the bare init of NSObject. An outlet the class cannot do without is
// a requiredOutlet: a description that leaves it unconnected is refused.

#include "CoreGraphics/CGGeometry.h"
#include "Foundation/Class.h"
#include "Foundation/NSString.h"
#include "Foundation/SEL.h"
#include "UIKit/NSCoder.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

class NSBundle;

class IBClass {
public:
    // Builds an object through one initialiser, with what the coder holds.
    using Initialiser = std::function<bool(NSObject* object, NSCoder* coder)>;
    struct Outlet {
        // Fills the outlet; false when the value is not of the outlet's class.
        std::function<bool(NSObject* owner, NSObject* value)> fill;
        // Whether every object of a class may fill it.
        std::function<bool(const IBClass& valueClass)> accepts;
        bool required = false;
    };

    template <class T>
    static IBClass& define(const char* name, const char* superclass = "")
    {
        IBClass& entry = registerClass(name, superclass, classOf<T>());
        entry.throwInstancePointer_ = [] { throw static_cast<T*>(nullptr); };
        return entry;
    }
    static const IBClass* named(const std::string& name);

    // Whether every instance of this class is a T: T is the class itself, one
    // of its bases, or a protocol it adopts. Asked before any object exists,
    // so the answer comes from the language's own matching of a thrown
    // pointer against a handler for a pointer to a base.
    template <class T>
    bool instancesAre() const
    {
        try {
            throwInstancePointer_();
        } catch (T*) {
            return true;
        } catch (...) {
        }
        return false;
    }

    template <class Base>
    IBClass& initialiser(const char* name, bool (Base::*init)())
    {
        initialisers_[name] = [init](NSObject* object, NSCoder*) { return (cast<Base>(object)->*init)(); };
        return *this;
    }
    template <class Base>
    IBClass& initialiser(const char* name, bool (Base::*init)(NSCoder*))
    {
        initialisers_[name] = [init](NSObject* object, NSCoder* coder) { return (cast<Base>(object)->*init)(coder); };
        return *this;
    }
    template <class Base>
    IBClass& initialiser(const char* name, bool (Base::*init)(CGRect))
    {
        initialisers_[name] = [init](NSObject* object, NSCoder* coder) {
            return (cast<Base>(object)->*init)(coder->decodeCGRectForKey("frame"));
        };
        return *this;
    }
    template <class Base>
    IBClass& initialiser(const char* name, bool (Base::*init)(NSString*, NSBundle*))
    {
        initialisers_[name] = [init](NSObject* object, NSCoder* coder) {
            Ref<NSString> nibName = coder->decodeStringForKey("nibName");
            return (cast<Base>(object)->*init)(nibName, nullptr);
        };
        return *this;
    }

    // An outlet that is a field holding a reference.
    template <class Owner, class Value>
    IBClass& outlet(const char* name, Ref<Value> Owner::*field)
    {
        return addOutlet<Value>(name, [field](NSObject* owner, Value* value) {
            cast<Owner>(owner)->*field = Ref<Value>(value);
        });
    }
    // An outlet filled through a setter.
    template <class Owner, class Value>
    IBClass& outlet(const char* name, void (Owner::*setter)(Value*))
    {
        return addOutlet<Value>(name, [setter](NSObject* owner, Value* value) {
            (cast<Owner>(owner)->*setter)(value);
        });
    }
    template <class Owner, class Value>
    IBClass& requiredOutlet(const char* name, Ref<Value> Owner::*field)
    {
        outlet(name, field);
        outlets_[name].required = true;
        return *this;
    }
    template <class Owner, class Value>
    IBClass& requiredOutlet(const char* name, void (Owner::*setter)(Value*))
    {
        outlet(name, setter);
        outlets_[name].required = true;
        return *this;
    }

    template <class Owner>
    IBClass& action(const char* name, void (Owner::*method)())
    {
        actions_[name] = SEL(method);
        return *this;
    }

    const std::string& name() const { return name_; }
    Class objectClass() const { return class_; }
    const IBClass* superclass() const;

    const Initialiser* findInitialiser(const std::string& name) const;
    const Outlet* findOutlet(const std::string& name) const;
    const SEL* findAction(const std::string& name) const;
    // The names of the required outlets, this class's and its superclasses'.
    std::vector<std::string> requiredOutlets() const;

private:
    IBClass(std::string name, std::string superclass, Class objectClass);
    static IBClass& registerClass(const std::string& name, const std::string& superclass, Class objectClass);

    template <class Value, class Store>
    IBClass& addOutlet(const char* name, Store store)
    {
        Outlet& entry = outlets_[name];
        entry.fill = [store](NSObject* owner, NSObject* value) {
            auto* typed = dynamic_cast<Value*>(value);
            if (value && !typed)
                return false;
            store(owner, typed);
            return true;
        };
        entry.accepts = [](const IBClass& valueClass) { return valueClass.instancesAre<Value>(); };
        entry.required = false;
        return *this;
    }

    template <class T>
    static T* cast(NSObject* object)
    {
        return dynamic_cast<T*>(object);
    }

    std::string name_;
    std::string superclass_;
    Class class_;
    void (*throwInstancePointer_)() = nullptr;
    std::map<std::string, Initialiser> initialisers_;
    std::map<std::string, Outlet> outlets_;
    std::map<std::string, SEL> actions_;
};
