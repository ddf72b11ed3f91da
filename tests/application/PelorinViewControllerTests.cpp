#include "PelorinViewController.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> teardowns;

class RecordedView : public EGLView {
protected:
    ~RecordedView() override { teardowns.push_back("eglView"); }
};

class RecordedPicker : public UIImagePickerController {
protected:
    ~RecordedPicker() override { teardowns.push_back("imagePickerController"); }
};

class RecordedTimer : public MachTimer {
protected:
    ~RecordedTimer() override { teardowns.push_back("precisionTimer"); }
};

class ControllerProbe : public PelorinViewController {
public:
    using PelorinViewController::eglView;
    using PelorinViewController::imagePickerController_;
    using PelorinViewController::initialDistance;
    using PelorinViewController::precisionTimer;
};

TEST(PelorinViewController, ConstructionSetsNothingAndLoadingTheViewMakesTheStopwatch)
{
    Ref<ControllerProbe> controller = make<ControllerProbe>(&PelorinViewController::initWithNibName, nullptr, nullptr);
    ASSERT_TRUE(controller);
    EXPECT_EQ(controller->precisionTimer, nullptr);
    EXPECT_EQ(controller->initialDistance, 0.0f);
    controller->view();
    EXPECT_NE(controller->precisionTimer, nullptr);
    controller->clearTouches();
    EXPECT_EQ(controller->initialDistance, -1.0f);
}

TEST(PelorinViewController, DistanceIsTheSameInEitherOrder)
{
    Ref<PelorinViewController> controller = make<PelorinViewController>(&PelorinViewController::initWithNibName, nullptr, nullptr);
    EXPECT_EQ(controller->distanceBetweenTwoPoints(CGPointMake(0, 0), CGPointMake(3, 4)), 5.0f);
    EXPECT_EQ(controller->distanceBetweenTwoPoints(CGPointMake(3, 4), CGPointMake(0, 0)), 5.0f);
}

TEST(PelorinViewController, TearingDownGivesUpTheViewThenThePickerThenTheStopwatch)
{
    teardowns.clear();
    Ref<ControllerProbe> controller = make<ControllerProbe>(&PelorinViewController::initWithNibName, nullptr, nullptr);
    controller->eglView = make<RecordedView>(&EGLView::initWithFrame, CGRectMake(0, 0, 10, 10));
    controller->imagePickerController_ = make<RecordedPicker>(&UIImagePickerController::init);
    controller->precisionTimer = make<RecordedTimer>(&MachTimer::init);
    controller = nullptr;
    EXPECT_EQ(teardowns, (std::vector<std::string>{"eglView", "imagePickerController", "precisionTimer"}));
}

}
