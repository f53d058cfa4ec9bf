#pragma once

// Spreadsheet files (Excel 2007, xlsx) written through libxlsxwriter.

#include <QString>
#include <QStringEncoder>
#include <QStringList>

#include <QDate>

#include <memory>
#include <optional>
#include <stdexcept>

struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;

namespace velto::printing {

// A spreadsheet file that could not be written; what() is the reason, in UTF-8.
class SpreadsheetError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// One workbook being written to `path`. Rows are streamed to disk as they are written
// (libxlsxwriter's constant-memory mode), so cells of a sheet must come row by row, and the
// whole file goes to a temporary file beside `path` that only save() puts in its place: a
// failure or a destruction without save() leaves whatever was at `path` untouched.
// Every failure throws SpreadsheetError.
class XlsxWorkbook
{
public:
    // Creates the temporary file at once, so that a missing or read-only folder fails before
    // any row is read. `sheetNames` are the worksheets in order; the first one is written.
    XlsxWorkbook(const QString &path, const QStringList &sheetNames);
    ~XlsxWorkbook();
    XlsxWorkbook(const XlsxWorkbook &) = delete;
    XlsxWorkbook &operator=(const XlsxWorkbook &) = delete;

    // Largest row index a worksheet holds.
    static constexpr int kMaxRow = 1048575;
    static constexpr int kMaxColumn = 16383;
    // A cell holds at most this many characters; longer texts are cut.
    static constexpr int kMaxText = 32767;

    // Cells of the first worksheet, (column, row) from 0. Rows must not go back.
    void writeText(int column, int row, const QString &text);
    // The same for a text in UTF-8, written as it is when it is plain ASCII (the common case,
    // which needs no conversion at all).
    void writeText(int column, int row, QByteArrayView utf8);
    void writeNumber(int column, int row, double value);
    // A day count since 30/12/1899 (the spreadsheet's own date serial), shown as a date
    // ("dd/mm/yyyy") or as a date and time ("dd/mm/yyyy hh:mm:ss").
    void writeDate(int column, int row, double days);
    void writeDateTime(int column, int row, double days);
    // Width in characters of the default font (the spreadsheet's own unit; 8.43 by default).
    void setColumnWidth(int column, double width);

    // Writes the file and puts it at the path given; throws when that fails.
    void save();

    const QString &path() const { return m_path; }

private:
    void open(const QString &path, const QStringList &sheetNames);
    void discard() noexcept;
    void check(int result, int column, int row);
    void checkSpill() const;
    [[noreturn]] void fail(const QString &reason) const;

    QString m_path;          // where the file ends up
    QString m_writePath;     // the file libxlsxwriter writes
    bool m_direct = false;   // writing straight to m_path (a device, not a regular file)
    lxw_workbook *m_book = nullptr;
    lxw_worksheet *m_sheet = nullptr;
    lxw_format *m_dateFormat = nullptr;
    lxw_format *m_dateTimeFormat = nullptr;
    int m_checkedRow = -1;   // the last row whose predecessor was checked on disk
    QByteArray m_utf8;       // reused for every text cell
    QStringEncoder m_encoder{QStringEncoder::Utf8, QStringConverter::Flag::Stateless};
};

// The spreadsheet writer component of a report form: it keeps its workbook's sheets between
// exports on the same form. Its workbook starts with one worksheet, and only worksheet 0
// ever holds cells; every other sheet stays empty.
class SpreadsheetWriter
{
public:
    SpreadsheetWriter();

    const QString &fileName() const { return m_fileName; }
    void setFileName(const QString &name) { m_fileName = name; }
    const QStringList &sheetNames() const { return m_sheetNames; }
    int sheetCount() const { return int(m_sheetNames.size()); }

    // Adds an empty worksheet after the last one, named as the spreadsheet names new sheets.
    void addWorksheet();
    void setSheetName(int index, const QString &name);

    // Starts writing the workbook to fileName() with worksheet 0 cleared: its cells are
    // written through the returned workbook, which save() puts in place.
    std::unique_ptr<XlsxWorkbook> begin() const;

private:
    QString m_fileName;
    QStringList m_sheetNames;
};

// How a text reads under the library's format settings (the default locale's decimal
// separator, no digit grouping, and a number with an exponent also with a point, as the
// library shows one; the short date format dd/mm/yyyy, also with one-digit day or month, a
// two-digit year, or no year). Leading and trailing blanks are allowed.
std::optional<double> textAsFloat(const QString &text);
std::optional<QDate> textAsDate(const QString &text);

} // namespace velto::printing
