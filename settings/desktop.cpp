/*
 * The replacement opener lives in a function-local static, and open_url uses it whenever it is
 * non-empty.
 */
#include "settings/desktop.h"

#include <QDesktopServices>

namespace {

Desktop::Opener &opener()
{
    static Desktop::Opener replaced;
    return replaced;
}

} // namespace

bool Desktop::open_url(const QUrl &url)
{
    if (opener())
        return opener()(url);
    return QDesktopServices::openUrl(url);
}

void Desktop::set_opener(Opener replacement)
{
    opener() = std::move(replacement);
}
