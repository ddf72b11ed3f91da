#include "backend/headless/HeadlessBackend.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using backend::Nanoseconds;
using backend::TimedInput;

constexpr Nanoseconds ms = 1'000'000;

using Received = std::vector<std::pair<Nanoseconds, std::string>>;

// What the backend hands over, and when on its clock.
class RecordingHandler final : public backend::EventHandler {
public:
    explicit RecordingHandler(backend::HeadlessBackend& host) : host_(host) { host_.setEventHandler(this); }
    ~RecordingHandler() override { host_.setEventHandler(nullptr); }

    void touchInput(const backend::TouchInput& input) override
    {
        record("touch " + std::to_string(input.touches.front().finger));
    }
    void wheelInput(const backend::WheelInput& input) override
    {
        record("wheel " + std::to_string(input.notches));
    }
    void quitRequested() override { record("quit"); }
    void hostFailed(const std::string& reason) override { record("failed " + reason); }
    bool awaitingWork() const override { return awaiting; }

    // A cue that notes its name when played.
    TimedInput cue(Nanoseconds time, std::string name)
    {
        return {time, TimedInput::Cue([this, name] { record(name); })};
    }

    Received received;
    bool awaiting = false;

    void record(std::string what) { received.emplace_back(host_.clock().now(), std::move(what)); }

private:
    backend::HeadlessBackend& host_;
};

TimedInput touch(Nanoseconds time, std::int64_t finger, backend::TouchPhase phase)
{
    return {time, backend::TouchInput{phase, {{finger, 1, 2}}}};
}

TEST(HeadlessPlayback, EachEntryArrivesAtItsTimeAndNeverPastTheDeadline)
{
    backend::HeadlessBackend host;
    host.virtualClock().set(5 * ms);   // the timeline counts from when it starts
    host.play({touch(100 * ms, 1, backend::TouchPhase::began), touch(200 * ms, 1, backend::TouchPhase::ended)});
    RecordingHandler handler(host);

    host.waitForEvents(50 * ms);   // before the first entry: only the clock moves
    EXPECT_EQ(host.clock().now(), 50 * ms);
    EXPECT_TRUE(handler.received.empty());

    host.waitForEvents(105 * ms);   // exactly at the deadline
    host.waitForEvents(std::nullopt);
    EXPECT_EQ(handler.received, (Received{{105 * ms, "touch 1"}, {205 * ms, "touch 1"}, {205 * ms, "quit"}}));
}

TEST(HeadlessPlayback, EntriesOfOneMomentArriveTogetherInTheirOrder)
{
    backend::HeadlessBackend host;
    RecordingHandler handler(host);
    host.play({touch(100 * ms, 1, backend::TouchPhase::began), handler.cue(100 * ms, "cue"),
               {100 * ms, backend::WheelInput{1, 2, 3}}, handler.cue(200 * ms, "last")});

    host.waitForEvents(1000 * ms);
    const Received atTheMoment{{100 * ms, "touch 1"}, {100 * ms, "cue"}, {100 * ms, "wheel 3.000000"}};
    EXPECT_EQ(handler.received, atTheMoment);
    host.waitForEvents(1000 * ms);
    // The play ends with its last entry, and asks the run to end then.
    Received all = atTheMoment;
    all.emplace_back(200 * ms, "last");
    all.emplace_back(200 * ms, "quit");
    EXPECT_EQ(handler.received, all);
    EXPECT_EQ(host.clock().now(), 200 * ms);
}

// What an entry started comes in before the rest of its moment: the backend
// hands over nothing more, and the clock stays, until the work is in.
TEST(HeadlessPlayback, AwaitedWorkHoldsBackTheRestOfTheMoment)
{
    backend::HeadlessBackend host;
    RecordingHandler handler(host);
    host.play({{100 * ms, TimedInput::Cue([&handler] { handler.record("starts work"); handler.awaiting = true; })},
               handler.cue(100 * ms, "after the work")});

    host.waitForEvents(1000 * ms);
    EXPECT_EQ(handler.received, (Received{{100 * ms, "starts work"}}));
    handler.awaiting = false;
    host.waitForEvents(1000 * ms);
    EXPECT_EQ(handler.received,
              (Received{{100 * ms, "starts work"}, {100 * ms, "after the work"}, {100 * ms, "quit"}}));
}

TEST(HeadlessPlayback, AnEmptyTimelineEndsTheRunAtOnce)
{
    backend::HeadlessBackend host;
    host.play({});
    RecordingHandler handler(host);
    host.waitForEvents(1000 * ms);
    EXPECT_EQ(handler.received, (Received{{0, "quit"}}));
}

}
