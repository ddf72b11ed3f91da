/*
 * Keeps the registry of classes by name and answers lookups along their superclasses. define puts
 * an entry here through registerClass, and the chained calls then fill it in. Superclasses are
 * stored as names and resolved at each lookup, so classes may register in any order; an
 * unregistered name ends the chain.
 */
#include "UIKit/IBClass.h"

#include <algorithm>
#include <memory>

namespace {
std::map<std::string, std::unique_ptr<IBClass>>& registry()
{
    // Built on first use, because classes may register from static initialisers, whose order
    // across source files is not fixed.
    static std::map<std::string, std::unique_ptr<IBClass>> classes;
    return classes;
}
}

IBClass::IBClass(std::string name, std::string superclass, Class objectClass)
    : name_(std::move(name)), superclass_(std::move(superclass)), class_(objectClass)
{
}

IBClass& IBClass::registerClass(const std::string& name, const std::string& superclass, Class objectClass)
{
    auto& slot = registry()[name];
    // Registering a name again destroys the earlier entry, and pointers to it with it.
    slot.reset(new IBClass(name, superclass, objectClass));
    return *slot;
}

const IBClass* IBClass::named(const std::string& name)
{
    auto found = registry().find(name);
    return found == registry().end() ? nullptr : found->second.get();
}

const IBClass* IBClass::superclass() const
{
    return superclass_.empty() ? nullptr : named(superclass_);
}

const IBClass::Initialiser* IBClass::findInitialiser(const std::string& name) const
{
    for (const IBClass* c = this; c; c = c->superclass()) {
        if (c->initialisers_.empty())
            continue;
        auto found = c->initialisers_.find(name);
        // The nearest class with initialisers decides, even when it lacks this name; its
        // superclasses are not asked.
        return found == c->initialisers_.end() ? nullptr : &found->second;
    }
    return nullptr;
}

const IBClass::Outlet* IBClass::findOutlet(const std::string& name) const
{
    for (const IBClass* c = this; c; c = c->superclass())
        if (auto found = c->outlets_.find(name); found != c->outlets_.end())
            return &found->second;
    return nullptr;
}

const SEL* IBClass::findAction(const std::string& name) const
{
    for (const IBClass* c = this; c; c = c->superclass())
        if (auto found = c->actions_.find(name); found != c->actions_.end())
            return &found->second;
    return nullptr;
}

std::vector<std::string> IBClass::requiredOutlets() const
{
    std::vector<std::string> names;
    // A name required at several levels is listed once, nearest class first.
    for (const IBClass* c = this; c; c = c->superclass())
        for (const auto& [name, outlet] : c->outlets_)
            if (outlet.required && std::find(names.begin(), names.end(), name) == names.end())
                names.push_back(name);
    return names;
}
