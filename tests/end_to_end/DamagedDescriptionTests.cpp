// The program beside a damaged copy of its interface description: each
// damage ends the run before launch with one line that names the file and
// what is wrong, and exit status 1, never a signal.

#include "ProgramRun.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// One case of the table: a single text replacement in the description and the message it must lead
// to. An empty replacement deletes the text.
struct Damage {
    const char* name;
    std::string from;   // text of the description...
    std::string to;     // ...replaced by this
    std::string what;   // the message after "pelorin: FILE: "
};

// GoogleTest finds this through the argument's type and prints the case's name in place of the
// struct's bytes.
void PrintTo(const Damage& c, std::ostream* os)
{
    *os << c.name;
}

// Returns the description with the first occurrence of the text replaced. The search is for exact
// text, so a change of spacing or order in the description has to be repeated in the strings
// below.
std::string damaged(const Damage& damage)
{
    std::string text = readFile(PELORIN_INTERFACE);
    const std::size_t at = text.find(damage.from);
    // ADD_FAILURE is used because the fatal assertions need a function that returns void. The test
    // goes on with an undamaged description, but it is already marked as failed and names the text
    // it could not find.
    if (at == std::string::npos)
        ADD_FAILURE() << "the description has no '" << damage.from << "'";
    else
        text.replace(at, damage.from.size(), damage.to);
    return text;
}

class DamagedDescription : public testing::TestWithParam<Damage> {};

TEST_P(DamagedDescription, EndsTheRunWithOneLine)
{
    TemporaryFolder folder;
    const std::string program = folder.file("pelorin");
    const std::string description = folder.file("MainWindow.json");
    // The program is copied into the same folder as the damaged description, so the run meets that
    // file and the real one stays untouched.
    std::filesystem::copy_file(PELORIN_PROGRAM, program);
    writeFile(description, damaged(GetParam()));

    const ProgramRun run = ProgramRun::of(program, {"--headless", "--run-for", "1"});
    EXPECT_EQ(run.status, 1) << run.errors;
    // Compares the whole error output, so a second line or a changed path fails the test as much
    // as a wrong message.
    EXPECT_EQ(run.errors, "pelorin: " + description + ": " + GetParam().what + "\n");
}

// The outlet strings include the comma that follows the entry, so deleting one leaves a valid list
// and the error is about the missing connection, not the JSON.
const std::string windowOutlet = R"({ "source": "delegate", "outlet": "window", "destination": "window" },)";
const std::string controllerOutlet =
    R"({ "source": "delegate", "outlet": "viewController", "destination": "view controller" },)";
// The cube view is connected to the controller twice, here as eglView and below as view. Deleting
// this entry therefore leaves the controller with a view but no cube.
const std::string cubeOutlet = R"({ "source": "view controller", "outlet": "eglView", "destination": "cube view" },)";
// A UIWindow is itself a UIView, so the type alone would let it into this outlet. The case that
// puts it there expects the message to give the further reason.
const std::string controllerViewOutlet =
    R"({ "source": "view controller", "outlet": "view", "destination": "cube view" },)";
// The button already sits in the cube view. Listing it under the window as well gives it two
// parents, and listing the cube view here makes a loop of one.
const std::string cubeSubviews = R"("subviews": ["photo button"])";
// Serves two cases: one replaces the title with a number, the other keeps it and adds subviews
// after it, which closes the loop from cube view to button and back.
const std::string buttonTitle = R"("title": "Photo")";

// Some neighbouring cases fail at different stages. A width of 1e9 is a valid number and is
// stopped by the limit of 4096, while 1e400 is beyond a double, whose largest value is about
// 1.8e308, and already fails in the parser. In the class name, the raw string holds a backslash
// and an n, which JSON turns into a real line break; the message must show it as \x0a to remain
// one line. Deleting "connections" leaves a colon where a key should be.
INSTANTIATE_TEST_SUITE_P(
    Damages, DamagedDescription,
    testing::Values(
        Damage{"NoWindowOutlet", windowOutlet, "",
               "object 'delegate' (PelorinAppDelegate): the outlet 'window' is not connected"},
        Damage{"NoViewControllerOutlet", controllerOutlet, "",
               "object 'delegate' (PelorinAppDelegate): the outlet 'viewController' is not connected"},
        Damage{"NoCubeOutlet", cubeOutlet, "",
               "object 'view controller' (PelorinViewController): the outlet 'eglView' is not connected"},
        Damage{"TheWindowOutletHoldsTheCube", windowOutlet,
               R"({ "source": "delegate", "outlet": "window", "destination": "cube view" },)",
               "the outlet 'window' of object 'delegate' cannot hold object 'cube view' (EGLView)"},
        Damage{"TheControllerOutletHoldsTheWindow", controllerOutlet,
               R"({ "source": "delegate", "outlet": "viewController", "destination": "window" },)",
               "the outlet 'viewController' of object 'delegate' cannot hold object 'window' (UIWindow)"},
        Damage{"TheControllersViewIsTheWindow", controllerViewOutlet,
               R"({ "source": "view controller", "outlet": "view", "destination": "window" },)",
               "the outlet 'view' of object 'view controller' cannot hold object 'window' (UIWindow): a window is "
               "never put inside a view"},
        Damage{"TheCubeOutletHoldsTheButton", cubeOutlet,
               R"({ "source": "view controller", "outlet": "eglView", "destination": "photo button" },)",
               "the outlet 'eglView' of object 'view controller' cannot hold object 'photo button' (UIButton)"},
        Damage{"TheApplicationsDelegateIsTheWindow", R"("outlet": "delegate", "destination": "delegate")",
               R"("outlet": "delegate", "destination": "window")",
               "the outlet 'delegate' of object 'application' cannot hold object 'window' (UIWindow)"},
        Damage{"TheWindowInsideTheCube", cubeSubviews, R"("subviews": ["window"])",
               "object 'cube view': subview 'window' is a window, which is never a subview"},
        Damage{"TheCubeInsideTheButton", buttonTitle, buttonTitle + R"(, "subviews": ["cube view"])",
               "object 'cube view' is inside itself: 'cube view' in 'photo button' in 'cube view'"},
        Damage{"TheCubeInsideItself", cubeSubviews, R"("subviews": ["cube view"])",
               "object 'cube view' is inside itself: 'cube view' in 'cube view'"},
        Damage{"TheButtonInTwoViews", R"("frame": [0, 0, 320, 480] },)",
               R"("frame": [0, 0, 320, 480], "subviews": ["photo button"] },)",
               "object 'photo button' is a subview of both 'window' and 'cube view'"},
        Damage{"TheControllerAsASubview", cubeSubviews, R"("subviews": ["view controller"])",
               "object 'cube view': subview 'view controller' is not a view"},
        Damage{"TheDelegateHoldsSubviews", R"("initializer": "init" },)",
               R"("initializer": "init", "subviews": ["photo button"] },)",
               "object 'delegate' (PelorinAppDelegate): only a view has subviews"},
        Damage{"TheCubeSendsTheAction", R"({ "source": "photo button", "event")",
               R"({ "source": "cube view", "event")",
               "the action 'showImagePicker': object 'cube view' (EGLView) is not a control"},
        Damage{"TheWindowBuiltBareInit", R"("class": "UIWindow", "initializer": "initWithCoder")",
               R"("class": "UIWindow", "initializer": "init")", "object 'window': UIWindow has no initialiser 'init'"},
        Damage{"AFrameTooLarge", R"("frame": [110, 423, 100, 37])", R"("frame": [110, 423, 1e9, 37])",
               "object 'photo button': frame must be [x, y, width, height], with numbers from -4096 to 4096 and a "
               "size of 0 or more"},
        Damage{"ANumberBeyondADouble", R"("frame": [110, 423, 100, 37])", R"("frame": [110, 423, 1e400, 37])",
               "not valid JSON: number overflow parsing '1e400'"},
        Damage{"ATitleThatIsNoString", buttonTitle, R"("title": 7)", "object 'photo button': title must be a string"},
        Damage{"ASectionWithoutItsName", R"("connections")", "",
               "not valid JSON: parse error at line 13, column 3: syntax error while parsing object key - "
               "unexpected ':'; expected string literal"},
        Damage{"ANewLineInAClassName", R"("class": "PelorinAppDelegate")", R"("class": "Pelorin\nAppDelegate")",
               "object 'delegate': unknown class 'Pelorin\\x0aAppDelegate'"}),
    [](const testing::TestParamInfo<Damage>& info) { return info.param.name; });

}
