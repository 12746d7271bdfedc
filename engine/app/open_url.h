#pragma once
// Handing a web address to the system browser.
#include <string>

namespace eng {

/// Opens `url` in the system browser when eng::isOpenableUrl accepts it.
/// False, with one log line, when it is refused or the system cannot open it.
/// Main thread.
bool openUrl(const std::string& url);

}  // namespace eng
