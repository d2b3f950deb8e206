#include "settings/numberparsing.h"

int detect_number_base(const QString &text)
{
    if (text.length() < 2 || text.at(0) != QLatin1Char('0'))
        return 10;
    switch (text.at(1).unicode()) {
    case 'b': case 'B': return 2;
    case 'o': case 'O': return 8;
    case 'x': case 'X': return 16;
    default: return 10;
    }
}
