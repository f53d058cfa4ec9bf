#include "SpreadsheetWriter.h"
#include "XlsxCheck.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QStringEncoder>
#include <QTemporaryFile>

#include <xlsxwriter.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcSpreadsheet, "velto.printing.spreadsheet", QtWarningMsg)

namespace velto::printing {

namespace {

// libxlsxwriter reports some failures on stderr as well as in its result; while one of its
// calls that can fail runs, whatever it prints goes to the log instead.
class StderrToLog
{
public:
    StderrToLog()
    {
        std::fflush(stderr);
        m_capture = std::tmpfile();
        if (m_capture)
            m_saved = ::dup(STDERR_FILENO);
        if (m_saved >= 0 && ::dup2(::fileno(m_capture), STDERR_FILENO) < 0) {
            ::close(m_saved);
            m_saved = -1;
        }
    }
    ~StderrToLog()
    {
        const int error = errno;   // the caller may still want the failed call's errno
        std::fflush(stderr);
        if (m_saved >= 0) {
            ::dup2(m_saved, STDERR_FILENO);
            ::close(m_saved);
        }
        if (m_capture) {
            std::rewind(m_capture);
            char line[512];
            while (std::fgets(line, sizeof line, m_capture))
                qCWarning(lcSpreadsheet).noquote() << QString::fromLocal8Bit(line).trimmed();
            std::fclose(m_capture);
        }
        errno = error;
    }
    StderrToLog(const StderrToLog &) = delete;
    StderrToLog &operator=(const StderrToLog &) = delete;

private:
    FILE *m_capture = nullptr;
    int m_saved = -1;
};

QByteArray encodeName(const QString &path)
{
    return QFile::encodeName(path);
}

// The file mode a newly created file gets: 0666 less the process's umask.
QFile::Permissions newFilePermissions()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    const mode_t mode = 0666 & ~mask;
    QFile::Permissions p;
    if (mode & S_IRUSR) p |= QFile::ReadOwner | QFile::ReadUser;
    if (mode & S_IWUSR) p |= QFile::WriteOwner | QFile::WriteUser;
    if (mode & S_IRGRP) p |= QFile::ReadGroup;
    if (mode & S_IWGRP) p |= QFile::WriteGroup;
    if (mode & S_IROTH) p |= QFile::ReadOther;
    if (mode & S_IWOTH) p |= QFile::WriteOther;
    return p;
}

// A text cut to the cell limit without splitting a surrogate pair.
QStringView cellText(const QString &text)
{
    if (text.size() <= XlsxWorkbook::kMaxText)
        return text;
    qsizetype n = XlsxWorkbook::kMaxText;
    if (text.at(n - 1).isHighSurrogate())
        --n;
    return QStringView(text).left(n);
}

// Why the library's temporary files could not hold `bytes`: the system's text for a file of
// that size in the temporary folder (a full disk, a file-size limit), or empty when one fits
// now. Space is only reserved, never written, and given back at once.
QString temporarySpaceFault(quint64 bytes)
{
    QTemporaryFile probe(QDir::tempPath() + QStringLiteral("/.velto-space.XXXXXX"));
    if (!probe.open())
        return probe.errorString();
    const int error = ::posix_fallocate(probe.handle(), 0, off_t(bytes));
    return error == 0 ? QString() : QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

XlsxWorkbook::XlsxWorkbook(const QString &path, const QStringList &sheetNames)
{
    try {
        open(path, sheetNames);
    } catch (...) {
        discard();
        throw;
    }
}

void XlsxWorkbook::open(const QString &path, const QStringList &sheetNames)
{
    if (path.isEmpty())
        fail(QStringLiteral("no file name"));
    QFileInfo target(path);
    if (target.isSymLink() && target.exists())
        target = QFileInfo(target.canonicalFilePath());   // write the file the link names
    m_path = target.filePath();
    if (target.isDir())
        fail(QStringLiteral("it is a folder"));

    if (target.exists() && !target.isFile()) {
        // A device or pipe cannot be replaced by renaming; it is written in place.
        m_direct = true;
        m_writePath = m_path;
    } else {
        QTemporaryFile temp(target.absolutePath() + QStringLiteral("/.") + target.fileName()
                            + QStringLiteral(".XXXXXX"));
        temp.setAutoRemove(false);
        if (!temp.open())
            fail(temp.errorString());
        m_writePath = temp.fileName();
        temp.close();
    }

    const QByteArray file = encodeName(m_writePath);
    QByteArray tmpDir = encodeName(QDir::tempPath());
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    options.tmpdir = tmpDir.data();
    {
        StderrToLog toLog;
        m_book = workbook_new_opt(file.constData(), &options);
    }
    if (!m_book)
        fail(QStringLiteral("out of memory"));
    const QStringList names = sheetNames.isEmpty() ? QStringList{QString()} : sheetNames;
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QByteArray name = names.at(i).toUtf8();
        lxw_worksheet *sheet = nullptr;
        {
            StderrToLog toLog;
            sheet = workbook_add_worksheet(m_book, name.isEmpty() ? nullptr : name.constData());
        }
        if (!sheet)
            fail(QStringLiteral("worksheet \"%1\" could not be added").arg(names.at(i)));
        if (i == 0)
            m_sheet = sheet;
    }
    m_dateFormat = workbook_add_format(m_book);
    m_dateTimeFormat = workbook_add_format(m_book);
    if (!m_dateFormat || !m_dateTimeFormat)
        fail(QStringLiteral("out of memory"));
    format_set_num_format(m_dateFormat, "dd/mm/yyyy");
    format_set_num_format(m_dateTimeFormat, "dd/mm/yyyy hh:mm:ss");
}

XlsxWorkbook::~XlsxWorkbook()
{
    discard();
}

void XlsxWorkbook::discard() noexcept
{
    if (m_book) {
        StderrToLog toLog;
        lxw_workbook_free(m_book);
        m_book = nullptr;
    }
    if (!m_writePath.isEmpty() && !m_direct)
        QFile::remove(m_writePath);
    m_writePath.clear();
}

void XlsxWorkbook::fail(const QString &reason) const
{
    throw SpreadsheetError(QStringLiteral("Could not write the file \"%1\": %2")
                               .arg(QDir::toNativeSeparators(m_path.isEmpty() ? m_writePath : m_path), reason)
                               .toStdString());
}

void XlsxWorkbook::check(int result, int column, int row)
{
    if (result != LXW_NO_ERROR)
        fail(QStringLiteral("cell (%1, %2): %3")
                 .arg(column)
                 .arg(row)
                 .arg(QString::fromUtf8(lxw_strerror(lxw_error(result)))));
    if (row != m_checkedRow) {
        // A row is written out once the next one starts.
        m_checkedRow = row;
        checkSpill();
    }
}

void XlsxWorkbook::checkSpill() const
{
    // The rows go to a temporary file of the library, which does not look at what its
    // writes return: a full disk shows only in the file's error flag, with errno still set
    // by the write that failed.
    const int error = errno;
    FILE *spill = m_sheet ? m_sheet->optimize_tmpfile : nullptr;
    if (spill && ferror(spill))
        fail(QString::fromLocal8Bit(std::strerror(error ? error : EIO)));
}

void XlsxWorkbook::writeText(int column, int row, const QString &text)
{
    if (text.isEmpty())
        return;   // an empty text is an empty cell
    const QStringView cut = cellText(text);
    // Converting into one reused buffer saves an allocation per cell.
    m_utf8.resize(m_encoder.requiredSpace(cut.size()) + 1);
    char *end = m_utf8.data();
    end = m_encoder.appendToBuffer(end, cut);
    *end = '\0';
    check(worksheet_write_string(m_sheet, lxw_row_t(row), lxw_col_t(column), m_utf8.constData(), nullptr),
          column, row);
}

void XlsxWorkbook::writeText(int column, int row, QByteArrayView utf8)
{
    const bool ascii = std::all_of(utf8.begin(), utf8.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (!ascii || utf8.size() > kMaxText) {
        // Other texts go through QString, which replaces bytes that are not UTF-8 and cuts
        // at the cell's limit in characters.
        writeText(column, row, QString::fromUtf8(utf8));
        return;
    }
    if (utf8.isEmpty())
        return;
    m_utf8.resize(utf8.size() + 1);
    std::memcpy(m_utf8.data(), utf8.data(), size_t(utf8.size()));
    m_utf8[utf8.size()] = '\0';
    check(worksheet_write_string(m_sheet, lxw_row_t(row), lxw_col_t(column), m_utf8.constData(), nullptr),
          column, row);
}

void XlsxWorkbook::writeNumber(int column, int row, double value)
{
    check(worksheet_write_number(m_sheet, lxw_row_t(row), lxw_col_t(column), value, nullptr), column, row);
}

void XlsxWorkbook::writeDate(int column, int row, double days)
{
    check(worksheet_write_number(m_sheet, lxw_row_t(row), lxw_col_t(column), days, m_dateFormat), column, row);
}

void XlsxWorkbook::writeDateTime(int column, int row, double days)
{
    check(worksheet_write_number(m_sheet, lxw_row_t(row), lxw_col_t(column), days, m_dateTimeFormat), column,
          row);
}

void XlsxWorkbook::setColumnWidth(int column, double width)
{
    check(worksheet_set_column(m_sheet, lxw_col_t(column), lxw_col_t(column), width, nullptr), column, 0);
}

void XlsxWorkbook::save()
{
    if (!m_book)
        fail(QStringLiteral("already saved"));
    if (FILE *spill = m_sheet ? m_sheet->optimize_tmpfile : nullptr) {
        errno = 0;
        std::fflush(spill);
        checkSpill();
    }
    lxw_error result;
    int error = 0;
    {
        StderrToLog toLog;
        errno = 0;
        result = workbook_close(m_book);   // frees the workbook, also on failure
        error = errno;
    }
    m_book = nullptr;
    m_sheet = nullptr;
    if (result != LXW_NO_ERROR) {
        QString reason = QString::fromUtf8(lxw_strerror(result));
        if (error)
            reason += QStringLiteral(" (%1)").arg(QString::fromLocal8Bit(std::strerror(error)));
        fail(reason);
    }
    if (m_direct) {
        m_writePath.clear();
        return;
    }
    // On the disk, and whole, before it replaces anything: the library reports success even
    // when the temporary file of a part could not be written in full.
    {
        const int fd = ::open(encodeName(m_writePath).constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0 || (::fsync(fd) != 0 && errno != EINVAL && errno != ENOTSUP)) {
            const int syncError = errno;
            if (fd >= 0)
                ::close(fd);
            fail(QString::fromLocal8Bit(std::strerror(syncError)));
        }
        ::close(fd);
    }
    const XlsxFault fault = xlsxArchiveFault(m_writePath);
    if (!fault.text.isEmpty()) {
        const QString reason = temporarySpaceFault(fault.partBytes + 65536);
        fail(QStringLiteral("%1the file was not written completely (%2)")
                 .arg(reason.isEmpty() ? QString() : reason + QStringLiteral(": "), fault.text));
    }
    const QFileInfo old(m_path);
    QFile::setPermissions(m_writePath, old.exists() ? old.permissions() : newFilePermissions());
    if (std::rename(encodeName(m_writePath).constData(), encodeName(m_path).constData()) != 0)
        fail(QString::fromLocal8Bit(std::strerror(errno)));
    m_writePath.clear();
}

std::optional<double> textAsFloat(const QString &text)
{
    QLocale locale;
    locale.setNumberOptions(locale.numberOptions() | QLocale::RejectGroupSeparator);
    const QString trimmed = text.trimmed();
    bool ok = false;
    double value = locale.toDouble(trimmed, &ok);
    if (!ok) {
        // The library shows a number with an exponent with a point whatever the locale
        // (1.5e+20): a point there is the decimal one, never a thousands separator.
        static const QRegularExpression exponent(QStringLiteral("^[+-]?\\d+(?:\\.\\d+)?[eE][+-]?\\d+$"));
        if (exponent.match(trimmed).hasMatch())
            value = QLocale::c().toDouble(trimmed, &ok);
    }
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<QDate> textAsDate(const QString &text)
{
    // The short date format dd/mm/yyyy: day and month of one or two digits, a year of
    // four digits or of two (taken within 50 years of today), or no year (this year).
    static const QRegularExpression pattern(QStringLiteral("^\\s*(\\d{1,2})/(\\d{1,2})(?:/(\\d{1,4}))?\\s*$"));
    const QRegularExpressionMatch m = pattern.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const int day = m.capturedView(1).toInt();
    const int month = m.capturedView(2).toInt();
    const QDate today = QDate::currentDate();
    int year = today.year();
    if (m.hasCaptured(3)) {
        const QStringView digits = m.capturedView(3);
        year = digits.toInt();
        if (digits.size() <= 2) {
            const int windowStart = today.year() - 50;
            year += windowStart - windowStart % 100;
            if (year < windowStart)
                year += 100;
        }
    }
    const QDate date(year, month, day);
    if (!date.isValid())
        return std::nullopt;
    return date;
}

SpreadsheetWriter::SpreadsheetWriter() : m_sheetNames{QStringLiteral("Sheet1")}
{
}

void SpreadsheetWriter::addWorksheet()
{
    // Named as the spreadsheet names a new sheet: the first free "SheetN".
    for (int n = int(m_sheetNames.size()) + 1;; ++n) {
        const QString name = QStringLiteral("Sheet%1").arg(n);
        if (!m_sheetNames.contains(name, Qt::CaseInsensitive)) {
            m_sheetNames << name;
            return;
        }
    }
}

void SpreadsheetWriter::setSheetName(int index, const QString &name)
{
    if (index < 0 || index >= m_sheetNames.size())
        throw SpreadsheetError(QStringLiteral("List index out of bounds (%1)").arg(index).toStdString());
    m_sheetNames[index] = name;
}

std::unique_ptr<XlsxWorkbook> SpreadsheetWriter::begin() const
{
    return std::make_unique<XlsxWorkbook>(m_fileName, m_sheetNames);
}

} // namespace velto::printing
