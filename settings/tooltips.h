#pragma once

#include <QMap>
#include <QString>

class QWidget;

// Tooltips come from the help page: every <dd id="N"> element's text, with a
// line break after each sentence, filled once at start-up.
extern QMap<qint32, QString> tooltip_texts;

// Reads the page at the path (":/help.html" in the application). Bad or
// missing ids go to standard output, duplicate ids and double quotes to an
// error box; a page that does not parse loads nothing.
void load_tooltips(const QString &path);

// Rich-text tooltip of the id, or an error box (and the old tooltip) when the
// page does not define it.
void set_tooltip(QWidget *widget, qint32 id);
