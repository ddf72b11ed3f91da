/*
 * Checks how views lay out and nest, when a controller loads its view, how a window becomes key,
 * and how a JSON description turns into connected objects. Small subclasses count layout passes,
 * loads and presses, so a test compares numbers instead of watching calls. Panel and WindowHolder
 * are registered under the names TestPanel and TestWindowHolder, which are the names the
 * descriptions use to ask for them. Descriptions that must fail sit in one table, run through a
 * single parameterised test, and string builders compose the longer ones. The expected failure
 * texts are compared whole, so a change of wording in the description code has to be repeated
 * here.
 */
#include "UIKit/IBClass.h"
#include "UIKit/IBDescription.h"
#include "UIKit/UIApplication.h"
#include "UIKit/UIButton.h"
#include "UIKit/UINib.h"
#include "UIKit/UIViewController.h"
#include "UIKit/UIWindow.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Counts layoutSubviews calls, so a pass that skips the view leaves the number as it was.
class CountingView : public UIView {
public:
    int layouts = 0;
    void layoutSubviews() override { ++layouts; }
};

// Counts viewDidLoad calls, which tells a first load from a later request for the same view.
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

    // The origin goes from (0, 0) to (10, 10) while the size stays 100 x 100, so the pass has
    // nothing to do and the count stays at 1.
    view->setFrame(CGRectMake(10, 10, 100, 100));
    view->layoutIfNeeded();
    EXPECT_EQ(view->layouts, 1);   // moved, same size

    // The width drops from 100 to 50, and a change in one dimension is enough to earn a new
    // layout.
    view->setFrame(CGRectMake(10, 10, 50, 100));
    view->layoutIfNeeded();
    EXPECT_EQ(view->layouts, 2);

    // The frame is the same as in the last pass, so the third layout can come from this request
    // alone.
    view->setNeedsLayout();
    view->layoutIfNeeded();
    EXPECT_EQ(view->layouts, 3);
}

TEST(UIViewLayout, AnAddedSubviewIsLaidOutInTheNextPass)
{
    Ref<UIWindow> window = make<UIWindow>(&UIView::initWithFrame, CGRectMake(0, 0, 320, 480));
    Ref<CountingView> view = make<CountingView>(&UIView::initWithFrame, CGRectMake(0, 0, 320, 480));
    // This pass uses up the layout owed for the new size. The count is 1 before the view joins the
    // window, so the 2 expected below shows that being added asks for a layout by itself, with no
    // change of size.
    view->layoutIfNeeded();
    window->addSubview(view);
    window->layoutIfNeeded();
    EXPECT_EQ(view->layouts, 2);
    EXPECT_EQ(view->superview(), window.get());
    EXPECT_EQ(view->window(), window.get());
    // The layer tree has to follow the view tree: adding a subview also puts its layer under the
    // layer of the superview.
    EXPECT_EQ(view->layer()->superlayer(), window->layer());
}

// A view that became a subview of its own descendant would close a loop, and walks up to the
// window or down through the subviews would never end. Such a request is ignored and leaves the
// existing links alone.
TEST(UIViewHierarchy, AddingAViewThatHoldsThisOneChangesNothing)
{
    Ref<UIView> outer = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, 320, 480));
    Ref<UIView> middle = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, 100, 100));
    Ref<CountingView> inner = make<CountingView>(&UIView::initWithFrame, CGRectMake(0, 0, 10, 10));
    outer->addSubview(middle);
    middle->addSubview(inner);
    // Tries the grandparent, the parent and the view itself, each of which would close a loop. The
    // cast gives all three entries the type UIView*, without which the braced list has no single
    // element type.
    for (UIView* holder : {outer.get(), middle.get(), static_cast<UIView*>(inner.get())})
        inner->addSubview(holder);
    EXPECT_EQ(outer->superview(), nullptr);
    // A refused add must not detach the view from its old superview first, so middle is still in
    // outer and inner still in middle.
    EXPECT_EQ(middle->superview(), outer.get());
    EXPECT_EQ(inner->superview(), middle.get());
    EXPECT_TRUE(inner->subviews().empty());
    outer->layoutIfNeeded();   // ends: the tree has a top
    // The pass started at outer reaches two levels down and lays inner out once, for its new size.
    EXPECT_EQ(inner->layouts, 1);
}

TEST(UIViewController, LoadsItsViewOnTheFirstRequestOnly)
{
    Ref<CountingController> controller = make<CountingController>(&UIViewController::initWithNibName, nullptr, nullptr);
    Ref<UIView> view = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, 320, 480));
    // Hands the controller its view without counting as a load, so isViewLoaded is still false on
    // the next line.
    controller->setViewFromInterface(view);
    EXPECT_FALSE(controller->isViewLoaded());
    // The first call loads the view and runs viewDidLoad; the second returns the same view and
    // leaves loads at 1.
    EXPECT_EQ(controller->view(), view.get());
    EXPECT_EQ(controller->view(), view.get());
    EXPECT_EQ(controller->loads, 1);
    // Loading also links the responder chain, so what the view does not handle passes to its
    // controller.
    EXPECT_EQ(view->nextResponder(), controller.get());
}

TEST(UIWindow, MakeKeyAndVisibleMakesItTheKeyWindow)
{
    Ref<UIWindow> window = make<UIWindow>(&UIView::initWithFrame, CGRectMake(0, 0, 320, 480));
    // Hidden beforehand, so that the isHidden check below proves makeKeyAndVisible changed
    // something.
    window->setHidden(true);
    window->makeKeyAndVisible();
    EXPECT_TRUE(window->isKeyWindow());
    EXPECT_FALSE(window->isHidden());
    // Gives up the test's reference. The application must neither keep the window alive nor go on
    // pointing at it, so its key window is null afterwards. This also leaves no key window behind
    // in the shared application for a later test.
    window = nullptr;
    EXPECT_EQ(UIApplication::sharedApplication()->keyWindow(), nullptr);
}

// A class the descriptions below may build and connect.
class Panel : public UIView {
public:
    Ref<UIView> inner;
    // Goes up by one for each press, so a test can tell an action sent once from one sent twice or
    // not at all.
    int pressed = 0;
    void press() { ++pressed; }
    static const IBClass& interfaceBuilder;
};
// Ties the names used in connections to members: the outlet "inner" fills the field and the action
// "press" calls the method. No initialiser is listed, yet the descriptions build a TestPanel
// through initWithCoder. Renaming a string here breaks the descriptions below that use it.
const IBClass& Panel::interfaceBuilder =
    IBClass::define<Panel>("TestPanel", "UIView").outlet("inner", &Panel::inner).action("press", &Panel::press);

// A class that cannot do without its window.
class WindowHolder : public NSObject {
public:
    Ref<UIWindow> window;
    static const IBClass& interfaceBuilder;
};
// A required outlet turns a missing connection into a failure of the whole description, as the
// case ARequiredOutletLeftOpen shows. The outlet of Panel is not required and may stay empty.
const IBClass& WindowHolder::interfaceBuilder =
    IBClass::define<WindowHolder>("TestWindowHolder", "NSObject").requiredOutlet("window", &WindowHolder::window);

TEST(UINib, BuildsTheObjectsAndMakesTheConnections)
{
    // The panel names "button" as a subview before the button's own entry appears, so an entry may
    // refer to a later one. The button is used three ways: as a subview, as the value of an outlet
    // and as the source of an action.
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
    // Stops the test on failure, since the lines below index into objects, and prints the reason
    // given.
    ASSERT_TRUE(UINib::instantiateText(description, nullptr, objects, failure)) << failure;
    ASSERT_EQ(objects.size(), 2u);
    // Objects come back in the order of the description, so the panel is first and the button
    // second. The casts also check that each was built as the class it named.
    auto* panel = dynamic_cast<Panel*>(objects[0].get());
    auto* button = dynamic_cast<UIButton*>(objects[1].get());
    ASSERT_TRUE(panel && button);
    EXPECT_TRUE(CGRectEqualToRect(panel->frame(), CGRectMake(1, 2, 300, 400)));
    EXPECT_TRUE(panel->isMultipleTouchEnabled());
    // The button's entry leaves multipleTouchEnabled out, and a view without it takes one touch at
    // a time.
    EXPECT_FALSE(button->isMultipleTouchEnabled());
    EXPECT_EQ(button->title()->UTF8String(), "Go");
    // The outlet holds the very object built for the id "button", not a second one.
    EXPECT_EQ(panel->inner.get(), button);
    EXPECT_EQ(button->superview(), panel);
    // Sends the event as a tap would, without any touch. The count going from 0 to 1 proves that
    // event, action and target were joined.
    button->sendActionsForControlEvents(UIControlEventTouchUpInside);
    EXPECT_EQ(panel->pressed, 1);
}

// One row of the table: a description that must be refused and the exact text that must explain
// why.
struct BrokenDescription {
    // Becomes part of the test's name through the lambda at the end of the table, so it must be
    // unique and made of letters, digits and underscores, as GoogleTest demands.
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
    // Holds for faults in a connection too: in UnknownAction the button's entry is sound by
    // itself, but the caller still gets no objects.
    EXPECT_TRUE(objects.empty());
}

// A complete entry with no optional attributes, for cases whose fault lies elsewhere. Listed
// twice, it is the DuplicateId case.
const std::string button = R"({ "id": "b", "class": "UIButton", "initializer": "initWithCoder" })";
// Shared by three cases: a width of -1, a width of 1e9, which is over 4096, and a list of three
// numbers. A width of 1e400 never gets this far, because the JSON parser refuses it first.
const std::string badFrame =
    "object 'x': frame must be [x, y, width, height], with numbers from -4096 to 4096 and a size of 0 or more";

// Writes one entry as JSON. The attributes are ready-made members without a comma in front, such
// as "subviews": ["v"], and an empty string adds none. Nothing is escaped, so an id or class name
// with a quote in it would break the text.
std::string object(const std::string& id, const std::string& className, const std::string& attributes = "",
                   const std::string& initialiser = "initWithCoder")
{
    return R"({"id": ")" + id + R"(", "class": ")" + className + R"(", "initializer": ")" + initialiser + "\"" +
           (attributes.empty() ? "" : ", " + attributes) + "}";
}

// Wraps the entries in a description without connections. An empty list gives {"objects": []}.
std::string objects(const std::vector<std::string>& entries)
{
    std::string list;
    for (const std::string& entry : entries)
        list += (list.empty() ? "" : ", ") + entry;
    return "{\"objects\": [" + list + "]}";
}

// v1 holds v2, which holds v3, and so on.
std::string nestedViews(std::size_t depth)
{
    std::vector<std::string> entries;
    // For a depth of 3, v1 lists v2, v2 lists v3 and v3 has no subviews. The last one must list
    // none, or it would name an object that is not there and the case would fail for another
    // reason.
    for (std::size_t i = 1; i <= depth; ++i)
        entries.push_back(object("v" + std::to_string(i), "UIView",
                                 i < depth ? R"("subviews": ["v)" + std::to_string(i + 1) + "\"]" : ""));
    return objects(entries);
}

// Each row has a single fault, so the expected text can come from one check. NotJSON and
// NumberBeyondADouble quote the parser's own words. In ControlCharactersInAName the newline and
// escape character come out as \x0a and \x1b, which keeps the message on one line. ACycleOfThree
// reads from the inside out: a is in c, c in b, b in a. ViewsNestedTooDeep builds 65 views from
// nestingLimit + 1, but its text spells out 65 and 64, so a new limit means editing that text as
// well.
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
        BrokenDescription{"NegativeSize", objects({object("x", "UIView", R"("frame": [0, 0, -1, 5])")}), badFrame},
        BrokenDescription{"FrameTooLarge", objects({object("x", "UIView", R"("frame": [0, 0, 1e9, 5])")}), badFrame},
        BrokenDescription{"FrameOfThreeNumbers", objects({object("x", "UIView", R"("frame": [0, 0, 5])")}), badFrame},
        BrokenDescription{"NumberBeyondADouble", objects({object("x", "UIView", R"("frame": [0, 0, 1e400, 5])")}),
                          "not valid JSON: number overflow parsing '1e400'"},
        BrokenDescription{"AViewThroughTheBareInit",
                          R"({"objects": [{"id": "x", "class": "UIWindow", "initializer": "init"}]})",
                          "object 'x': UIWindow has no initialiser 'init'"},
        BrokenDescription{"ControlCharactersInAName",
                          R"({"objects": [{"id": "a\nb\u001b[2J", "class": "Nope", "initializer": "init"}]})",
                          "object 'a\\x0ab\\x1b[2J': unknown class 'Nope'"},
        BrokenDescription{"AnUnknownKeyInAConnection",
                          "{\"objects\": [" + button +
                              "], \"connections\": [{\"source\": \"b\", \"outlet\": \"x\", \"destination\": "
                              "\"b\", \"when\": 1}]}",
                          "an outlet connection: unknown key 'when'"},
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
                          "the outlet 'inner' of object 'p' cannot hold object 'c' (UIViewController)"},
        BrokenDescription{"ARequiredOutletLeftOpen",
                          R"({"objects": [{"id": "h", "class": "TestWindowHolder", "initializer": "init"}]})",
                          "object 'h' (TestWindowHolder): the outlet 'window' is not connected"},
        BrokenDescription{"AnActionFromAViewThatIsNoControl",
                          "{\"objects\": [" + object("p", "TestPanel") + "," + object("v", "UIView") +
                              "], \"connections\": [{\"source\": \"v\", \"event\": \"touchUpInside\", "
                              "\"action\": \"press\", \"target\": \"p\"}]}",
                          "the action 'press': object 'v' (UIView) is not a control"},
        BrokenDescription{"SubviewsOfWhatIsNoView",
                          objects({object("c", "UIViewController", R"("subviews": ["v"])", "initWithNibName:bundle:"),
                                   object("v", "UIView")}),
                          "object 'c' (UIViewController): only a view has subviews"},
        BrokenDescription{"ASubviewThatIsNoView",
                          objects({object("v", "UIView", R"("subviews": ["c"])"),
                                   object("c", "UIViewController", "", "initWithNibName:bundle:")}),
                          "object 'v': subview 'c' is not a view"},
        BrokenDescription{"AWindowAsASubview",
                          objects({object("v", "UIView", R"("subviews": ["w"])"), object("w", "UIWindow")}),
                          "object 'v': subview 'w' is a window, which is never a subview"},
        BrokenDescription{"AViewInsideItself", objects({object("v", "UIView", R"("subviews": ["v"])")}),
                          "object 'v' is inside itself: 'v' in 'v'"},
        BrokenDescription{"ACycleOfThree",
                          objects({object("a", "UIView", R"("subviews": ["b"])"),
                                   object("b", "UIView", R"("subviews": ["c"])"),
                                   object("c", "UIView", R"("subviews": ["a"])")}),
                          "object 'a' is inside itself: 'a' in 'c' in 'b' in 'a'"},
        BrokenDescription{"ASubviewOfTwoViews",
                          objects({object("a", "UIView", R"("subviews": ["c"])"),
                                   object("b", "UIView", R"("subviews": ["c"])"), object("c", "UIView")}),
                          "object 'c' is a subview of both 'a' and 'b'"},
        BrokenDescription{"ASubviewListedTwice",
                          objects({object("a", "UIView", R"("subviews": ["c", "c"])"), object("c", "UIView")}),
                          "object 'a': subview 'c' is listed twice"},
        BrokenDescription{"ViewsNestedTooDeep", nestedViews(IBDescription::nestingLimit + 1),
                          "object 'v65': views nest more than 64 deep"}),
    [](const testing::TestParamInfo<BrokenDescription>& info) { return info.param.name; });

TEST(UINib, AMissingFileCannotBeRead)
{
    std::vector<Ref<NSObject>> objects;
    std::string failure;
    EXPECT_FALSE(UINib::instantiate("/nonexistent/MainWindow.json", nullptr, objects, failure));
    // The part after the colon is the system's own message for a missing file, so it depends on
    // the platform and its language setting.
    EXPECT_EQ(failure, "cannot be read: No such file or directory");
}

}
