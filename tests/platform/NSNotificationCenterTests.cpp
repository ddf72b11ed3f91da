/*
 * Checks that posting a notification calls the blocks registered under its name, in the order they
 * were added, before the post returns. Both tests use the process-wide default center, so each has
 * notification names of its own and takes its observers out again. The blocks hold references to
 * the test's locals, and an observer left behind could be called after those are gone.
 */
#include "Foundation/NSNotificationCenter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(NSNotificationCenter, EachObserverOfTheNameGetsTheNotificationUntilItIsRemoved)
{
    NSNotificationCenter* center = NSNotificationCenter::defaultCenter();
    std::vector<std::string> heard;
    Ref<NSObject> sender = alloc<NSObject>();
    Ref<NSObject> first = center->addObserverForName(NSString::literal("Test.Rang"), [&](NSNotification* n) {
        heard.push_back("first " + n->name()->UTF8String());
        EXPECT_EQ(n->object(), sender.get());
        // The cast gives null for a missing or differently typed value, so the check below tests
        // the pointer before using it.
        auto* what = dynamic_cast<NSString*>(n->userInfo()->objectForKey(NSString::literal("what")));
        EXPECT_TRUE(what && what->UTF8String() == "bell");
    });
    Ref<NSObject> second = center->addObserverForName(NSString::literal("Test.Rang"),
                                                      [&](NSNotification*) { heard.push_back("second"); });
    Ref<NSObject> other = center->addObserverForName(NSString::literal("Test.Knocked"),
                                                     [&](NSNotification*) { heard.push_back("other"); });
    // The object comes before its key, and the null pointer ends the list.
    Ref<NSDictionary> info =
        NSDictionary::dictionaryWithObjectsAndKeys(NSString::literal("bell"), NSString::literal("what"), nullptr);

    center->postNotificationName(NSString::literal("Test.Rang"), sender, info);
    center->removeObserver(first);
    center->postNotificationName(NSString::literal("Test.Rang"), sender, info);
    center->removeObserver(second);
    center->removeObserver(other);
    center->postNotificationName(NSString::literal("Test.Rang"), sender, info);

    // The first post reaches both observers, the second only the one left, the third nobody;
    // "other" listens to a name that is never posted.
    EXPECT_EQ(heard, (std::vector<std::string>{"first Test.Rang", "second", "second"}));
}

TEST(NSNotificationCenter, AnObserverMayRemoveItselfWhileBeingNotified)
{
    NSNotificationCenter* center = NSNotificationCenter::defaultCenter();
    int calls = 0;
    // Declared ahead of the registration so that the block can refer to it; by the time of the
    // post it holds the observer to remove.
    Ref<NSObject> observer;
    observer = center->addObserverForName(NSString::literal("Test.Once"), [&](NSNotification*) {
        ++calls;
        // The center is in the middle of delivering this very notification, so its list of
        // observers changes under it. The second post then finds no one, and calls stays 1.
        center->removeObserver(observer);
    });
    center->postNotificationName(NSString::literal("Test.Once"), nullptr);
    center->postNotificationName(NSString::literal("Test.Once"), nullptr);
    EXPECT_EQ(calls, 1);
}

}
