#pragma once

#include <QUrl>
#include <functional>

// Opens a file or a web address with the desktop's own handler (PDF viewer,
// browser, file manager). Tests replace the opener so that no program starts.
namespace Desktop {

using Opener = std::function<bool(const QUrl &)>;

// False when the desktop could not open the address.
bool open_url(const QUrl &url);

// An empty opener restores QDesktopServices::openUrl.
void set_opener(Opener opener);

} // namespace Desktop
