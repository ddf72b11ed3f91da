#pragma once
// Notifications: a name, the object that posts it and what it tells, handed
// to every observer of that name. Posting calls the observers at once, on the
// posting thread, in the order they were added.

#include "Foundation/NSDictionary.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class NSNotification : public NSObject {
public:
    static Ref<NSNotification> notificationWithName(NSString* name, NSObject* object, NSDictionary* userInfo);

    NSString* name() const { return name_; }
    NSObject* object() const { return object_; }
    NSDictionary* userInfo() const { return userInfo_; }

protected:
    ~NSNotification() override = default;

private:
    Ref<NSString> name_;
    Ref<NSObject> object_;
    Ref<NSDictionary> userInfo_;
};

class NSNotificationCenter : public NSObject {
public:
    using Block = std::function<void(NSNotification*)>;

    static NSNotificationCenter* defaultCenter();

    // Any thread. The block runs for each notification of that name until
    // the returned observer is removed; one already running on another
    // thread may still finish after that, so it keeps what it touches.
    Ref<NSObject> addObserverForName(NSString* name, Block block);
    void removeObserver(NSObject* observer);
    // Any thread.
    void postNotificationName(NSString* name, NSObject* object, NSDictionary* userInfo = nullptr);

protected:
    ~NSNotificationCenter() override = default;

private:
    struct Observer {
        Ref<NSObject> token;
        std::string name;
        std::shared_ptr<Block> block;
    };
    std::mutex mutex_;
    std::vector<Observer> observers_;   // guarded by mutex_
};
