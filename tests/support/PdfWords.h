/*
 * Runs pdftotext as a child process and turns its XML output into pages that own their words. The
 * call blocks until the tool ends, then reads the output once in document order, so a word goes to
 * the latest page seen. Callers can then compare word positions or test boxes for collisions.
 */
#pragma once

// The words of a PDF with their boxes, as `pdftotext -bbox` reads them: what a reader of the
// printed page sees, and where. Points from the page's top-left corner (1 pt = 25.4/72 mm).

#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QXmlStreamReader>

namespace velto::test {

struct PdfWord
{
    QString text;
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0;

    double centreX() const { return (xMin + xMax) / 2; }
    double centreY() const { return (yMin + yMax) / 2; }
    // Boxes must intersect by more than the tolerance on both axes. With tolerance 1, a box ending
    // at x = 50 does not overlap one starting at 49.5.
    bool overlaps(const PdfWord &other, double tolerance) const
    {
        return xMin < other.xMax - tolerance && other.xMin < xMax - tolerance && yMin < other.yMax - tolerance
            && other.yMin < yMax - tolerance;
    }
};

struct PdfPage
{
    double width = 0, height = 0;
    QList<PdfWord> words;
};

constexpr double kPointsPerMm = 72.0 / 25.4;

// Every page of `pdf`; empty (with `error` set) when pdftotext fails.
inline QList<PdfPage> pdfWords(const QString &pdf, QString *error = nullptr)
{
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    // The wait also fails if the tool cannot be started or runs past 60 seconds; the message may
    // then carry no stderr text.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        if (error)
            *error = QStringLiteral("pdftotext -bbox failed: %1").arg(QString::fromUtf8(process.readAllStandardError()));
        return {};
    }
    QList<PdfPage> pages;
    QXmlStreamReader xml(process.readAllStandardOutput());
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const auto attributes = xml.attributes();
        // A missing or non-numeric attribute reads as 0.
        const auto number = [&attributes](const char *name) {
            return attributes.value(QLatin1String(name)).toDouble();
        };
        if (xml.name() == QLatin1String("page")) {
            pages.append({number("width"), number("height"), {}});
        } else if (xml.name() == QLatin1String("word") && !pages.isEmpty()) {
            PdfWord word;
            word.xMin = number("xMin");
            word.yMin = number("yMin");
            word.xMax = number("xMax");
            word.yMax = number("yMax");
            // Moves the reader on to the word's end tag, so the outer loop resumes after it.
            word.text = xml.readElementText();
            pages.last().words.append(word);
        }
    }
    if (xml.hasError() && error)
        *error = QStringLiteral("pdftotext -bbox gave XML that does not parse: %1").arg(xml.errorString());
    // A parse error discards even the pages already read, so callers never get a partial document.
    return xml.hasError() ? QList<PdfPage>{} : pages;
}

} // namespace velto::test
