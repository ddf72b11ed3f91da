#pragma once
// Platform-only: the picker's 44-point bar: a title in the middle, "Cancel"
// on the right, and, where there is somewhere to go back to, a back button
// on the left.

#include "UIKit/UIControl.h"

#include <string>

class PickerBarButton : public UIControl {
public:
    enum class Shape { bordered, back };

    bool initWithTitle(std::string title, Shape shape, CGRect frame);
    const std::string& title() const { return title_; }
    void drawRect(CGRect rect) override;

    // The width a button of that title takes.
    static CGFloat widthFor(const std::string& title, Shape shape);

protected:
    ~PickerBarButton() override = default;

private:
    std::string title_;
    Shape shape_ = Shape::bordered;
};

class PickerBar : public UIView {
public:
    static constexpr CGFloat height = 44;

    bool initWithFrame(CGRect frame) override;

    void setTitle(std::string title);
    const std::string& title() const { return title_; }
    // A back button with that title, or none for an empty one.
    void setBackTitle(const std::string& title, NSObject* target, SEL action);
    PickerBarButton* backButton() const { return backButton_; }
    PickerBarButton* cancelButton() const { return cancelButton_; }

    void drawRect(CGRect rect) override;

protected:
    ~PickerBar() override = default;

private:
    std::string title_;
    Ref<PickerBarButton> backButton_;
    Ref<PickerBarButton> cancelButton_;
};
