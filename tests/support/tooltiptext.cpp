/*
 * Runs a tooltip string through QTextDocument to get the plain text a user would read.
 */
#include "tooltiptext.h"

#include <QTextDocument>

QString tooltip_as_shown(const QString &tip)
{
    QTextDocument shown;
    if (Qt::mightBeRichText(tip))
        shown.setHtml(tip);
    else
        shown.setPlainText(tip);
    return shown.toPlainText();
}
