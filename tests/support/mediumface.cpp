/*
 * Builds a test font family by patching the bundled TrueType files in memory. find_table reads the
 * sfnt table directory. renamed_face rewrites the family name and, when asked, the weight.
 * family_with_medium_face registers both patched faces with Qt and caches the family name.
 */
#include "mediumface.h"

#include "charts/linechart.h"

#include <QFile>
#include <QFontDatabase>
#include <QtEndian>

namespace {

const QString bundled = QStringLiteral("Liberation Sans");
const QString renamed = QStringLiteral("Liberation Semi");  // as long, so no offset moves

struct Table
{
    int offset = -1;
    int length = 0;
};

Table find_table(const QByteArray &font, const char *tag)
{
    const auto *data = reinterpret_cast<const uchar *>(font.constData());
    // The table count is the big-endian 16-bit value at byte 4. Each 16-byte record after the
    // 12-byte header holds the tag, a checksum, the offset at +8 and the length at +12.
    const int tables = font.size() >= 12 ? qFromBigEndian<quint16>(data + 4) : 0;
    for (int i = 0; i < tables && 12 + 16 * (i + 1) <= font.size(); ++i) {
        const int record = 12 + 16 * i;
        if (font.mid(record, 4) != tag)
            continue;
        Table table{int(qFromBigEndian<quint32>(data + record + 8)), int(qFromBigEndian<quint32>(data + record + 12))};
        // A record whose table runs past the data counts as missing (offset -1).
        if (table.offset < 0 || table.length < 0 || table.offset + table.length > font.size())
            return Table();
        return table;
    }
    return Table();
}

QByteArray utf16_big_endian(const QString &text)
{
    QByteArray bytes;
    for (const QChar c : text)
        bytes.append(char(c.unicode() >> 8)).append(char(c.unicode() & 0xff));
    return bytes;
}

// The bundled face with its family renamed in the name table and, when
// weight is not 0, its weight class set (and its bold style bit cleared).
QByteArray renamed_face(const QString &resource, quint16 weight)
{
    QFile file(resource);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    QByteArray font = file.readAll();
    const Table names = find_table(font, "name");
    const Table os2 = find_table(font, "OS/2");
    const Table head = find_table(font, "head");
    if (names.offset < 0 || os2.length < 6 || head.length < 46)
        return QByteArray();
    QByteArray table = font.mid(names.offset, names.length);
    // Both the single-byte and the UTF-16 big-endian spellings of the name are rewritten. Equal
    // lengths keep the table's size, so nothing after it shifts.
    table.replace(bundled.toLatin1(), renamed.toLatin1());
    table.replace(utf16_big_endian(bundled), utf16_big_endian(renamed));
    font.replace(names.offset, names.length, table);
    if (weight) {
        auto *data = reinterpret_cast<uchar *>(font.data());
        // The weight class sits at byte 4 of OS/2, and the style flags at byte 44 of head, with
        // bit 0 for bold; hence the length checks of 6 and 46 above.
        qToBigEndian<quint16>(weight, data + os2.offset + 4);
        const quint16 mac_style = qFromBigEndian<quint16>(data + head.offset + 44);
        qToBigEndian<quint16>(quint16(mac_style & ~1u), data + head.offset + 44);
    }
    return font;
}

} // namespace

QString family_with_medium_face()
{
    // Built once per process, so later calls return the cached result, an empty one too. A face
    // that fails to register, or registers under another family, empties it.
    static const QString family = [] {
        // Registers the fonts' resource.
        LineChart::register_bundled_fonts();
        const QByteArray regular = renamed_face(QStringLiteral(":/fonts/LiberationSans-Regular.ttf"), 0);
        const QByteArray medium = renamed_face(QStringLiteral(":/fonts/LiberationSans-Bold.ttf"), 500);
        if (regular.isEmpty() || medium.isEmpty())
            return QString();
        for (const QByteArray &face : {regular, medium})
            if (!QFontDatabase::applicationFontFamilies(QFontDatabase::addApplicationFontFromData(face))
                     .contains(renamed))
                return QString();
        return renamed;
    }();
    return family;
}
