// The report form's spreadsheet export (exportar_excel2) of the traceability report's data
// shape, 24 columns, from a query to an XLSX file, side by side in one run with:
//   - a plain libxlsxwriter loop writing the same cells from values made in memory (the limit),
//   - Python's XlsxWriter in constant-memory mode and openpyxl in write-only mode, writing
//     the same values (skipped when the module is missing).
// Then peak memory at 1,000,000 rows, each in a child process of its own: the export, the
// process with its form and no rows, the query walked alone, and the plain loop.
//   bench_xlsx [--rows N] [--runs N] [--memory-rows N]
// Targets: at least 4x faster than XlsxWriter, at most 1.2x the plain loop, peak memory under
// 64 MB at 1,000,000 rows (what the export adds to the process, when the process with its
// form and no rows is already above that).
#include "bench/Usage.h"
#include "Ratio.h"
#include "db/Database.h"
#include "frame/Application.h"
#include "printing/C_Print_Form5.h"
#include "db/Query.h"

#include <velto_db_handle.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <sqlite3.h>
#include <sys/resource.h>
#include <xlsxwriter.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <cstring>
#include <vector>

using namespace velto;

namespace {

// The arrays below, Row, makeRow and the Python row() share one column order, so adding or moving
// a column means changing each of them together.
constexpr int kColumns = 24;

// Column kinds as the report's query gives them.
enum Kind { Text, Int, Real, Date, NullableInt };
// Each kind decides how fill binds the column and how plainLoop writes it. The kind follows the
// stored value, not the column's name: DATA_DESOSSA (column 6) is a date held as text, while LOTE
// (column 21) is a day number. The Date positions here, 7 and 18 to 21, are repeated as DATES in
// the Python prelude.
const Kind kKinds[kColumns] = {Text, Int, Text, Text, Int, Text, Text, Date, Text, Int, Real, Real,
                               Text, Text, Text, Int, Int, Text, Date, Date, Date, Date, NullableInt, NullableInt};
// Used twice in C++, as column names in fill's table and as the header row in plainLoop, and
// repeated by hand in kPythonCommon.
const char *const kNames[kColumns] = {
    "EMPRESA", "SEQUENCIAL_ROMANEIO", "NUMERACAO_DOCUMENTO", "DESCRICAO_PRODUTO", "CODIGO_PRODUTO",
    "RASTREABILIDADE", "DATA_DESOSSA", "DATA_FINAL_CONGELAMENTO", "ESPECIE_VOLUME", "QUANTIDADE_CAIXA",
    "PESO_BRUTO", "PESO", "TIPO_CERTIFICADO", "CERTIFICADO_SANITARIO", "NUMERO_PECAS",
    "ESTABELECIMENTO_PRODUTOR", "NUMERO_NOTA_ENTRADA", "SERIE", "DATA_PRODUCAO", "DATA_ABATE", "DATA_VALIDADE",
    "LOTE", "ID_RASTREIO_ORIGEM", "ID_ORDEM_RECEBIMENTO"};

// The values of row i; the Python scripts below compute the same ones.
struct Row {
    // makeRow sets text for Text columns and number for the others, so the slot that does not
    // match a column's kind holds no meaningful value. Each text must fit 64 bytes with its
    // terminator.
    char text[kColumns][64];
    double number[kColumns];
    bool null[kColumns];
};

// Day 0 is 30/12/1899, the base spreadsheets count from, so 45000 gives "15/03/2023". The caller's
// buffer must hold 64 bytes, though the result takes 11 with its terminator.
void dayText(int days, char *out)
{
    const QDate d = QDate(1899, 12, 30).addDays(days);
    std::snprintf(out, 64, "%02d/%02d/%04d", d.day(), d.month(), d.year());
}

void makeRow(long i, Row &r, const std::vector<std::array<char, 11>> &days)
{
    // The caller reuses one Row for the whole run, so flags left by the previous row are cleared
    // first.
    std::fill(std::begin(r.null), std::end(r.null), false);
    std::snprintf(r.text[0], 64, "(%ld) FRIGORIFICO MODELO LTDA", 1 + i % 3);
    r.number[1] = double(1000 + i / 500);
    std::snprintf(r.text[2], 64, " %06ld/MODELO/SIF1234", i / 500);
    std::snprintf(r.text[3], 64, "CORTE BOVINO CONGELADO %ld", i % 97);
    r.number[4] = double(5000 + i % 97);
    std::snprintf(r.text[5], 64, "BR1234%03ld%08ld", i % 1000, i);
    // Copies the ten characters and the terminator, which spares a QDate conversion and a format
    // per row.
    std::memcpy(r.text[6], days[size_t(i % 365)].data(), 11);
    r.number[7] = double(45003 + i % 365);
    std::strcpy(r.text[8], "CAIXA");
    r.number[9] = double(1 + i % 40);
    r.number[10] = 20.5 + double(i % 1000) * 0.013;
    r.number[11] = 19.75 + double(i % 1000) * 0.011;
    std::strcpy(r.text[12], "CSI");
    std::snprintf(r.text[13], 64, "CS%06ld", i % 5000);
    std::strcpy(r.text[14], "NA");
    r.number[15] = 1234;
    r.number[16] = double(100000 + i % 7000);
    std::strcpy(r.text[17], "1");
    r.number[18] = double(45000 + i % 365);
    r.number[19] = double(44998 + i % 365);
    r.number[20] = double(45365 + i % 365);
    r.number[21] = double(44998 + i % 365);
    // Both ID columns are null together in rows 0, 3, 6 and so on. The number is still set to 0
    // there because plainLoop does not look at the null flag and writes that 0, as the scripts do.
    r.null[22] = r.null[23] = (i % 3 == 0);
    r.number[22] = r.null[22] ? 0 : double(i);
    r.number[23] = r.null[23] ? 0 : double(i / 10);
}

// Entry d is the text of day 45000 + d, which keeps column 6 in step with column 18: both use i %
// 365.
std::vector<std::array<char, 11>> dayTexts()
{
    std::vector<std::array<char, 11>> days(365);
    char buf[64];
    for (int d = 0; d < 365; ++d) {
        dayText(45000 + d, buf);
        std::memcpy(days[size_t(d)].data(), buf, 11);
    }
    return days;
}

// Accepts the three codes SQLite uses for success: OK from open, exec and prepare, DONE or ROW
// from step. Anything else ends the process with code 2, since figures from a partly filled table
// would mean nothing.
void check(int rc, sqlite3 *db)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
        std::exit(2);
    }
}

// Builds the table the export reads, outside the timed part. The file must not already hold r206,
// or the create statement fails and check ends the run.
void fill(const QString &file, long rows)
{
    sqlite3 *db = nullptr;
    check(sqlite3_open(file.toUtf8().constData(), &db), db);
    QByteArray create = "create table r206(";
    for (int c = 0; c < kColumns; ++c) {
        static const char *const decl[] = {"varchar(200)", "integer", "real", "date", "integer"};
        // The kind's numeric value indexes decl, so the order of the enum and of this list must
        // agree: Date is 3 and gives "date", NullableInt is 4 and gives "integer" again.
        create += QByteArray(c ? ", " : "") + kNames[c] + " " + decl[kKinds[c]];
    }
    create += ")";
    check(sqlite3_exec(db, create.constData(), nullptr, nullptr, nullptr), db);
    // One transaction around the inserts; without it SQLite would commit each row separately,
    // which is very slow at a million rows.
    check(sqlite3_exec(db, "begin", nullptr, nullptr, nullptr), db);
    sqlite3_stmt *insert = nullptr;
    // One placeholder here and 23 from the loop make the 24 that the binds below count from 1.
    QByteArray sql = "insert into r206 values (?";
    for (int c = 1; c < kColumns; ++c)
        sql += ", ?";
    sql += ")";
    check(sqlite3_prepare_v2(db, sql.constData(), -1, &insert, nullptr), db);
    const auto days = dayTexts();
    Row r;
    for (long i = 0; i < rows; ++i) {
        makeRow(i, r, days);
        for (int c = 0; c < kColumns; ++c) {
            // SQLITE_STATIC makes SQLite keep the pointer rather than copy the text. That holds
            // because r outlives the statement's use and is not rewritten until the step has
            // stored the row. Dates fall through to the last branch and are stored as whole day
            // numbers, 45003 for column 7 of row 0.
            if (kKinds[c] == Text)
                sqlite3_bind_text(insert, c + 1, r.text[c], -1, SQLITE_STATIC);
            else if (r.null[c])
                sqlite3_bind_null(insert, c + 1);
            else if (kKinds[c] == Real)
                sqlite3_bind_double(insert, c + 1, r.number[c]);
            else
                sqlite3_bind_int64(insert, c + 1, qint64(r.number[c]));
        }
        check(sqlite3_step(insert), db);
        // A statement that has been stepped must be reset before it takes new bindings; otherwise
        // the binds of the next row are refused.
        sqlite3_reset(insert);
    }
    // The statement has to be finalized before the close below, because sqlite3_close refuses a
    // connection that still has one.
    sqlite3_finalize(insert);
    check(sqlite3_exec(db, "commit", nullptr, nullptr, nullptr), db);
    sqlite3_close(db);
}

// The export under test: the form's export, from the query's statement to the file.
double exportThroughForm(const QString &dbFile, const QString &out)
{
    // The connection is opened and closed here; the database object only adopts it through the
    // handle. The inner block makes the query, form and database go away before sqlite3_close, and
    // handle is declared outside it so that it outlives the database.
    sqlite3 *raw = nullptr;
    sqlite3_open(dbFile.toUtf8().constData(), &raw);
    VeltoDbHandle handle{VELTO_DB_HANDLE_MAGIC, VELTO_DB_SQLITE, raw};
    double seconds = 0;
    {
        db::Database database;
        database.adoptHandle(&handle);
        printing::TF_Print_Form5 form;
        QString firstMessage;
        // Answers message requests in place of a user, who would otherwise have to be there for an
        // unattended run. Each one gets No, and the first text is kept as the export's outcome.
        frame::Application::instance().setMessageScript([&](const frame::MessageRequest &m) {
            if (firstMessage.isEmpty())
                firstMessage = m.text;
            return QMessageBox::No;
        });
        // The clock starts once the connection and the form exist, so it covers preparing and
        // opening the query as well as the export, but not the form's construction.
        QElapsedTimer t;
        t.start();
        db::Query query;
        // SQLite matches table names without regard to case, so this finds the r206 made by fill.
        query.setSqlText(QStringLiteral("SELECT * FROM R206"));
        query.open();
        form.exportar_excel2(&query, out);
        seconds = t.nsecsElapsed() / 1e9;
        // The script holds a reference to firstMessage, a local of this block, so it must be
        // removed from the application object before the block ends.
        frame::Application::instance().setMessageScript({});
        // Success is recognised by the start of the message text, so rewording that message in the
        // form breaks the benchmark. No message at all also counts as failure.
        if (!firstMessage.startsWith(QStringLiteral("Exportação concluída"))) {
            std::fprintf(stderr, "export failed: %s\n", qPrintable(firstMessage));
            std::exit(2);
        }
    }
    sqlite3_close(raw);
    return seconds;
}

// The limit: libxlsxwriter alone, the same cells from values made in memory.
double plainLoop(long rows, const QString &out)
{
    // The time includes making the values with dayTexts and makeRow, and runs until the finished
    // file is closed.
    QElapsedTimer t;
    t.start();
    lxw_workbook_options options{};
    // In this mode libxlsxwriter keeps just the current row and writes it out when a later one
    // starts, so cells must be written in row order, as the loops below do.
    options.constant_memory = LXW_TRUE;
    lxw_workbook *book = workbook_new_opt(out.toUtf8().constData(), &options);
    lxw_worksheet *sheet = workbook_add_worksheet(book, "Relatório");
    // A second, empty sheet, which both Python scripts add too, so that the files have the same
    // layout.
    workbook_add_worksheet(book, nullptr);
    lxw_format *date = workbook_add_format(book);
    format_set_num_format(date, "dd/mm/yyyy");
    for (int c = 0; c < kColumns; ++c)
        worksheet_write_string(sheet, 0, lxw_col_t(c), kNames[c], nullptr);
    const auto days = dayTexts();
    Row r;
    for (long i = 0; i < rows; ++i) {
        makeRow(i, r, days);
        // Row 0 holds the names, so data row i goes to sheet row i + 1. A sheet has 1,048,576
        // rows, which leaves room for 1,048,575 data rows; the default memory run of 1,000,000
        // fits.
        const lxw_row_t row = lxw_row_t(i + 1);
        for (int c = 0; c < kColumns; ++c) {
            switch (kKinds[c]) {
            case Text:
                worksheet_write_string(sheet, row, lxw_col_t(c), r.text[c], nullptr);
                break;
            case Date:
                worksheet_write_number(sheet, row, lxw_col_t(c), r.number[c], date);
                break;
            default:
                worksheet_write_number(sheet, row, lxw_col_t(c), r.number[c], nullptr);
                break;
            }
        }
    }
    // Closing assembles the file and frees the workbook with its sheets and formats, so it has to
    // come before the clock is read and none of them may be used afterwards.
    if (workbook_close(book) != LXW_NO_ERROR)
        std::exit(2);
    return t.nsecsElapsed() / 1e9;
}

// Put in front of each script below, which rely on its rows, out, names, DATES and row(). Any
// change to makeRow has to be repeated in row(); for these non-negative numbers // and % give the
// same results as / and % in C++.
const char *const kPythonCommon = R"PY(
import sys, time, datetime
rows = int(sys.argv[1]); out = sys.argv[2]
names = ["EMPRESA", "SEQUENCIAL_ROMANEIO", "NUMERACAO_DOCUMENTO", "DESCRICAO_PRODUTO", "CODIGO_PRODUTO",
    "RASTREABILIDADE", "DATA_DESOSSA", "DATA_FINAL_CONGELAMENTO", "ESPECIE_VOLUME", "QUANTIDADE_CAIXA",
    "PESO_BRUTO", "PESO", "TIPO_CERTIFICADO", "CERTIFICADO_SANITARIO", "NUMERO_PECAS",
    "ESTABELECIMENTO_PRODUTOR", "NUMERO_NOTA_ENTRADA", "SERIE", "DATA_PRODUCAO", "DATA_ABATE", "DATA_VALIDADE",
    "LOTE", "ID_RASTREIO_ORIGEM", "ID_ORDEM_RECEBIMENTO"]
base = datetime.date(1899, 12, 30)
days = [(base + datetime.timedelta(days=45000 + d)).strftime("%d/%m/%Y") for d in range(365)]
DATES = (7, 18, 19, 20, 21)
def row(i):
    n = i % 3 == 0
    return ["(%d) FRIGORIFICO MODELO LTDA" % (1 + i % 3), 1000 + i // 500, " %06d/MODELO/SIF1234" % (i // 500),
        "CORTE BOVINO CONGELADO %d" % (i % 97), 5000 + i % 97, "BR1234%03d%08d" % (i % 1000, i), days[i % 365],
        45003 + i % 365, "CAIXA", 1 + i % 40, 20.5 + (i % 1000) * 0.013, 19.75 + (i % 1000) * 0.011, "CSI",
        "CS%06d" % (i % 5000), "NA", 1234, 100000 + i % 7000, "1", 45000 + i % 365, 44998 + i % 365,
        45365 + i % 365, 44998 + i % 365, 0 if n else i, 0 if n else i // 10]
)PY";

// The import stands before the clock starts, so loading the module is not charged to it, and a
// missing module ends the script with an error that runPython reports. The elapsed seconds must
// stay the sole output, because runPython parses the whole of it.
const char *const kPythonXlsxWriter = R"PY(
import xlsxwriter
t = time.perf_counter()
book = xlsxwriter.Workbook(out, {"constant_memory": True})
sheet = book.add_worksheet("Relatório"); book.add_worksheet()
date = book.add_format({"num_format": "dd/mm/yyyy"})
for c, name in enumerate(names):
    sheet.write_string(0, c, name)
for i in range(rows):
    values = row(i)
    for c, v in enumerate(values):
        if isinstance(v, str):
            sheet.write_string(i + 1, c, v)
        elif c in DATES:
            sheet.write_number(i + 1, c, v, date)
        else:
            sheet.write_number(i + 1, c, v)
book.close()
print(time.perf_counter() - t)
)PY";

// Write-only mode takes whole rows in order through append, and a cell that needs a number format
// has to be wrapped in a WriteOnlyCell, so just the DATES columns pay for that.
const char *const kPythonOpenpyxl = R"PY(
import openpyxl
from openpyxl.cell import WriteOnlyCell
t = time.perf_counter()
book = openpyxl.Workbook(write_only=True)
sheet = book.create_sheet("Relatório"); book.create_sheet()
sheet.append(names)
for i in range(rows):
    values = row(i)
    out_row = []
    for c, v in enumerate(values):
        if c in DATES:
            cell = WriteOnlyCell(sheet, value=v); cell.number_format = "dd/mm/yyyy"; out_row.append(cell)
        else:
            out_row.append(v)
    sheet.append(out_row)
book.save(out)
print(time.perf_counter() - t)
)PY";

// Seconds the script reports, or a negative value when it could not run.
double runPython(const QTemporaryDir &dir, const char *name, const char *body, long rows, QString *why)
{
    // Python searches the script's own folder first when importing, so name must differ from the
    // module's: a script called openpyxl.py would import itself. This is why the callers pass
    // names such as "openpyxl_wo".
    const QString script = dir.filePath(QString::fromLatin1(name) + ".py");
    QFile f(script);
    if (!f.open(QIODevice::WriteOnly))
        return -1;
    f.write(kPythonCommon);
    f.write(body);
    // Closing flushes the text to disk before the interpreter opens it.
    f.close();
    // The Debian modules belong to the system's interpreter, which another one on the
    // search path may hide.
    const QString interpreter = QFileInfo::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                                                    : QStringLiteral("python3");
    QProcess python;
    python.start(interpreter,
                 {script, QString::number(rows), dir.filePath(QString::fromLatin1(name) + ".xlsx")});
    // Waits without a time limit, as a large run can outlast the default of 30 seconds. A failure
    // to start and a non-zero exit both end here; the last line of a Python traceback names the
    // error, so that line becomes the reason.
    if (!python.waitForFinished(-1) || python.exitCode() != 0) {
        *why = QString::fromUtf8(python.readAllStandardError()).trimmed().split('\n').constLast();
        return -1;
    }
    // Output that is not a number converts to 0, which the caller's test for a value above 0
    // treats as not run.
    return python.readAllStandardOutput().trimmed().toDouble();
}

// The query read as the export reads it (a unidirectional walk), with nothing written: what
// the database layer itself keeps while an export walks it.
void walkQuery(const QString &dbFile)
{
    sqlite3 *raw = nullptr;
    sqlite3_open(dbFile.toUtf8().constData(), &raw);
    VeltoDbHandle handle{VELTO_DB_HANDLE_MAGIC, VELTO_DB_SQLITE, raw};
    {
        db::Database database;
        database.adoptHandle(&handle);
        db::Query query;
        // Set before open, since it governs how the rows are fetched and kept.
        query.setUnidirectional(true);
        query.setSqlText(QStringLiteral("SELECT * FROM R206"));
        query.open();
        double sum = 0;
        for (query.first(); !query.eof(); query.next()) {
            for (int c = 0; c < query.fieldCount(); ++c) {
                const db::Field &field = query.field(c);
                // Each value is read and converted, so the walk covers the fields and not just the
                // stepping from row to row.
                if (field.dataType() == db::FieldType::String)
                    sum += double(field.displayText().size());
                else
                    sum += field.asFloat();
            }
        }
        // Makes use of the sum so that the reads are not dropped as dead work. The sum is not
        // negative for this data, so nothing is printed ahead of the peak figure that the parent
        // parses.
        std::printf("%s", sum < 0 ? " " : "");
    }
    sqlite3_close(raw);
}

// Searches the whole argument list, so --dir may stand before or after the child option. Without
// it the system's temporary folder is used.
QString dirOf(const QStringList &args)
{
    const qsizetype i = args.indexOf(QStringLiteral("--dir"));
    return i >= 0 ? args.value(i + 1) : QDir::tempPath();
}

// Takes a copy, so the caller's order is kept. The list must not be empty, which main ensures with
// at least one run. Three runs give the middle one; four give the third smallest.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The peak resident memory of this process image. Not getrusage's ru_maxrss: a child
// started by fork and exec carries the parent's resident size at the fork into it, so every
// child here would report at least what the parent held after the timed runs.
long peakKb()
{
    // VmHWM is the kernel's high-water mark for this process, in kB. A line such as "VmHWM:
    // 65536 kB" loses its six-character label, is trimmed and split, and yields 65536.
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("VmHWM:"))
                return line.mid(6).trimmed().split(' ').value(0).toLong();
        }
    }
    // Fallback for when the status file cannot be read or lacks the line; Linux gives ru_maxrss in
    // kB as well.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

} // namespace

// The program plays two parts. Run by a user it does the timed comparison and then starts itself
// again for each memory figure; with a --child option it does that one job, prints its peak in kB
// and returns from inside the argument loop.
int main(int argc, char **argv)
{
    if (velto::bench::helpAsked(argc, argv, "Usage: bench_xlsx [--rows N] [--runs N] [--memory-rows N]\nTimes the spreadsheet export against a plain libxlsxwriter loop, XlsxWriter and openpyxl.\n"))
        return 0;
    // Must be set before QApplication is constructed, which is when Qt picks its platform. A
    // platform chosen by the user is kept, and the children inherit the setting.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);   // progress shows while the long runs go on
    long rows = 100000;
    long memoryRows = 1000000;
    int runs = 3;
    const QStringList args = app.arguments();
    // An option counts only when another argument follows it, so a lone last argument is ignored.
    // That is why --child-idle is started with a filler value it does not read.
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == QLatin1String("--rows"))
            rows = args[i + 1].toLong();
        else if (args[i] == QLatin1String("--runs"))
            runs = std::max(1, args[i + 1].toInt());
        else if (args[i] == QLatin1String("--memory-rows"))
            memoryRows = args[i + 1].toLong();
        else if (args[i] == QLatin1String("--child-export")) {
            // The memory runs: one job in a process of its own, its peak printed.
            exportThroughForm(args[i + 1], args[i + 1] + QStringLiteral(".xlsx"));
            // Standard output must carry nothing but this number, as childPeakMb converts all of
            // it.
            std::printf("%ld\n", peakKb());
            return 0;
        } else if (args[i] == QLatin1String("--child-idle")) {
            printing::TF_Print_Form5 form;   // what every run pays before any row
            std::printf("%ld\n", peakKb());
            return 0;
        } else if (args[i] == QLatin1String("--child-walk")) {
            walkQuery(args[i + 1]);
            std::printf("%ld\n", peakKb());
            return 0;
        } else if (args[i] == QLatin1String("--child-plain")) {
            plainLoop(args[i + 1].toLong(), dirOf(args) + QStringLiteral("/plain-big.xlsx"));
            std::printf("%ld\n", peakKb());
            return 0;
        }
    }

    QTemporaryDir dir;
    const QString dbFile = dir.filePath("r206.db");
    fill(dbFile, rows);
    std::printf("bench_xlsx: %ld rows x %d columns of the report's shape to XLSX\n", rows, kColumns);

    std::vector<double> ours, plain;
    // The two contenders alternate, so a slow spell on the machine tends to touch both instead of
    // one. Each round overwrites the files of the round before.
    for (int r = 0; r < runs; ++r) {
        ours.push_back(exportThroughForm(dbFile, dir.filePath("ours.xlsx")));
        plain.push_back(plainLoop(rows, dir.filePath("plain.xlsx")));
    }
    const double oursS = median(ours), plainS = median(plain);
    std::printf("  exportar_excel2 (query -> XLSX)      %8.3f s  (median of %d)\n", oursS, runs);
    std::printf("  plain libxlsxwriter loop (the limit) %8.3f s   ratio %.2fx (target <= 1.20x)\n", plainS,
                oursS / plainS);
    const std::string figure = "xlsx: exportar_excel2 " + std::to_string(rows) + " x " + std::to_string(kColumns);
    bench::ratioRow(figure.c_str(), "plain libxlsxwriter loop", oursS / plainS, "<=", 1.2);
    std::printf("  file sizes: %lld and %lld bytes\n", QFileInfo(dir.filePath("ours.xlsx")).size(),
                QFileInfo(dir.filePath("plain.xlsx")).size());

    QString why;
    // The scripts run once each, unlike the medians above. With 8 s here and 2 s for the export,
    // the line below prints 4.0x, which just meets the target.
    const double xw = runPython(dir, "xlsxwriter_cm", kPythonXlsxWriter, rows, &why);
    if (xw > 0) {
        std::printf("  Python XlsxWriter constant_memory    %8.3f s   %.1fx faster (target >= 4x)\n", xw, xw / oursS);
        bench::ratioRow(figure.c_str(), "Python XlsxWriter constant_memory", xw / oursS, ">=", 4);
    } else {
        std::printf("  Python XlsxWriter: not run (%s)\n", qPrintable(why));
        // Keeps the figure in the results as not run instead of letting it vanish.
        bench::notRunRow(figure.c_str(), "Python XlsxWriter constant_memory", ">=", 4);
    }
    // Shown for comparison without a target, so no ratio row is written for it.
    const double op = runPython(dir, "openpyxl_wo", kPythonOpenpyxl, rows, &why);
    if (op > 0)
        std::printf("  Python openpyxl write_only           %8.3f s   %.1fx faster\n", op, op / oursS);
    else
        std::printf("  Python openpyxl: not run (%s)\n", qPrintable(why));

    // A --memory-rows of 0 skips this part, including the filling of the large database.
    if (memoryRows > 0) {
        const QString bigFile = dir.filePath("big.db");
        fill(bigFile, memoryRows);
        const auto childPeakMb = [&](const QStringList &arguments) {
            QProcess child;
            // A fresh process is needed for each figure because a peak never falls: within one
            // process, a later job would show the highest peak so far. The kB printed by the child
            // become MB here, 65536 giving 64.0.
            child.start(QCoreApplication::applicationFilePath(), arguments);
            child.waitForFinished(-1);
            return child.readAllStandardOutput().trimmed().toLong() / 1024.0;
        };
        std::printf("  peak memory (resident) at %ld rows, target < 64 MB:\n", memoryRows);
        const double baselineMb = childPeakMb({QStringLiteral("--child-idle"), QStringLiteral("none")});
        std::printf("    the process with its form, no rows %8.1f MB  (baseline: Qt widgets, fonts, the form)\n",
                    baselineMb);
        const double exportMb = childPeakMb({QStringLiteral("--child-export"), bigFile});
        // With a baseline of 40 MB and an export of 60 MB, the 60 is held against the target; with
        // 70 and 95, the added 25 is.
        const double addedMb = exportMb - baselineMb;
        std::printf("    exportar_excel2, whole process     %8.1f MB\n", exportMb);
        std::printf("    exportar_excel2 above the baseline %8.1f MB\n", addedMb);
        // A Qt widgets process alone can be above the target before any row is read; the
        // target is then applied to what the export adds, and the output says so.
        const bool onAdded = baselineMb >= 64;
        if (onAdded)
            std::printf("    the baseline alone is above 64 MB: the target applies to what the export adds\n");
        // The figure's name says which of the two measures was used, so results from different
        // machines are not mistaken for the same quantity.
        const std::string memoryFigure = std::string("xlsx: export peak memory") + (onAdded ? " above baseline" : "")
                                         + ", MB, " + std::to_string(memoryRows) + " rows";
        bench::ratioRow(memoryFigure.c_str(), "64 MB", onAdded ? addedMb : exportMb, "<=", 64);
        // This and the plain loop help to place the export's peak: what the database layer holds
        // by itself, and what the writer holds by itself. Neither has a target.
        std::printf("    the query walked alone, no file    %8.1f MB\n",
                    childPeakMb({QStringLiteral("--child-walk"), bigFile}));
        std::printf("    plain libxlsxwriter loop           %8.1f MB\n",
                    childPeakMb({QStringLiteral("--dir"), dir.path(), QStringLiteral("--child-plain"),
                                 QString::number(memoryRows)}));
    }
    return 0;
}
