#pragma once
// Pictures of the command buttons. Each button shows the desktop icon theme's
// picture of its kind ("document-open", "mail-send", ...) so it fits the
// user's desktop; where the theme has none (no desktop, headless, a minimal
// theme) the program's own flat drawing of the same name is shown instead.
#include <QIcon>
#include <span>
#include <string_view>

namespace qc {

// The theme's icon themeName, falling back to the bundled ":/icons/<themeName>.svg".
QIcon buttonIcon(const char* themeName);

struct ButtonPicture {
    const char* button;     // the button's objectName
    const char* themeName;  // the icon it shows
};

// Every command button that shows a picture, across all windows.
std::span<const ButtonPicture> buttonPictures();

// The theme icon name of a button by its objectName; nullptr when it has none.
const char* buttonIconName(std::string_view button);

// buttonIcon(buttonIconName(button)); an empty icon for a button without a picture.
QIcon iconForButton(std::string_view button);

// The program's own icon, for its windows and the desktop entry.
QIcon applicationIcon();

}  // namespace qc
