// The devices a report is sent to: the PDF file (plain or PDF/A-1b, with its XMP metadata)
// and the printer with its dialog, both painted through the one paint routine.
#include "Report.h"
#include "ReportPrivate.h"

#include "frame/Application.h"
#include "frame/Version.h"

#include <QDateTime>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QLineEdit>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QSaveFile>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <memory>
#include <stdexcept>

#include <sys/stat.h>
#include <unistd.h>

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

// The PDF file being written. QPdfWriter does not look at what its writes return, and
// QSaveFile::commit() (Qt 6.4) renames the new file into place even when the write of its
// last buffer failed (a full disk). So the writer's bytes pass through here: each write to
// the file is checked, the file is synced, and its size on disk must equal the bytes
// produced before it may replace the old one. Anything less leaves the old file as it was
// and no temporary file behind. A device or a pipe is written in place instead: renaming over
// it would replace it with a plain file (root may do that to /dev/full).
class PdfOutput final : public QIODevice
{
public:
    explicit PdfOutput(const QString &path) : m_path(path)
    {
        const QFileInfo target(path);
        m_inPlace = target.exists() && !target.isFile() && !target.isDir();
        if (m_inPlace)
            m_file = std::make_unique<QFile>(path);
        else
            m_file = std::make_unique<QSaveFile>(path);
        // Unbuffered: each write below reaches the system, and its result is the one seen.
        if (!m_file->open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            throw std::runtime_error(QStringLiteral("Cannot create %1: %2").arg(path, m_file->errorString()).toStdString());
        QIODevice::open(QIODevice::WriteOnly);
    }
    ~PdfOutput() override { discard(); }

    bool isSequential() const override { return true; }

    // Puts the complete file in place, or throws with the system's reason.
    void commit()
    {
        writeBuffer();
        if (m_failure.isEmpty() && !m_inPlace)
            checkOnDisk();
        if (!m_failure.isEmpty()) {
            discard();
            throw std::runtime_error(QStringLiteral("Cannot write %1: %2").arg(m_path, m_failure).toStdString());
        }
        const bool done = m_inPlace || static_cast<QSaveFile &>(*m_file).commit();
        const QString reason = m_file->errorString();
        m_file.reset();
        if (!done)
            throw std::runtime_error(QStringLiteral("Cannot write %1: %2").arg(m_path, reason).toStdString());
    }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 len) override
    {
        if (!m_failure.isEmpty())
            return -1;
        m_buffer.append(data, len);
        m_produced += len;
        if (m_buffer.size() >= kChunk)
            writeBuffer();
        return m_failure.isEmpty() ? len : -1;
    }

private:
    static constexpr qsizetype kChunk = 256 * 1024;

    void writeBuffer()
    {
        qsizetype done = 0;
        while (done < m_buffer.size() && m_failure.isEmpty()) {
            errno = 0;
            const qint64 n = m_file->write(m_buffer.constData() + done, m_buffer.size() - done);
            const int error = errno;
            if (n > 0) {
                done += qsizetype(n);
                continue;
            }
            // A short write comes back without an error; the next write, which fails, says why.
            fail(m_file->error() != QFileDevice::NoError ? m_file->errorString()
                                                         : QString::fromLocal8Bit(std::strerror(error ? error : EIO)));
        }
        m_buffer.clear();
    }

    // What the system holds of the new file: all of it, on the disk.
    void checkOnDisk()
    {
        const int fd = m_file->handle();
        if (::fsync(fd) != 0 && errno != EINVAL && errno != ENOTSUP)
            return fail(QString::fromLocal8Bit(std::strerror(errno)));
        struct stat st{};
        if (::fstat(fd, &st) != 0)
            return fail(QString::fromLocal8Bit(std::strerror(errno)));
        if (qint64(st.st_size) != m_produced)
            fail(QStringLiteral("%1 of %2 bytes were written").arg(qint64(st.st_size)).arg(m_produced));
    }

    void fail(const QString &reason)
    {
        if (m_failure.isEmpty())
            m_failure = reason.isEmpty() ? QString::fromLocal8Bit(std::strerror(EIO)) : reason;
    }

    // Drops the new file: the temporary file goes, the old file stays as it was.
    void discard() noexcept
    {
        if (!m_file)
            return;
        if (!m_inPlace) {
            auto &save = static_cast<QSaveFile &>(*m_file);
            save.cancelWriting();
            save.commit();   // removes the temporary file and returns false
        }
        m_file.reset();
    }

    QString m_path;
    bool m_inPlace = false;
    std::unique_ptr<QFileDevice> m_file;
    QByteArray m_buffer;
    qint64 m_produced = 0;
    QString m_failure;
};
} // namespace

void Report::Private::writePdf()
{
    if (q->TextFileName.isEmpty())
        throw std::runtime_error("No file name was given for the PDF file");
    q->layout();
    PdfOutput output(q->TextFileName);
    {
        QPdfWriter writer(&output);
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
            throw;   // the output is discarded with it
        }
        if (!painter.end())
            throw std::runtime_error(QStringLiteral("Cannot write %1").arg(q->TextFileName).toStdString());
    }
    output.commit();
}

namespace {

// The folder of the last file printed to from a print dialog, for this session. Kept in memory
// only: the library keeps no settings of its own.
QString &lastPrintFolder()
{
    static QString folder;
    return folder;
}

// A file name made of a document title: characters that no file system takes become "-".
QString fileNameOf(const QString &title)
{
    QString name = title.trimmed();
    for (QChar &c : name) {
        if (c.category() == QChar::Other_Control || QStringLiteral("/\\:*?\"<>|").contains(c))
            c = u'-';
    }
    return name.isEmpty() ? QStringLiteral("Report") : name;
}

// Where a print to a file goes unless the user says otherwise: the title as its name, in the
// folder used last, else the user's documents folder. Qt's own dialog offers it in its file
// field, written when the dialog is shown, since showing it fills the field with a name in the
// working folder; a native dialog asks for the file itself.
class OutputFileProposal : public QObject
{
public:
    OutputFileProposal(QPrintDialog &dialog, const QString &title) : QObject(&dialog)
    {
        QString folder = lastPrintFolder();
        if (folder.isEmpty() || !QFileInfo(folder).isDir())
            folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        if (folder.isEmpty() || !QFileInfo(folder).isDir())
            folder = QDir::homePath();
        m_path = QDir(folder).filePath(fileNameOf(title) + QStringLiteral(".pdf"));
        dialog.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show) {
            if (auto *field = watched->findChild<QLineEdit *>(QStringLiteral("filename")))
                field->setText(QDir::toNativeSeparators(m_path));
        }
        return false;
    }

private:
    QString m_path;
};

} // namespace

void Report::Private::printToPrinter()
{
    q->layout();
    QPrinter printer(QPrinter::HighResolution);
    printer.setFullPage(true);
    printer.setPageLayout(pageLayout());
    const QString documentTitle = q->title.isEmpty() ? q->page.documentName : q->title;
    printer.setDocName(documentTitle);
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
        if (q->AllowPrintToFile)
            new OutputFileProposal(dialog, documentTitle);
        if (frame::Application::instance().execModal(&dialog) != QDialog::Accepted)
            throw frame::Abort();
        if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty())
            lastPrintFolder() = QFileInfo(printer.outputFileName()).absolutePath();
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
