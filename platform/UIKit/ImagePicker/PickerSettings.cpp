/*
 * Holds the one settings object, built at the first call.
 */
#include "UIKit/ImagePicker/PickerSettings.h"

PickerSettings& PickerSettings::shared()
{
    static PickerSettings settings;
    return settings;
}
