#pragma once

// Reads back what an XLSX file holds, from its XML (unzip -p), for the export tests.

#include <QFile>
#include <QHash>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QXmlStreamReader>

namespace velto::test {

// One member of the zip file; empty when unzip fails or the member is missing.
inline QByteArray unzipMember(const QString &file, const QString &member)
{
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), file, member});
    if (!unzip.waitForFinished(30000) || unzip.exitCode() != 0)
        return {};
    return unzip.readAllStandardOutput();
}

inline QStringList xlsxSheetNames(const QString &file)
{
    QStringList names;
    QXmlStreamReader xml(unzipMember(file, QStringLiteral("xl/workbook.xml")));
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("sheet"))
            names << xml.attributes().value(QLatin1String("name")).toString();
    }
    return names;
}

struct XlsxCell {
    QString type;     // the t attribute: "" for a number, "inlineStr" or "s" for text
    QString value;    // the number, or the text
    QString format;   // the number format code, "" for General
};

struct XlsxSheet {
    bool read = false;
    QHash<QString, XlsxCell> cells;   // by reference ("A1")
    QMap<int, double> widths;         // column (from 1) -> width as stored in the file
};

inline XlsxSheet readXlsxSheet(const QString &file, int index)
{
    XlsxSheet sheet;
    // Styles: cell style index -> number format code.
    QHash<QString, QString> codes;
    QStringList xfCodes;
    {
        QXmlStreamReader xml(unzipMember(file, QStringLiteral("xl/styles.xml")));
        bool inCellXfs = false;
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement() && xml.name() == QLatin1String("numFmt"))
                codes.insert(xml.attributes().value(QLatin1String("numFmtId")).toString(),
                             xml.attributes().value(QLatin1String("formatCode")).toString());
            else if (xml.isStartElement() && xml.name() == QLatin1String("cellXfs"))
                inCellXfs = true;
            else if (xml.isEndElement() && xml.name() == QLatin1String("cellXfs"))
                inCellXfs = false;
            else if (inCellXfs && xml.isStartElement() && xml.name() == QLatin1String("xf"))
                xfCodes << codes.value(xml.attributes().value(QLatin1String("numFmtId")).toString());
        }
    }
    const QByteArray data = unzipMember(file, QStringLiteral("xl/worksheets/sheet%1.xml").arg(index + 1));
    if (data.isEmpty())
        return sheet;
    sheet.read = true;
    QXmlStreamReader xml(data);
    QString ref;
    XlsxCell cell;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            const auto a = xml.attributes();
            if (xml.name() == QLatin1String("col")) {
                const int min = a.value(QLatin1String("min")).toInt();
                const int max = a.value(QLatin1String("max")).toInt();
                for (int c = min; c <= max; ++c)
                    sheet.widths.insert(c, a.value(QLatin1String("width")).toDouble());
            } else if (xml.name() == QLatin1String("c")) {
                ref = a.value(QLatin1String("r")).toString();
                cell = XlsxCell{a.value(QLatin1String("t")).toString(), {},
                                xfCodes.value(a.value(QLatin1String("s")).toInt())};
            } else if (xml.name() == QLatin1String("v") || xml.name() == QLatin1String("t")) {
                cell.value += xml.readElementText();
            }
        } else if (xml.isEndElement() && xml.name() == QLatin1String("c")) {
            sheet.cells.insert(ref, cell);
        }
    }
    if (xml.hasError())
        sheet.read = false;
    return sheet;
}

// The width the file stores for a column of `characters` width (whole pixels of the
// default font, 7 pixels a digit and 5 of padding).
inline double xlsxStoredWidth(double characters)
{
    const int pixels = int(characters * 7 + 0.5) + 5;
    return double(int(pixels / 7.0 * 256.0)) / 256.0;
}

} // namespace velto::test
