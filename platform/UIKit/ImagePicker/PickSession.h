#pragma once
// Platform-only: the photo a picker is opening, one at a time. Its square
// darkens at once and a spinner turns on it once the opening has taken a
// moment; each opening has a number, so that the result of one dropped by
// Cancel is told from the next's. A scripted pick (a touch script's, or a
// test's) waits here to hear whether the photo it tapped turned out broken.

#include "Foundation/MainThreadHandle.h"
#include "Foundation/NSTimer.h"
#include "Photos/PhotoLibrary.h"
#include "UIKit/ImagePicker/PhotoGridView.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

class PickSession {
public:
    explicit PickSession(Ref<PhotoGridView> grid) : grid_(std::move(grid)) {}
    ~PickSession();
    PickSession(const PickSession&) = delete;
    PickSession& operator=(const PickSession&) = delete;

    bool isOpening() const { return photo_.has_value(); }
    // Starts opening the photo; its number.
    std::uint64_t begin(photos::Photo photo);
    // Cancel: the photo is dropped, and the result of its opening is not used.
    void drop();
    // The result of opening `pick` is in: the photo, when it is the one still
    // being opened (none when it was dropped), and, when a scripted pick
    // tapped it, who hears why it is not picked if it is not; the opening
    // ends, and with it the scripted pick.
    struct Finished {
        photos::Photo photo;
        std::function<void(const std::string&)> ifScriptedPickFails;
    };
    std::optional<Finished> finish(std::uint64_t pick);

    // The next photo tapped is a scripted pick of the photo at that path;
    // `ifBroken` hears why ("PATH: reason"), if it turns out broken or is
    // refused.
    void expectScriptedPick(std::string path, std::function<void(const std::string&)> ifBroken);

private:
    void turnSpinner();
    void stopSpinner();

    Ref<PhotoGridView> grid_;
    MainThreadHandle<PickSession> handle_{this};
    std::optional<photos::Photo> photo_;
    std::uint64_t picks_ = 0;
    Ref<NSTimer> spinnerTimer_;   // until the spinner shows, then turning it
    std::string scriptedPick_;
    std::function<void(const std::string&)> scriptedPickFailed_;
};
