#include "UIKit/UIImagePickerController.h"

void UIImagePickerControllerDelegate::imagePickerControllerDidCancel(UIImagePickerController*) {}
