// The devices a report is sent to: the PDF file (plain or PDF/A-1b, with its XMP metadata)
// and the printer with its dialog, both painted through the one paint routine.
#include "Report.h"
#include "ReportPrivate.h"

#include "frame/Application.h"
#include "frame/Version.h"

#include <QDateTime>
#include <QFileInfo>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QSaveFile>

#include <memory>
#include <stdexcept>

namespace velto::report {

using namespace internal;

// --- devices --------------------------------------------------------------------------

QPageLayout Report::Private::pageLayout() const
{
    const QPageSize size(QSizeF(q->page.paperWidth, q->page.paperHeight), QPageSize::Millimeter,
                         q->page.paperName, QPageSize::ExactMatch);
    return QPageLayout(size, q->page.orientation, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

void Report::Private::paintRange(QPagedPaintDevice &device, QPainter &painter, const std::vector<int> &order)
{
    Progress feedback(q);
    const qreal ppm = device.logicalDpiX() / kMmPerInch;
    int done = 0;
    for (int index : order) {
        if (done > 0 && !device.newPage())
            throw std::runtime_error("The printing device refused a new page");
        paint(index, painter, ppm);
        ++done;
        feedback.tick(done, int(order.size()));
    }
}

namespace {
// Text for the XMP packet: markup escaped, and the characters XML 1.0 cannot carry at all
// (control characters but tab and line breaks, U+FFFE, U+FFFF, lone surrogates) left out:
// a user name with one of them must not make the metadata unreadable.
QString xmlEscaped(const QString &text)
{
    QString kept;
    kept.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            kept += c;
            kept += text.at(++i);
            continue;
        }
        const char16_t u = c.unicode();
        const bool allowed = u == 0x9 || u == 0xA || u == 0xD || (u >= 0x20 && u <= 0xD7FF) || (u >= 0xE000 && u <= 0xFFFD);
        if (allowed)
            kept += c;
    }
    return kept.toHtmlEscaped();
}

// The document's XMP metadata as Qt's writer makes it, with the author added. The dates are
// taken now, as the writer takes those of the document information when painting begins.
QByteArray xmpMetadata(const QString &title, const QString &author, const QString &creator, bool pdfA)
{
    const QString now = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + u'Z';
    QString xmp = QStringLiteral(
                      "<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?>\n"
                      "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
                      "  <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
                      "    <rdf:Description xmlns:dc=\"http://purl.org/dc/elements/1.1/\" rdf:about=\"\">\n"
                      "      <dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">%1</rdf:li></rdf:Alt></dc:title>\n"
                      "      <dc:creator><rdf:Seq><rdf:li>%2</rdf:li></rdf:Seq></dc:creator>\n"
                      "    </rdf:Description>\n"
                      "    <rdf:Description xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" rdf:about=\"\" "
                      "xmp:CreatorTool=\"%3\" xmp:CreateDate=\"%4\" xmp:ModifyDate=\"%4\"/>\n"
                      "    <rdf:Description xmlns:pdf=\"http://ns.adobe.com/pdf/1.3/\" rdf:about=\"\" "
                      "pdf:Producer=\"Qt %5\"/>\n")
                      .arg(xmlEscaped(title), xmlEscaped(author), xmlEscaped(creator), now,
                           QString::fromLatin1(qVersion()));
    if (pdfA)
        xmp += QStringLiteral("    <rdf:Description xmlns:pdfaid=\"http://www.aiim.org/pdfa/ns/id/\" rdf:about=\"\" "
                              "pdfaid:part=\"1\" pdfaid:conformance=\"B\"/>\n");
    xmp += QStringLiteral("  </rdf:RDF>\n</x:xmpmeta>\n<?xpacket end='w'?>");
    return xmp.toUtf8();
}
} // namespace

void Report::Private::writePdf()
{
    if (q->TextFileName.isEmpty())
        throw std::runtime_error("No file name was given for the PDF file");
    q->layout();
    // QSaveFile writes next to the target and renames on commit: a failure or a cancel
    // leaves no partial file. A device or a pipe is written in place instead: renaming over
    // it would replace it with a plain file (root may do that to /dev/full).
    const QFileInfo target(q->TextFileName);
    const bool inPlace = target.exists() && !target.isFile() && !target.isDir();
    std::unique_ptr<QFileDevice> output;
    if (inPlace)
        output = std::make_unique<QFile>(q->TextFileName);
    else
        output = std::make_unique<QSaveFile>(q->TextFileName);
    QFileDevice &file = *output;
    if (!file.open(QIODevice::WriteOnly))
        throw std::runtime_error(
            QStringLiteral("Cannot create %1: %2").arg(q->TextFileName, file.errorString()).toStdString());
    const auto cancelWriting = [&] {
        if (!inPlace)
            static_cast<QSaveFile &>(file).cancelWriting();
    };
    {
        QPdfWriter writer(&file);
        writer.setResolution(kMeasureDpi);
        writer.setPageLayout(pageLayout());
        writer.setTitle(q->title.isEmpty() ? q->page.documentName : q->title);
        writer.setCreator(QString::fromLatin1(frame::pdfCreator()));
        writer.setPdfVersion(q->pdfA ? QPagedPaintDevice::PdfVersion_A1b : QPagedPaintDevice::PdfVersion_1_4);
        if (!q->author.isEmpty())
            writer.setDocumentXmpMetadata(xmpMetadata(q->title.isEmpty() ? q->page.documentName : q->title, q->author,
                                                      QString::fromLatin1(frame::pdfCreator()), q->pdfA));
        QPainter painter;
        if (!painter.begin(&writer))
            throw std::runtime_error(QStringLiteral("Cannot write %1").arg(q->TextFileName).toStdString());
        std::vector<int> order(pages.size());
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = int(i);
        try {
            paintRange(writer, painter, order);
        } catch (...) {
            painter.end();
            cancelWriting();
            throw;
        }
        if (!painter.end())
            throw std::runtime_error(QStringLiteral("Cannot write %1").arg(q->TextFileName).toStdString());
    }
    // The writer does not look at what its writes returned: the device keeps the error.
    const bool written = inPlace ? file.flush() && file.error() == QFileDevice::NoError
                                 : static_cast<QSaveFile &>(file).commit();
    if (!written)
        throw std::runtime_error(
            QStringLiteral("Cannot write %1: %2").arg(q->TextFileName, file.errorString()).toStdString());
}

void Report::Private::printToPrinter()
{
    q->layout();
    QPrinter printer(QPrinter::HighResolution);
    printer.setFullPage(true);
    printer.setPageLayout(pageLayout());
    printer.setDocName(q->page.documentName);
    printer.setCreator(QString::fromLatin1(frame::pdfCreator()));
    printer.setFromTo(0, 0);
    if (q->ShowPrintDialog) {
        QPrintDialog dialog(&printer);
        QAbstractPrintDialog::PrintDialogOptions options = QAbstractPrintDialog::PrintPageRange
                                                           | QAbstractPrintDialog::PrintCollateCopies;
        if (q->AllowPrintToFile)
            options |= QAbstractPrintDialog::PrintToFile;
        dialog.setOptions(options);
        dialog.setMinMax(1, std::max(1, int(pages.size())));
        if (frame::Application::instance().execModal(&dialog) != QDialog::Accepted)
            throw frame::Abort();
    }
    if (printer.outputFormat() == QPrinter::PdfFormat && printer.outputFileName().isEmpty())
        throw std::runtime_error("No printer is available");
    int from = 1;
    int to = int(pages.size());
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        from = std::max(1, printer.fromPage());
        to = std::min(to, std::max(from, printer.toPage()));
    }
    // The printer makes its own copies when it can; otherwise they are painted here.
    const int copies = printer.supportsMultipleCopies() ? 1 : std::max(1, printer.copyCount());
    std::vector<int> order;
    if (printer.collateCopies()) {
        for (int c = 0; c < copies; ++c)
            for (int p = from; p <= to; ++p)
                order.push_back(p - 1);
    } else {
        for (int p = from; p <= to; ++p)
            for (int c = 0; c < copies; ++c)
                order.push_back(p - 1);
    }
    QPainter painter;
    if (!painter.begin(&printer))
        throw std::runtime_error("The printer could not be started");
    try {
        paintRange(printer, painter, order);
    } catch (...) {
        printer.abort();
        painter.end();
        throw;
    }
    painter.end();
}

} // namespace velto::report
