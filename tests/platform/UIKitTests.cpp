#include "UIKit/IBClass.h"
#include "UIKit/UIApplication.h"
#include "UIKit/UIButton.h"
#include "UIKit/UINib.h"
#include "UIKit/UIViewController.h"
#include "UIKit/UIWindow.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class CountingView : public UIView {
public:
    int layouts = 0;
    void layoutSubviews() override { ++layouts; }
};

class CountingController : public UIViewController {
public:
    int loads = 0;
    void viewDidLoad() override { ++loads; }
};

TEST(UIViewLayout, APassLaysOutWhatChangedSizeOrWasAskedFor)
{
    Ref<CountingView> view = make<CountingView>(&UIView::initWithFrame, CGRectMake(0, 0, 100, 100));
    view->layoutIfNeeded();
    EXPECT_EQ(view->layouts, 1);   // a new size
    view->layoutIfNeeded();
    EXPECT_EQ(view->layouts, 1);   // nothing changed

    view->setFrame(CGRectMake(10, 10, 100, 100));
    view->layoutIfNeeded();
    EXPECT_EQ(view->layouts, 1);   // moved, same size

    view->setFrame(CGRectMake(10, 10, 50, 100));
    view->layoutIfNeeded();
    EXPECT_EQ(view->layouts, 2);

    view->setNeedsLayout();
    view->layoutIfNeeded();
    EXPECT_EQ(view->layouts, 3);
}

TEST(UIViewLayout, AnAddedSubviewIsLaidOutInTheNextPass)
{
    Ref<UIWindow> window = make<UIWindow>(&UIView::initWithFrame, CGRectMake(0, 0, 320, 480));
    Ref<CountingView> view = make<CountingView>(&UIView::initWithFrame, CGRectMake(0, 0, 320, 480));
    view->layoutIfNeeded();
    window->addSubview(view);
    window->layoutIfNeeded();
    EXPECT_EQ(view->layouts, 2);
    EXPECT_EQ(view->superview(), window.get());
    EXPECT_EQ(view->window(), window.get());
    EXPECT_EQ(view->layer()->superlayer(), window->layer());
}

TEST(UIViewController, LoadsItsViewOnTheFirstRequestOnly)
{
    Ref<CountingController> controller = make<CountingController>(&UIViewController::initWithNibName, nullptr, nullptr);
    Ref<UIView> view = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, 320, 480));
    controller->setViewFromInterface(view);
    EXPECT_FALSE(controller->isViewLoaded());
    EXPECT_EQ(controller->view(), view.get());
    EXPECT_EQ(controller->view(), view.get());
    EXPECT_EQ(controller->loads, 1);
    EXPECT_EQ(view->nextResponder(), controller.get());
}

TEST(UIWindow, MakeKeyAndVisibleMakesItTheKeyWindow)
{
    Ref<UIWindow> window = make<UIWindow>(&UIView::initWithFrame, CGRectMake(0, 0, 320, 480));
    window->setHidden(true);
    window->makeKeyAndVisible();
    EXPECT_TRUE(window->isKeyWindow());
    EXPECT_FALSE(window->isHidden());
    window = nullptr;
    EXPECT_EQ(UIApplication::sharedApplication()->keyWindow(), nullptr);
}

// A class the descriptions below may build and connect.
class Panel : public UIView {
public:
    Ref<UIView> inner;
    int pressed = 0;
    void press() { ++pressed; }
    static const IBClass& interfaceBuilder;
};
const IBClass& Panel::interfaceBuilder =
    IBClass::define<Panel>("TestPanel", "UIView").outlet("inner", &Panel::inner).action("press", &Panel::press);

TEST(UINib, BuildsTheObjectsAndMakesTheConnections)
{
    const std::string description = R"({
      "objects": [
        { "id": "panel", "class": "TestPanel", "initializer": "initWithCoder", "frame": [1, 2, 300, 400],
          "multipleTouchEnabled": true, "subviews": ["button"] },
        { "id": "button", "class": "UIButton", "initializer": "initWithCoder", "frame": [10, 20, 100, 37],
          "title": "Go" }
      ],
      "connections": [
        { "source": "panel", "outlet": "inner", "destination": "button" },
        { "source": "button", "event": "touchUpInside", "action": "press", "target": "panel" }
      ] })";
    std::vector<Ref<NSObject>> objects;
    std::string failure;
    ASSERT_TRUE(UINib::instantiateText(description, nullptr, objects, failure)) << failure;
    ASSERT_EQ(objects.size(), 2u);
    auto* panel = dynamic_cast<Panel*>(objects[0].get());
    auto* button = dynamic_cast<UIButton*>(objects[1].get());
    ASSERT_TRUE(panel && button);
    EXPECT_TRUE(CGRectEqualToRect(panel->frame(), CGRectMake(1, 2, 300, 400)));
    EXPECT_TRUE(panel->isMultipleTouchEnabled());
    EXPECT_FALSE(button->isMultipleTouchEnabled());
    EXPECT_EQ(button->title()->UTF8String(), "Go");
    EXPECT_EQ(panel->inner.get(), button);
    EXPECT_EQ(button->superview(), panel);
    button->sendActionsForControlEvents(UIControlEventTouchUpInside);
    EXPECT_EQ(panel->pressed, 1);
}

struct BrokenDescription {
    const char* name;
    std::string text;
    std::string failure;
};

// A case of the table prints as its name.
void PrintTo(const BrokenDescription& c, std::ostream* os)
{
    *os << c.name;
}

class UINibFailure : public testing::TestWithParam<BrokenDescription> {};

TEST_P(UINibFailure, SaysWhatIsWrongAndKeepsNothing)
{
    std::vector<Ref<NSObject>> objects;
    std::string failure;
    EXPECT_FALSE(UINib::instantiateText(GetParam().text, nullptr, objects, failure));
    EXPECT_EQ(failure, GetParam().failure);
    EXPECT_TRUE(objects.empty());
}

const std::string button = R"({ "id": "b", "class": "UIButton", "initializer": "initWithCoder" })";

INSTANTIATE_TEST_SUITE_P(
    Descriptions, UINibFailure,
    testing::Values(
        BrokenDescription{"NotJSON", "{\n \"objects\": [\n }",
                          "not valid JSON: parse error at line 3, column 2: syntax error while parsing value - "
                          "unexpected '}'; expected '[', '{', or a literal"},
        BrokenDescription{"NoObjects", "{}", "needs \"objects\", a list"},
        BrokenDescription{"UnknownSection", R"({"objects": [], "extra": 1})", "unknown section 'extra'"},
        BrokenDescription{"UnknownClass", R"({"objects": [{"id": "x", "class": "Nope", "initializer": "init"}]})",
                          "object 'x': unknown class 'Nope'"},
        BrokenDescription{"UnknownInitialiser",
                          R"({"objects": [{"id": "x", "class": "UIButton", "initializer": "initWithNothing"}]})",
                          "object 'x': UIButton has no initialiser 'initWithNothing'"},
        BrokenDescription{"DuplicateId", "{\"objects\": [" + button + "," + button + "]}",
                          "object 'b': the id is already taken"},
        BrokenDescription{"BadFrame",
                          R"({"objects": [{"id": "x", "class": "UIView", "initializer": "initWithCoder",
                              "frame": [0, 0, -1, 5]}]})",
                          "object 'x': frame must be [x, y, width, height] with a size of 0 or more"},
        BrokenDescription{"UnknownAttribute",
                          R"({"objects": [{"id": "x", "class": "UIView", "initializer": "initWithCoder",
                              "colour": "red"}]})",
                          "object 'x': unknown attribute 'colour'"},
        BrokenDescription{"UnknownOutlet",
                          "{\"objects\": [" + button +
                              "], \"connections\": [{\"source\": \"b\", \"outlet\": \"nope\", \"destination\": \"b\"}]}",
                          "UIButton has no outlet 'nope'"},
        BrokenDescription{"MissingObject",
                          "{\"objects\": [" + button +
                              "], \"connections\": [{\"source\": \"b\", \"outlet\": \"x\", \"destination\": \"c\"}]}",
                          "a connection names 'c', which is not an object of the description"},
        BrokenDescription{"UnknownAction",
                          "{\"objects\": [" + button +
                              "], \"connections\": [{\"source\": \"b\", \"event\": \"touchUpInside\", "
                              "\"action\": \"fly\", \"target\": \"b\"}]}",
                          "UIButton has no action 'fly'"},
        BrokenDescription{"OutletOfTheWrongClass",
                          R"({"objects": [{"id": "p", "class": "TestPanel", "initializer": "initWithCoder"},
                                          {"id": "c", "class": "UIViewController",
                                           "initializer": "initWithNibName:bundle:"}],
                              "connections": [{"source": "p", "outlet": "inner", "destination": "c"}]})",
                          "the outlet 'inner' of object 'p' cannot hold object 'c'"}),
    [](const testing::TestParamInfo<BrokenDescription>& info) { return info.param.name; });

TEST(UINib, AMissingFileCannotBeRead)
{
    std::vector<Ref<NSObject>> objects;
    std::string failure;
    EXPECT_FALSE(UINib::instantiate("/nonexistent/MainWindow.json", nullptr, objects, failure));
    EXPECT_EQ(failure, "cannot be read: No such file or directory");
}

}
