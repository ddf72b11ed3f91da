// The alert that says a write failed: its sentence and its panel.

#include "UIKit/UIAlertView.h"
#include "UIKit/UIWindow.h"
#include "UIKit/WriteFailureAlerts.h"

#include "HeadlessHost.h"

#include <gtest/gtest.h>

namespace {

// Rows run from a full path to none: with no folder the "in" part drops out, and an empty path
// leaves the sentence starting with its space. In the second row a newline in the folder and an
// escape byte in the name come out as \x0a and \x1b, so both halves of the path are escaped.
TEST(WriteFailureAlertMessage, NamesTheFileItsFolderAndTheReasonInOneSentenceWithControlCharactersEscaped)
{
    struct Case {
        const char* path;
        const char* reason;
        const char* said;
    };
    const Case cases[] = {
        {"/home/u/Documents/SavedImage", "Permission denied",
         "SavedImage could not be written in /home/u/Documents: Permission denied."},
        {"/home/u/Do\ncs/Saved\x1bImage", "Is a directory",
         "Saved\\x1bImage could not be written in /home/u/Do\\x0acs: Is a directory."},
        {"SavedImage", "File too large", "SavedImage could not be written: File too large."},
        {"", "No such file or directory", " could not be written: No such file or directory."},
    };
    // EXPECT lets the later rows run after a mismatch, and the streamed path tells which row
    // failed.
    for (const Case& c : cases)
        EXPECT_EQ(WriteFailureAlerts::messageFor(c.path, c.reason), c.said) << c.path;
}

class AlertPanel : public testing::Test {
protected:
    void SetUp() override
    {
        window = make<UIWindow>(&UIView::initWithFrame, CGRectMake(0, 0, 320, 480));
        window->makeKeyAndVisible();
    }

    // Lays the window out before returning, so that the frames a test reads are those of the shown
    // alert.
    Ref<UIAlertView> shown(const std::string& message)
    {
        Ref<UIAlertView> alert = make<UIAlertView>(&UIAlertView::initWithTitle, NSString::literal("File Not Saved"),
                                                   NSString::stringWithUTF8String(message), NSString::literal("OK"));
        alert->show();
        window->layoutIfNeeded();
        return alert;
    }

    // Declared before the window, so it is constructed first and outlives it.
    HeadlessHost host;
    Ref<UIWindow> window;
};

TEST_F(AlertPanel, ALongerMessageWrapsIntoATallerPanelStillCentredWithTheButtonAtItsFoot)
{
    const CGRect shortPanel = shown("Short.")->panelFrame();
    // The path is a run of 85 characters without a space, so wrapping at spaces alone would not
    // fit it.
    Ref<UIAlertView> alert = shown(std::string(40, 'x') + " could not be written in /home/someone/" +
                                   std::string(60, 'y') + "/Documents: Permission denied.");
    const CGRect panel = alert->panelFrame();
    const CGRect button = alert->cancelButtonFrame();

    EXPECT_GT(panel.size.height, shortPanel.size.height + 30) << "more lines, not one cut short";
    EXPECT_EQ(panel.size.width, shortPanel.size.width);
    // The window is 320 by 480, so its centre is 160, 240; the tolerance of 1 leaves room for
    // rounding.
    EXPECT_NEAR(panel.origin.x + panel.size.width / 2, 160, 1);
    EXPECT_NEAR(panel.origin.y + panel.size.height / 2, 240, 1);
    EXPECT_GT(button.origin.x, panel.origin.x);
    EXPECT_LT(button.origin.x + button.size.width, panel.origin.x + panel.size.width);
    EXPECT_GT(button.origin.y, panel.origin.y + panel.size.height - 70);
    EXPECT_LT(button.origin.y + button.size.height, panel.origin.y + panel.size.height);
}

TEST_F(AlertPanel, ShownItIsFirstResponderAndAboveEverythingAndGoneItGivesBoth)
{
    // Fills the window, so the same point has a view to hit once the alert is gone.
    Ref<UIView> beneath = make<UIView>(&UIView::initWithFrame, CGRectMake(0, 0, 320, 480));
    window->addSubview(beneath);
    Ref<UIAlertView> alert = shown("Something went wrong.");
    EXPECT_TRUE(alert->isFirstResponder());
    // A point near the window's corner: the alert takes touches there too, not just at its middle.
    EXPECT_EQ(window->hitTest(CGPointMake(5, 5)), alert.get());
    alert->dismissWithClickedButtonIndex(0, true);
    // Checked straight after an animated dismissal, so both must be given up during the call, not
    // when an animation ends.
    EXPECT_FALSE(alert->isFirstResponder());
    EXPECT_EQ(window->hitTest(CGPointMake(5, 5)), beneath.get());
}

}
