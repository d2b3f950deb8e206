/*
 * Fills a process-wide map from the help page's dd elements, keyed by their parsed id, and sets
 * widget tooltips from that map. load_tooltips must run before set_tooltip, which otherwise
 * reports each id as missing.
 */
#include "settings/tooltips.h"

#include "settings/gui.h"
#include "settings/numberparsing.h"

#include <QDomDocument>
#include <QFile>
#include <QWidget>
#include <cstdio>

QMap<qint32, QString> tooltip_texts;

namespace {

void print_line(const QString &text)
{
    // Flushed at once so that each message shows straight away even when standard output is
    // buffered.
    std::fputs((text + QLatin1Char('\n')).toLocal8Bit().constData(), stdout);
    std::fflush(stdout);
}

} // namespace

void load_tooltips(const QString &path)
{
    QDomDocument document;
    QFile file(path);
    // A failed parse keeps what came before the error; none of it counts.
    if (!document.setContent(&file))
        document = QDomDocument();

    const QDomNodeList entries = document.documentElement().elementsByTagName(QStringLiteral("dd"));
    for (int i = 0; i < entries.count(); ++i) {
        const QDomElement entry = entries.at(i).toElement();
        if (!entry.hasAttribute(QStringLiteral("id"))) {
            print_line(QStringLiteral("dd without id: ") + entry.text());
            continue;
        }
        const QString id_text = entry.attribute(QStringLiteral("id"));
        qint32 id = 0;
        // Base -1 lets the prefix decide: "0x1F" reads as 31 and "17" as 17.
        if (!parse_number(id_text, id, -1)) {
            print_line(QStringLiteral("dd with bad id: ") + id_text);
            continue;
        }
        // A duplicate is reported, yet its text still replaces the earlier one below.
        if (tooltip_texts.contains(id))
            Gui::show_error(QStringLiteral("Tooltip %1 has been defined more than once.").arg(id));
        QString text = entry.text();
        if (text.contains(QLatin1Char('"')))
            Gui::show_error(QStringLiteral("Tooltip %1 contains a double-quote.").arg(id));
        // For example "Pick a folder. It is saved." becomes "Pick a folder.<br />It is saved.".
        text.replace(QStringLiteral(". "), QStringLiteral(".<br />"));
        tooltip_texts.insert(id, text);
    }
}

void set_tooltip(QWidget *widget, qint32 id)
{
    const auto it = tooltip_texts.constFind(id);
    if (it == tooltip_texts.constEnd()) {
        Gui::show_error(QStringLiteral("Tooltip %1 requested but not present in help file.").arg(id));
        return;
    }
    // The <qt> wrapper makes Qt show the text as rich text, so the inserted breaks take effect.
    widget->setToolTip(QStringLiteral("<qt>") + it.value() + QStringLiteral("</qt>"));
}

void set_tooltips(std::initializer_list<QPair<QWidget *, qint32>> tips)
{
    for (const auto &tip : tips)
        set_tooltip(tip.first, tip.second);
}
