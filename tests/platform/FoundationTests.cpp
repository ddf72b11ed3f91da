#include "Foundation/NSAutoreleasePool.h"
#include "Foundation/NSDictionary.h"
#include "Foundation/NSNumber.h"
#include "Foundation/NSRunLoop.h"
#include "Foundation/NSSet.h"

#include "HeadlessHost.h"

#include <gtest/gtest.h>

#include "Foundation/AvailableMemory.h"
#include "Foundation/MemoryPages.h"
#include "Foundation/NSLog.h"
#include "Foundation/Report.h"
#include "Foundation/WorkGroup.h"
#include "Foundation/WorkQueue.h"
#include "LogCapture.h"
#include "ScratchFolder.h"
#include "backend/Clock.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <future>
#include <mutex>
#include <thread>

#include <optional>
#include <string>
#include <vector>

namespace {

// Records when it goes.
class Witness : public NSObject {
public:
    std::vector<std::string>* log = nullptr;
    std::string name;
    int fired = 0;
    void tick() { ++fired; }

protected:
    ~Witness() override
    {
        if (log)
            log->push_back(name);
    }
};

Ref<Witness> witness(std::vector<std::string>& log, std::string name)
{
    Ref<Witness> object = alloc<Witness>();
    object->log = &log;
    object->name = std::move(name);
    return object;
}

TEST(Ref, AssigningTheObjectAlreadyHeldKeepsItHeldOnce)
{
    std::vector<std::string> gone;
    Ref<Witness> held = witness(gone, "a");
    Witness* raw = held;
    held = Ref<Witness>(raw);
    EXPECT_TRUE(gone.empty());
    EXPECT_EQ(raw->retainCount(), 1u);
    held = nullptr;
    EXPECT_EQ(gone, std::vector<std::string>{"a"});
}

TEST(Ref, MakeYieldsNoObjectWhenTheInitialiserGivesUp)
{
    struct Refusing : NSObject {
        bool initRefusing() { return false; }
    };
    EXPECT_EQ(make<Refusing>(&Refusing::initRefusing), nullptr);
}

TEST(Ref, ReferencesTakenAndGivenUpOnManyThreadsAtOnceKeepTheCountRight)
{
    std::vector<std::string> gone;
    Ref<NSObject> shared = witness(gone, "shared");
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&shared] {
            for (int i = 0; i < 100'000; ++i)
                Ref<NSObject> copy = shared;
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(shared->retainCount(), 1u);
    shared = nullptr;
    EXPECT_EQ(gone, std::vector<std::string>{"shared"});
}

TEST(NSAutoreleasePool, KeepsAutoreleasedObjectsUntilItGoes)
{
    std::vector<std::string> gone;
    Ref<NSAutoreleasePool> outer = make<NSAutoreleasePool>(&NSAutoreleasePool::init);
    {
        Ref<NSAutoreleasePool> inner = make<NSAutoreleasePool>(&NSAutoreleasePool::init);
        witness(gone, "inner").leak()->autorelease();
        EXPECT_TRUE(gone.empty());
        inner = nullptr;
        EXPECT_EQ(gone, std::vector<std::string>{"inner"});
    }
    witness(gone, "outer").leak()->autorelease();
    EXPECT_EQ(outer->count(), 1u);
    outer = nullptr;
    EXPECT_EQ(gone, (std::vector<std::string>{"inner", "outer"}));
}

TEST(NSAutoreleasePool, EachThreadAutoreleasesIntoItsOwnPools)
{
    std::vector<std::string> gone;
    Ref<NSAutoreleasePool> mainPool = make<NSAutoreleasePool>(&NSAutoreleasePool::init);
    std::size_t inWorkerPool = 0;
    std::thread worker([&] {
        Ref<NSAutoreleasePool> pool = make<NSAutoreleasePool>(&NSAutoreleasePool::init);
        witness(gone, "worker's").leak()->autorelease();
        inWorkerPool = pool->count();
    });
    worker.join();
    EXPECT_EQ(inWorkerPool, 1u);
    EXPECT_EQ(mainPool->count(), 0u);
    EXPECT_EQ(gone, std::vector<std::string>{"worker's"});
    witness(gone, "main's").leak()->autorelease();
    EXPECT_EQ(mainPool->count(), 1u);
}

TEST(NSDictionary, PairsValuesWithKeysUpToTheEndMark)
{
    NSString* retained = NSString::literal("retained");
    NSString* format = NSString::literal("format");
    NSString* rgba = NSString::literal("RGBA8");
    Ref<NSDictionary> dictionary =
        NSDictionary::dictionaryWithObjectsAndKeys(NSNumber::numberWithBool(false), retained, rgba, format, nullptr);
    ASSERT_EQ(dictionary->count(), 2u);
    auto* number = dynamic_cast<NSNumber*>(dictionary->objectForKey(NSString::literal("retained")));
    ASSERT_NE(number, nullptr);
    EXPECT_FALSE(number->boolValue());
    EXPECT_EQ(dictionary->objectForKey(format), rgba);
}

TEST(NSSet, AnswersInTheOrderItsMembersWereGiven)
{
    std::vector<std::string> gone;
    Ref<Witness> a = witness(gone, "a");
    Ref<Witness> b = witness(gone, "b");
    Ref<NSSet<Witness>> set = NSSet<Witness>::setWithObjects({b, a, b});
    ASSERT_EQ(set->count(), 2u);
    EXPECT_EQ(set->anyObject(), b.get());
    Ref<NSArray<Witness>> all = set->allObjects();
    EXPECT_EQ(all->objectAtIndex(0), b.get());
    EXPECT_EQ(all->objectAtIndex(1), a.get());
}

class RunLoopTest : public testing::Test {
protected:
    // Before the host: the host's end lets go of what the timers kept, and the
    // witnesses among them still write here as they go.
    std::vector<std::string> gone;
    HeadlessHost host;
    NSRunLoop* runLoop = NSRunLoop::mainRunLoop();
};

TEST_F(RunLoopTest, ARepeatingTimerFiresOnItsScheduleUpToTheDeadline)
{
    Ref<Witness> target = witness(gone, "target");
    NSTimer::scheduledTimerWithTimeInterval(0.25, target, SEL(&Witness::tick), nullptr, true);
    runLoop->runFor(1.0);
    EXPECT_EQ(target->fired, 4);   // at 0.25, 0.5, 0.75 and 1.0
    EXPECT_EQ(host.clock().now(), 1000000000u);
}

TEST_F(RunLoopTest, ARepeatingTimerSkipsTheFiresItMissed)
{
    Ref<Witness> target = witness(gone, "target");
    NSTimer* timer = NSTimer::scheduledTimerWithTimeInterval(0.1, target, SEL(&Witness::tick), nullptr, true);
    host.advance(350000000);   // 0.35 s pass without the run loop
    runLoop->runFor(0.0);
    EXPECT_EQ(target->fired, 1);
    EXPECT_EQ(timer->fireTime(), 400000000u);
}

TEST_F(RunLoopTest, SuspendedTimersFireNoneAndResumedOneThatFellDueFiresOnce)
{
    Ref<Witness> target = witness(gone, "target");
    NSTimer* timer = NSTimer::scheduledTimerWithTimeInterval(0.25, target, SEL(&Witness::tick), nullptr, true);
    runLoop->setTimersSuspended(true);
    runLoop->runFor(1.0);
    EXPECT_EQ(target->fired, 0);
    EXPECT_EQ(host.clock().now(), 1000000000u);
    runLoop->setTimersSuspended(false);
    runLoop->runFor(0.1);
    EXPECT_EQ(target->fired, 1);   // at 1.0, for the four it missed
    EXPECT_EQ(timer->fireTime(), 1250000000u);
}

TEST_F(RunLoopTest, TimersDueTogetherFireInTheOrderTheyWereScheduled)
{
    std::vector<std::string> order;
    NSTimer::scheduledTimerWithTimeInterval(0.5, false, [&](NSTimer*) { order.push_back("first"); });
    NSTimer::scheduledTimerWithTimeInterval(0.5, false, [&](NSTimer*) { order.push_back("second"); });
    runLoop->runFor(0.5);
    EXPECT_EQ(order, (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(runLoop->timerCount(), 0u);
}

TEST_F(RunLoopTest, AScheduledTimerKeepsItsTargetUntilInvalidated)
{
    Witness* target = alloc<Witness>().leak();
    target->log = &gone;
    target->name = "target";
    NSTimer* timer = NSTimer::scheduledTimerWithTimeInterval(0.1, target, SEL(&Witness::tick), nullptr, true);
    target->release();   // the timer's reference is the only one left
    EXPECT_TRUE(gone.empty());
    timer->invalidate();
    EXPECT_EQ(gone, std::vector<std::string>{"target"});
    EXPECT_FALSE(timer->isValid());
}

TEST_F(RunLoopTest, StopEndsTheRunAfterThePassInProgress)
{
    int passes = 0;
    runLoop->addObserver([&] { ++passes; });
    NSTimer::scheduledTimerWithTimeInterval(2.0, false, [&](NSTimer*) { runLoop->stop(); });
    runLoop->runFor(10.0);
    EXPECT_EQ(host.clock().now(), 2000000000u);
    EXPECT_GE(passes, 2);
}


TEST_F(RunLoopTest, AwaitedWorkHoldsTheVirtualClockUntilItsResultIsIn)
{
    // A timer due soon, and a worker whose result takes real time to come.
    std::vector<std::pair<std::string, backend::Nanoseconds>> seen;
    NSTimer::scheduledTimerWithTimeInterval(0.1, false, [&](NSTimer*) { seen.emplace_back("timer", host.clock().now()); });
    WorkQueue workers(2);
    for (const char* name : {"first", "second"}) {
        runLoop->beginAwaitedWork();
        workers.submit([this, &seen, name] {
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            runLoop->performBlock([this, &seen, name] {
                seen.emplace_back(name, host.clock().now());
                runLoop->endAwaitedWork();
            });
        });
    }
    runLoop->runFor(0.2);
    ASSERT_EQ(seen.size(), 3u);
    // Both results came in at the moment they were asked for; then the clock went on.
    EXPECT_EQ(seen[0].second, 0u);
    EXPECT_EQ(seen[1].second, 0u);
    EXPECT_EQ(seen[2], (std::pair<std::string, backend::Nanoseconds>{"timer", 100000000u}));
    EXPECT_EQ(runLoop->awaitedWork(), 0u);
}

// On a virtual clock a block for after a screen is any other handed block:
// what a run shows must not hang on when the real clock's frames fell.
TEST_F(RunLoopTest, ABlockForAfterAScreenRunsOnTheNextPassOnAVirtualClock)
{
    std::vector<std::string> seen;
    runLoop->addObserver([&] { seen.push_back("display"); });
    runLoop->performBlockAfterPresent([&] { seen.push_back("block"); });
    runLoop->runFor(0.0);
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(seen[0], "block");
    EXPECT_EQ(seen[1], "display");
}

// On a real clock, a block for after a screen waits for one: it runs as the
// display pass presents it, before the pass goes on, and the pass runs again
// at once to show what the block changed, as often as blocks come in on the
// screens it presents. With no screen to come, it runs
// all the same, and the display pass shows it at once then too; the end of
// the run drops it.
TEST(RunLoopOnARealClock, ABlockForAfterAScreenRunsAsOneIsPresentedOrWithoutOne)
{
    backend::MonotonicClock clock;
    backend::ClockScope scope(clock);
    NSRunLoop* runLoop = NSRunLoop::mainRunLoop();
    for (const bool presenting : {true, false}) {
        SCOPED_TRACE(presenting ? "a screen presented" : "no screen");
        std::vector<std::string> seen;
        runLoop->addObserver([&] {
            seen.push_back("display");
            if (presenting)
                runLoop->screenPresented();
            seen.push_back("told the others");
        });
        // Presented, the block hands on another, which waits for the screen
        // that shows the first block's change, and is shown at once in turn.
        runLoop->performBlockAfterPresent([&] {
            seen.push_back("block");
            if (!presenting) {
                runLoop->stop();
                return;
            }
            runLoop->performBlockAfterPresent([&] {
                seen.push_back("next block");
                runLoop->stop();
            });
        });
        // Until a block stops it: a run loop that forgot the block would end at once, with nothing to wait for.
        runLoop->run();
        runLoop->invalidateAll();
        const std::vector<std::string> presented{"display",         "block",   "told the others", "display", "next block",
                                                 "told the others", "display", "told the others"};
        const std::vector<std::string> last{"block", "display", "told the others"};
        if (presenting)
            EXPECT_EQ(seen, presented);
        else
            EXPECT_TRUE(seen.size() >= 5 && std::equal(last.begin(), last.end(), seen.end() - 3))
                << testing::PrintToString(seen);
    }

    // At the end of a run a block still waiting goes, with what it holds, and never runs.
    auto held = std::make_shared<int>(0);
    bool ran = false;
    runLoop->performBlockAfterPresent([&ran, held] { ran = true; });
    runLoop->invalidateAll();
    EXPECT_EQ(held.use_count(), 1);
    runLoop->runFor(0.05);
    EXPECT_FALSE(ran);
}

TEST(WorkQueue, HigherPrioritiesStartFirstAndEqualOnesInTheirOrder)
{
    std::mutex mutex;
    std::vector<int> started;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    {
        WorkQueue queue(1);
        queue.submit([released] { released.wait(); });   // holds the only worker
        for (const auto& [name, priority] : std::vector<std::pair<int, int>>{{1, 0}, {2, 5}, {3, 0}, {4, 5}})
            queue.submit([&, name = name] {
                std::lock_guard lock(mutex);
                started.push_back(name);
            }, priority);
        release.set_value();
        while (true) {
            std::lock_guard lock(mutex);
            if (started.size() == 4)
                break;
        }
    }
    EXPECT_EQ(started, (std::vector<int>{2, 4, 1, 3}));
}

// The memory available is the kernel's MemAvailable, lowered to the room left
// under the control group's limit where there is one (v2, or v1's memory
// controller); a limit of "max" or one that cannot be read is no limit.
TEST(AvailableMemory, IsMemAvailableLoweredToTheRoomUnderTheControlGroupsLimit)
{
    const std::string meminfo = "MemTotal: 8000000 kB\nMemFree: 1000 kB\nMemAvailable: 2000000 kB\n";
    const struct {
        const char* name;
        std::vector<std::pair<std::string, std::string>> files;
        std::optional<std::uint64_t> expected;
    } rows[] = {
        {"nothing to read", {}, std::nullopt},
        {"MemAvailable alone", {{"proc/meminfo", meminfo}}, std::uint64_t{2000000} * 1024},
        {"v2 limit",
         {{"proc/meminfo", meminfo},
          {"proc/self/cgroup", "0::/user.slice/app.scope\n"},
          {"sys/fs/cgroup/user.slice/app.scope/memory.max", "500000000\n"},
          {"sys/fs/cgroup/user.slice/app.scope/memory.current", "100000000\n"}},
         400000000},
        {"v2 without a limit",
         {{"proc/meminfo", meminfo},
          {"proc/self/cgroup", "0::/app.scope\n"},
          {"sys/fs/cgroup/app.scope/memory.max", "max\n"},
          {"sys/fs/cgroup/app.scope/memory.current", "100000000\n"}},
         std::uint64_t{2000000} * 1024},
        {"v2 over its limit",
         {{"proc/meminfo", meminfo},
          {"proc/self/cgroup", "0::/app.scope\n"},
          {"sys/fs/cgroup/app.scope/memory.max", "1000\n"},
          {"sys/fs/cgroup/app.scope/memory.current", "5000\n"}},
         0},
        {"v1 memory controller",
         {{"proc/meminfo", meminfo},
          {"proc/self/cgroup", "5:cpu,cpuacct:/a\n4:memory:/app\n"},
          {"sys/fs/cgroup/memory/app/memory.limit_in_bytes", "300000000\n"},
          {"sys/fs/cgroup/memory/app/memory.usage_in_bytes", "200000000\n"}},
         100000000},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ScratchFolder root;
        for (const auto& [file, text] : row.files)
            writeTextFile(root.path() / file, text);
        EXPECT_EQ(memory::available(root.path().string()), row.expected);
    }
    EXPECT_EQ(memory::describeBytes(std::uint64_t{3} << 29), "1.5 GiB");
    EXPECT_EQ(memory::describeBytes(300u << 20), "300 MiB");
}

// A group's jobs all run, whether workers or the waiting thread take them,
// even when the group is waited on from a worker of the only thread its queue has.
TEST(WorkGroup, RunsEveryJobAndCanBeWaitedOnFromTheQueuesOwnWorker)
{
    WorkQueue queue(1);
    std::promise<int> done;
    queue.submit([&] {
        std::atomic<int> ran = 0;
        WorkGroup group(queue);
        for (int i = 0; i < 20; ++i)
            group.run([&] { ++ran; });
        group.wait();
        done.set_value(ran);
    });
    EXPECT_EQ(done.get_future().get(), 20);
}

// A message is one line whatever it holds: its control characters escaped,
// what was escaped already left as it is.
TEST(NSLogLine, EscapesControlCharactersOnce)
{
    LogCapture log;
    NSLog("cannot save the photo to %s: %s", "/home/a\nb\x1b[31m/SavedImage", "Is a directory");
    NSLog("%s", foundation::escaped("tab\there").c_str());
    EXPECT_EQ(log.messages(), (std::vector<std::string>{
                                  "cannot save the photo to /home/a\\x0ab\\x1b[31m/SavedImage: Is a directory",
                                  "tab\\x09here"}));
}

// Pages move only between private anonymous mappings of their own, at the
// same offset within a page: then the destination holds the source's bytes
// and the source's whole pages are left empty, still mapped; otherwise
// nothing changes.
TEST(MovePages, MoveBetweenPrivateAnonymousMappingsAtTheSameOffsetAndNowhereElse)
{
    const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    const std::size_t size = 64 * page;
    const auto map = [&](int flags, int fd = -1) {
        void* mapped = ::mmap(nullptr, size + page, PROT_READ | PROT_WRITE, flags, fd, 0);
        return mapped == MAP_FAILED ? nullptr : static_cast<std::uint8_t*>(mapped);
    };
    const ScratchFolder folder;
    const std::string filePath = folder / "mapped";
    const int fd = ::open(filePath.c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(size + page)), 0);
    const struct {
        const char* name;
        int flags;
        int fd;
        std::size_t offset;   // of the destination's bytes, the source's being 16
        bool moved;
    } cases[] = {
        {"private anonymous, same offset", MAP_PRIVATE | MAP_ANONYMOUS, -1, 16, true},
        {"private anonymous, another offset", MAP_PRIVATE | MAP_ANONYMOUS, -1, 32, false},
        {"shared anonymous", MAP_SHARED | MAP_ANONYMOUS, -1, 16, false},
        {"a file's pages", MAP_PRIVATE, fd, 16, false},
    };
    for (const auto& [name, flags, file, offset, moved] : cases) {
        SCOPED_TRACE(name);
        std::uint8_t* source = map(MAP_PRIVATE | MAP_ANONYMOUS);
        std::uint8_t* destination = map(flags, file);
        ASSERT_TRUE(source && destination);
        for (std::size_t at = 0; at < size; ++at)
            source[16 + at] = static_cast<std::uint8_t>(1 + at % 251);
        std::fill(destination, destination + size + page, std::uint8_t{9});
        EXPECT_EQ(movePages(source + 16, destination + offset, size), moved);
        std::size_t wrong = 0;
        for (std::size_t at = 0; at < size; ++at)
            wrong += destination[offset + at] != (moved ? static_cast<std::uint8_t>(1 + at % 251) : 9);
        EXPECT_EQ(wrong, 0u);
        // The bytes beside the destination's are its own still.
        EXPECT_EQ(destination[offset - 1], 9);
        EXPECT_EQ(destination[offset + size], 9);
        // The source's whole pages are still its own, but empty.
        unsigned char resident = 0;
        ASSERT_EQ(::mincore(source + 2 * page, page, &resident), 0);
        EXPECT_EQ(resident & 1, moved ? 0 : 1);
        EXPECT_EQ(source[2 * page], moved ? 0 : static_cast<std::uint8_t>(1 + (2 * page - 16) % 251));
        ::munmap(source, size + page);
        ::munmap(destination, size + page);
    }
    ::close(fd);
}

// Released pages leave memory at once; the pages the released range shares
// with memory beside it, at either end, stay, with what they hold.
TEST(PageRelease, GivesBackOnlyThePagesWhollyInside)
{
    const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    const std::size_t pages = 64;
    const std::size_t size = pages * page;
    void* mapped = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(mapped, MAP_FAILED);
    ::madvise(mapped, size, MADV_NOHUGEPAGE);
    auto* bytes = static_cast<std::uint8_t*>(mapped);
    std::fill(bytes, bytes + size, std::uint8_t{7});
    // From the middle of page 3 to the middle of page 40: pages 4 to 39 go.
    releasePages(bytes + 3 * page + page / 2, 37 * page);
    std::vector<unsigned char> resident(pages);
    ASSERT_EQ(::mincore(mapped, size, resident.data()), 0);
    for (std::size_t at = 0; at < pages; ++at) {
        SCOPED_TRACE(at);
        const bool released = at >= 4 && at < 40;
        EXPECT_EQ((resident[at] & 1) == 0, released);
        if (!released) {
            EXPECT_EQ(bytes[at * page + page - 1], 7);
        }
    }
    ::munmap(mapped, size);
}

}
