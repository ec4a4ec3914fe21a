#include "common/icons.h"

#include <QString>
#include <array>

namespace qc {

namespace {

// Pages share pictures by meaning: the three "new list/message" buttons show a
// fresh page, the three opens a folder, the saves a disk.
constexpr std::array kPictures{
    // Message page
    ButtonPicture{"mClear", "document-new"},
    ButtonPicture{"mLoad", "document-open"},
    ButtonPicture{"mSave", "document-save"},
    ButtonPicture{"aClear", "edit-clear"},
    ButtonPicture{"aAdd", "mail-attachment"},
    ButtonPicture{"aDelete", "list-remove"},
    // Recipients page, group side
    ButtonPicture{"gAdd", "list-add"},
    ButtonPicture{"gClear", "document-new"},
    ButtonPicture{"gLoad", "document-open"},
    ButtonPicture{"gSave", "document-save"},
    ButtonPicture{"gDelete", "list-remove"},
    ButtonPicture{"gClones", "edit-copy"},
    ButtonPicture{"gAddFile", "document-import"},
    ButtonPicture{"gExcludeList", "edit-delete"},
    ButtonPicture{"gImport", "contact-new"},
    ButtonPicture{"gDataImport", "x-office-spreadsheet"},
    // Recipients page, recipient side
    ButtonPicture{"rClear", "document-new"},
    ButtonPicture{"rOpen", "document-open"},
    ButtonPicture{"rSave", "document-save"},
    ButtonPicture{"rAdd", "go-next"},
    ButtonPicture{"rDelete", "list-remove"},
    ButtonPicture{"rCopyAll", "go-last"},
    ButtonPicture{"rPreview", "document-print-preview"},
    ButtonPicture{"rSendTest", "mail-forward"},
    ButtonPicture{"rSendAt", "appointment-new"},
    ButtonPicture{"rExecute", "mail-send"},
    // Configuration page
    ButtonPicture{"sLoad", "document-open"},
    ButtonPicture{"sSave", "document-save"},
    ButtonPicture{"sAbout", "help-about"},
    ButtonPicture{"snMailSending", "network-server"},
    ButtonPicture{"snSend", "mail-send-receive"},
    ButtonPicture{"snMacroReplacement", "edit-find-replace"},
    ButtonPicture{"snTextInsert", "insert-text"},
    ButtonPicture{"snProgram", "preferences-system"},
    ButtonPicture{"snMessageBody", "preferences-desktop-font"},
    // Main window, send progress window, about window
    ButtonPicture{"Help", "help-contents"},
    ButtonPicture{"Pause", "media-playback-pause"},
    ButtonPicture{"Stop", "process-stop"},
    ButtonPicture{"Button_OK", "dialog-ok"},
};

}  // namespace

QIcon buttonIcon(const char* themeName) {
    const QString name = QString::fromLatin1(themeName);
    // The theme name doubles as the name of the bundled file: "mLoad" gives "document-open", whose
    // fallback is ":/icons/document-open.svg". A new theme name in the table therefore needs a
    // drawing of that name too.
    return QIcon::fromTheme(name, QIcon(QStringLiteral(":/icons/") + name + QStringLiteral(".svg")));
}

// The span views a constant array that lives as long as the program, so callers may keep it.
std::span<const ButtonPicture> buttonPictures() {
    return kPictures;
}

const char* buttonIconName(std::string_view button) {
    // Names compare exactly, case included: "gadd" does not find "gAdd".
    for (const ButtonPicture& p : kPictures)
        if (button == p.button) return p.themeName;
    return nullptr;
}

QIcon iconForButton(std::string_view button) {
    const char* name = buttonIconName(button);
    // The null test comes first because buttonIcon expects a real string.
    return name ? buttonIcon(name) : QIcon();
}

QIcon applicationIcon() {
    return QIcon::fromTheme(QStringLiteral("quillcast"), QIcon(QStringLiteral(":/icons/quillcast.svg")));
}

}  // namespace qc
