/*
 * Keeps the observers in one list under a mutex. Posting picks the blocks with a matching name
 * under the lock, then calls them without it; the shared pointers keep a block alive even if its
 * observer is removed meanwhile.
 */
#include "Foundation/NSNotificationCenter.h"

#include <algorithm>

Ref<NSNotification> NSNotification::notificationWithName(NSString* name, NSObject* object, NSDictionary* userInfo)
{
    Ref<NSNotification> notification = alloc<NSNotification>();
    notification->name_ = Ref<NSString>(name);
    notification->object_ = Ref<NSObject>(object);
    notification->userInfo_ = Ref<NSDictionary>(userInfo);
    return notification;
}

NSNotificationCenter* NSNotificationCenter::defaultCenter()
{
    static const Ref<NSNotificationCenter> center = alloc<NSNotificationCenter>();
    return center;
}

Ref<NSObject> NSNotificationCenter::addObserverForName(NSString* name, Block block)
{
    // A bare object whose address is the observer's identity; the list's own reference keeps that
    // address from being reused while it is registered.
    Ref<NSObject> token = alloc<NSObject>();
    std::lock_guard lock(mutex_);
    // No name is stored as an empty one, so it does not stand for every name.
    observers_.push_back({token, name ? name->UTF8String() : std::string(), std::make_shared<Block>(std::move(block))});
    return token;
}

void NSNotificationCenter::removeObserver(NSObject* observer)
{
    std::lock_guard lock(mutex_);
    std::erase_if(observers_, [observer](const Observer& each) { return each.token == observer; });
}

void NSNotificationCenter::postNotificationName(NSString* name, NSObject* object, NSDictionary* userInfo)
{
    if (!name)
        return;
    Ref<NSNotification> notification = NSNotification::notificationWithName(name, object, userInfo);
    // Called outside the lock: a block may add or remove observers.
    std::vector<std::shared_ptr<Block>> called;
    {
        std::lock_guard lock(mutex_);
        for (const Observer& each : observers_)
            if (each.name == name->UTF8String())
                called.push_back(each.block);
    }
    // Works from a snapshot: an observer added by one of these blocks misses this notification,
    // and one removed by them still gets it.
    for (const std::shared_ptr<Block>& block : called)
        (*block)(notification);
}
