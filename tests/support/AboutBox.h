// The About box as the desktop shows it. The toolkit hands the About box to
// the desktop's own dialog, which is no window of ours: these find it among
// the desktop's windows to see what it shows, keep a picture of it and close
// it.
#pragma once

#include <string>

#include <wx/string.h>

namespace tw::test {

struct AboutBoxSeen {
    bool shown = false;
    std::string name;      // the program name it shows
    int logoWidth = 0;     // the emblem it shows; 0 x 0 when it shows none (the
    int logoHeight = 0;    // desktop then draws its missing-image sign there)
};

// The About box now shown, if any.
AboutBoxSeen SeenAboutBox();
// Saves a picture of the shown About box as PNG; false when none is shown.
bool ScreenshotAboutBox(const wxString& path);
// Closes every shown About box as its Close button does.
void CloseAboutBoxes();

} // namespace tw::test
