// The report form's exports: the written workbooks read back from their XML, every message
// and question with scripted answers, opening the file, and the failures.
#include "XlsxRead.h"

#include "db/Database.h"
#include "db/DbError.h"
#include "db/Query.h"
#include "frame/Application.h"
#include "printing/C_Print_Form5.h"
#include "printing/SpreadsheetViewer.h"
#include "printing/SpreadsheetWriter.h"
#include "printing/report/Report.h"
#include "support/TestBackends.h"

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QProgressDialog>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

using namespace velto;
using printing::TF_Print_Form5;
using Button = QMessageBox::StandardButton;

namespace {

// These texts must match the form's messages character by character, including the blank before
// the line break. The message script also picks its answer by comparing with kQuestion and
// kOverwrite, so a changed text would be answered with Ok.
const QString kQuestion = QStringLiteral("Exportação concluída! \r\nDeseja visualizar a planilha?");
const QString kGuard =
    QStringLiteral("Erro ao Gerar Arquivo! Por favor verifique se esta instalado o programa: Office ou OpenOffice.");
const QString kOverwrite = QStringLiteral("O Arquivo informado já existe. \r\nDeseja sobrescrever o arquivo existente?");
const QString kSuccess = QStringLiteral("Relatório exportado com sucesso");
const QString kNoViewer = QStringLiteral(
    "Não foi possível iniciar o Microsoft Excel ou o OpenOffice.\r\nVerifique se algum destes softwares estão instalado!");

// A file that cannot be opened gives an empty array, the same as an empty file. The callers
// compare with non-empty contents, so a missing file still fails them.
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// QVERIFY returns from this helper only. On failure the test is marked as failed, but the calling
// function goes on.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Needs the pdftotext program; the argument "-" sends the text to standard output. When it cannot
// start, takes over 30 seconds or fails, the returned text lacks the expected lots, so the
// caller's check fails and prints it.
QString pdfText(const QString &file)
{
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {file, QStringLiteral("-")});
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return QStringLiteral("<pdftotext failed>");
    return QString::fromUtf8(process.readAllStandardOutput());
}

// A report of one page whose detail prints the lot number of each row.
struct LotReport
{
    report::Report report;
    explicit LotReport(db::Query &query)
    {
        // The report is given the address of the query, so the query must outlive this object. The
        // tests create the query first.
        report.setDataPipeline(&query);
        report.detail.height = 6;
        auto *text = report.detail.add<report::DBText>({0, 0, 60, 5});
        text->field = QStringLiteral("N");
        // The 0 stands for the field's number and the rest is literal text, so 41 prints as "Lote
        // 41", a string that can be searched for in the PDF.
        text->displayFormat = QStringLiteral("Lote 0");
    }
};

// A folder that refuses new files. The permission bits do not stop root, so there the
// folder is made immutable as well; false when neither works on this file system.
bool makeReadOnlyFolder(const QString &path)
{
    if (!QDir().mkpath(path)
        || !QFile::setPermissions(path, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup))
        return false;
    // Tries to create a file instead of reading the permission bits, because root may write
    // whatever the bits say. A probe that could be created is removed again, so the folder stays
    // empty.
    const auto refuses = [&path] {
        QFile probe(path + QStringLiteral("/probe"));
        if (!probe.open(QIODevice::WriteOnly))
            return true;
        probe.remove();
        return false;
    };
    if (refuses())
        return true;
    QProcess chattr;
    chattr.start(QStringLiteral("chattr"), {QStringLiteral("+i"), path});
    // The folder is probed again after chattr, since a zero exit code alone does not show that new
    // files are refused.
    return chattr.waitForFinished(10000) && chattr.exitCode() == 0 && refuses();
}

void releaseReadOnlyFolder(const QString &path)
{
    if (!QFileInfo::exists(path))
        return;
    QProcess chattr;
    // The immutable flag has to go first: while it is set, the permissions cannot be changed. With
    // the write permission back, QTemporaryDir can delete the folder.
    chattr.start(QStringLiteral("chattr"), {QStringLiteral("-i"), path});
    chattr.waitForFinished(10000);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// A device that takes no data: where root may make one, a node of /dev/full's kind in
// `folder` (an export that replaced it by renaming would replace that one, not the
// system's); otherwise /dev/full itself, which only root could replace. Empty when neither
// is safe: root without the right to make device nodes.
QString fullDevice(const QString &folder)
{
    const QString node = folder + QStringLiteral("/full");
    // On Linux the character device with major number 1 and minor number 7 is /dev/full, where
    // every write fails for lack of space. An ordinary user may not create such a node, so for
    // them this fails and the system's device is used.
    if (::mknod(node.toLocal8Bit().constData(), S_IFCHR | 0666, makedev(1, 7)) == 0)
        return node;
    return ::geteuid() == 0 ? QString() : QStringLiteral("/dev/full");
}

// Any name other than pt_BR gives the C locale.
QLocale localeNamed(const QString &name)
{
    return name == QLatin1String("pt_BR") ? QLocale(QLocale::Portuguese, QLocale::Brazil) : QLocale::c();
}

} // namespace

// Runs the form's exports against a temporary folder and an SQLite database, with the user and the
// desktop replaced by scripts. init() installs functions that answer messages, collect exceptions
// and stand in for starting programs; they record what they are asked and answer from the members
// below. A test therefore sets its answers first, exports, and then compares messages, errors,
// started and opened with what it expects.
class TestExport : public QObject
{
    Q_OBJECT
    std::unique_ptr<test::HostConnection> host;
    std::unique_ptr<db::Database> database;
    std::unique_ptr<QTemporaryDir> dir;
    QList<frame::MessageRequest> messages;
    // No by default, so an export does not go on to open its file. openAfterExport sets Yes.
    Button questionAnswer = QMessageBox::No;
    Button overwriteAnswer = QMessageBox::Yes;
    QStringList errors;
    // The desktop as the tests script it.
    QString calcProgram;
    // The result the scripted launcher returns for starting the program. No process is run either
    // way.
    bool calcStarts = true;
    bool desktopOpens = true;
    QList<QStringList> started;   // program followed by its arguments
    QList<QUrl> opened;

    // The full path of a name in this case's temporary folder. The file need not exist.
    QString path(const QString &name) const { return dir->filePath(name); }

    std::unique_ptr<db::Query> open(const QString &sql)
    {
        auto query = std::make_unique<db::Query>();
        query->setSqlText(sql);
        query->open();
        return query;
    }

    // One column "V" of the given declared type holding `literal` (SQL).
    std::unique_ptr<db::Query> oneValue(const QString &decl, const QString &literal)
    {
        // The declared type decides which kind of field the query reports, and with it how the
        // export writes the cell. The table name is fixed, so this can be called once per case.
        host->exec(QStringLiteral("create table one(\"V\" %1)").arg(decl));
        host->exec(QStringLiteral("insert into one values (%1)").arg(literal));
        return open(QStringLiteral("select \"V\" from one"));
    }

    QStringList texts() const
    {
        QStringList list;
        for (const auto &m : messages)
            list << m.text;
        return list;
    }

private slots:
    void init()
    {
        host = test::HostConnection::open(db::Dialect::SQLite);
        database = std::make_unique<db::Database>();
        database->adoptHandle(host->handle());
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(dir->isValid());
        messages.clear();
        errors.clear();
        started.clear();
        opened.clear();
        // The tests change these members, and one fixture object serves all cases, so the defaults
        // are set again here.
        questionAnswer = QMessageBox::No;
        overwriteAnswer = QMessageBox::Yes;
        calcProgram = QStringLiteral("/usr/bin/localc");
        calcStarts = true;
        desktopOpens = true;
        // Replaces the message boxes, which would otherwise wait for a user. Each request is
        // recorded before it is answered; anything but the two questions gets Ok.
        frame::Application::instance().setMessageScript([this](const frame::MessageRequest &m) {
            messages << m;
            if (m.text == kQuestion)
                return questionAnswer;
            if (m.text == kOverwrite)
                return overwriteAnswer;
            return QMessageBox::Ok;
        });
        frame::Application::instance().setExceptionHandler([this](QObject *, const std::exception &e) {
            const auto *dbError = dynamic_cast<const db::DbError *>(&e);
            errors << (dbError ? dbError->message() : QString::fromUtf8(e.what()));
        });
        // Three functions: one names the spreadsheet program, one starts it, one opens a URL. The
        // first ignores the list it receives and returns calcProgram, where an empty string means
        // none was found.
        printing::setDesktopLauncher({
            [this](const QStringList &) { return calcProgram; },
            [this](const QString &program, const QStringList &arguments) {
                started << (QStringList{program} + arguments);
                return calcStarts;
            },
            [this](const QUrl &url) {
                opened << url;
                return desktopOpens;
            },
        });
    }
    void cleanup()
    {
        // Must happen while dir still exists, because path() uses it. The temporary folder itself
        // goes when the next init() replaces dir or the fixture is destroyed, and an immutable
        // folder inside would block its removal.
        if (dir)
            releaseReadOnlyFolder(path(QStringLiteral("readonly")));
        frame::Application::instance().setMessageScript({});
        frame::Application::instance().setExceptionHandler({});
        printing::setDesktopLauncher({});
        // The delay is shared by all forms and some tests set it to 0. It is restored here and not
        // only in those tests, since a failed check leaves a test function early while cleanup()
        // still runs.
        TF_Print_Form5::setExportProgressDelay(1000);
        QLocale::setDefault(QLocale::c());
        database.reset();
        host.reset();
    }

    // --- exportar_excel2 ------------------------------------------------------------------

    void excel2Cells_data()
    {
        // Covers how exportar_excel2 chooses a cell: the field's declared type decides, not the
        // look of the value. Numbers and dates become numeric cells, text stays inline text, and
        // nulls become 0 in numeric columns and no cell elsewhere.
        QTest::addColumn<QString>("decl");
        QTest::addColumn<QString>("literal");
        QTest::addColumn<QString>("type");     // t attribute; "none" when no cell is written
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("format");
        QTest::newRow("float") << "real" << "1.5" << "" << "1.5" << "";
        QTest::newRow("float null: 0") << "real" << "null" << "" << "0" << "";
        QTest::newRow("integer") << "integer" << "-42" << "" << "-42" << "";
        QTest::newRow("integer null: 0") << "integer" << "null" << "" << "0" << "";
        // Spreadsheets count days, with 1 January 2023 as day 44927. 10 May is 129 days later,
        // hence 45056; the format is what makes it read as a date.
        QTest::newRow("date as a date") << "date" << "'2023-05-10'" << "" << "45056" << "dd/mm/yyyy";
        // A null date is an empty cell, as the report shows it (day 0 would read 00/01/1900).
        QTest::newRow("date null: empty") << "date" << "null" << "none" << "" << "";
        QTest::newRow("date and time null: empty") << "timestamp" << "null" << "none" << "" << "";
        // The time is the fraction of a day: 18 of 24 hours is 0.75.
        QTest::newRow("date and time") << "timestamp" << "'2023-05-10 18:00:00'" << "" << "45056.75"
                                       << "dd/mm/yyyy hh:mm:ss";
        QTest::newRow("text of digits stays text") << "varchar(10)" << "'00123'" << "inlineStr" << "00123" << "";
        QTest::newRow("text of a date stays text") << "varchar(10)" << "'10/05/2023'" << "inlineStr" << "10/05/2023"
                                                   << "";
        QTest::newRow("text null: empty") << "varchar(10)" << "null" << "none" << "" << "";
        // This is 2 to the power 53, plus 1, the first whole number a double cannot hold. As a
        // numeric cell it would read 9007199254740992, so it is written as text.
        QTest::newRow("large integer as text") << "bigint" << "9007199254740993" << "inlineStr" << "9007199254740993"
                                               << "";
        QTest::newRow("markup in text") << "varchar(20)" << "'<b>&amp;\"'" << "inlineStr" << "<b>&amp;\"" << "";
        QTest::newRow("accented text") << "varchar(20)" << "'Açougue São João'" << "inlineStr"
                                       << QStringLiteral("Açougue São João") << "";
        // Bytes that are not UTF-8 would make the sheet's XML unreadable.
        QTest::newRow("text that is not UTF-8") << "varchar(20)" << "cast(x'41c328' as text)" << "inlineStr"
                                                << QStringLiteral("A\uFFFD(") << "";
        // SQLite's printf repeats the character 40000 times. A spreadsheet cell holds at most
        // 32767 characters, so the rest is cut.
        QTest::newRow("text longer than a cell: cut") << "varchar(40000)" << "printf('%.40000c', 'x')" << "inlineStr"
                                                      << QString(32767, u'x') << "";
        QTest::newRow("number in a text column") << "varchar(20)" << "42" << "inlineStr" << "42" << "";
    }
    // Exports one value and reads the workbook back. A1 is the heading and A2 the value. The
    // question is the one message expected, which also shows that no case ended in the failure
    // message.
    void excel2Cells()
    {
        QFETCH(QString, decl);
        QFETCH(QString, literal);
        QFETCH(QString, type);
        QFETCH(QString, value);
        QFETCH(QString, format);
        auto query = oneValue(decl, literal);
        TF_Print_Form5 form;
        form.exportar_excel2(query.get(), path("x.xlsx"));
        QCOMPARE(texts(), QStringList{kQuestion});
        const auto sheet = test::readXlsxSheet(path("x.xlsx"), 0);
        QVERIFY(sheet.read);
        QCOMPARE(sheet.cells.value("A1").value, QStringLiteral("V"));
        QCOMPARE(sheet.cells.value("A1").type, QStringLiteral("inlineStr"));
        // A null outside the numeric columns leaves no cell at all, which differs from a cell with
        // empty text.
        if (type == QLatin1String("none")) {
            QVERIFY(!sheet.cells.contains("A2"));
            return;
        }
        QVERIFY(sheet.cells.contains("A2"));
        QCOMPARE(sheet.cells.value("A2").type, type);
        QCOMPARE(sheet.cells.value("A2").value, value);
        QCOMPARE(sheet.cells.value("A2").format, format);
        // exportar_excel2 leaves the column widths alone; exportar_excel sets them.
        QVERIFY(sheet.widths.isEmpty());
    }

    // Both exports read the rows as the query shows them, cached edits included. A query
    // without edits that has not read its whole result is not walked itself: its statement
    // runs again for the export, and the query keeps only the rows it had read. One that
    // holds its whole result is walked itself, without asking the database again.
    void exportsReadTheQueryAsShown_data()
    {
        QTest::addColumn<bool>("excel2");
        QTest::addColumn<bool>("edited");
        QTest::addColumn<bool>("held");
        QTest::newRow("exportar_excel2") << true << false << false;
        QTest::newRow("exportar_excel2, cached edit") << true << true << false;
        QTest::newRow("exportar_excel2, whole result held") << true << false << true;
        QTest::newRow("exportar_excel") << false << false << false;
        QTest::newRow("exportar_excel, cached edit") << false << true << false;
        QTest::newRow("exportar_excel, whole result held") << false << false << true;
    }
    void exportsReadTheQueryAsShown()
    {
        QFETCH(bool, excel2);
        QFETCH(bool, edited);
        QFETCH(bool, held);
        host->exec("create table lote(\"NUMERO\" integer, \"CLIENTE\" varchar(20))");
        host->exec("insert into lote values (1, 'Alfa'), (2, 'Bravo'), (3, 'Charlie')");
        auto query = std::make_unique<db::Query>();
        query->setSqlText("select \"NUMERO\", \"CLIENTE\" from lote where \"NUMERO\" > :n order by 1");
        // With n = 1 the result is rows 2 and 3. An export that runs the statement again has to
        // carry this value over: B2 must be Bravo and not Alfa.
        query->paramByName("n").setAsFloat(1);
        query->open();
        // After open() the query stands on its first record, so it is Bravo that becomes Editado.
        if (edited) {
            query->edit();
            query->fieldByName("CLIENTE").setValue(QStringLiteral("Editado"));
            query->post();
        }
        // Counting makes the query read its whole result. The table is then changed behind its
        // back, so an export that asked the database again would show Mudou where Bravo is
        // expected.
        if (held) {
            QCOMPARE(query->recordCount(), 2);
            host->exec("update lote set \"CLIENTE\" = 'Mudou'");
        }
        TF_Print_Form5 form;
        if (excel2)
            form.exportar_excel2(query.get(), path("x.xlsx"));
        else
            form.exportar_excel(query.get(), path("x.xlsx"), 0);
        const auto sheet = test::readXlsxSheet(path("x.xlsx"), 0);
        QVERIFY(sheet.read);
        QCOMPARE(sheet.cells.value("B2").value, edited ? QStringLiteral("Editado") : QStringLiteral("Bravo"));
        QCOMPARE(sheet.cells.value("B3").value, QStringLiteral("Charlie"));
        QVERIFY(!sheet.cells.contains("A4"));
        if (held) {
            QCOMPARE(sheet.cells.value("B2").value, QStringLiteral("Bravo"));   // the rows it held
            // Walking the query itself leaves it on its last record, number 2.
            QCOMPARE(query->recNo(), 2);
        } else if (!edited) {
            // The export ran the statement separately: this query still has the one row fetched by
            // open() and has not moved.
            QCOMPARE(query->fetchedCount(), 1);
            QCOMPARE(query->recNo(), 1);
        }
    }

    void excel2Workbook()
    {
        host->exec("create table lote(\"NUMERO\" integer, \"CLIENTE\" varchar(20), \"PESO\" real)");
        host->exec("insert into lote values (3, 'Bravo', 10.25), (1, 'Charlie', 30), (2, 'Alfa', 20)");
        auto query = std::make_unique<db::Query>();
        query->setSqlText("select \"NUMERO\", \"CLIENTE\", \"PESO\" from lote order by \"NUMERO\"");
        // The declared label replaces the field name in the heading, so B1 reads "Nome do cliente"
        // while its neighbours keep their field names.
        query->declareField("CLIENTE", db::FieldType::String, {}, QStringLiteral("Nome do cliente"));
        query->open();
        query->last();   // the export starts from the first record wherever the query stands

        // Puts a file in the way. exportar_excel2 replaces it without a question, unlike
        // exportar_excel.
        writeFile(path("a.xlsx"), "an older file");
        TF_Print_Form5 form;
        form.exportar_excel2(query.get(), path("a.xlsx"));
        // Overwritten without asking; the question, answered No, opens nothing.
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages[0].text, kQuestion);
        QCOMPARE(messages[0].caption, QStringLiteral(".:: Processo Concluído ::."));
        QCOMPARE(messages[0].icon, QMessageBox::Question);
        QCOMPARE(messages[0].buttons, QMessageBox::Yes | QMessageBox::No);
        QVERIFY(started.isEmpty() && opened.isEmpty());
        QCOMPARE(test::xlsxSheetNames(path("a.xlsx")), (QStringList{"Relatório", "Sheet2"}));

        const auto sheet = test::readXlsxSheet(path("a.xlsx"), 0);
        QVERIFY(sheet.read);
        // Samples the heading, the first record and the last one. Sorted by NUMERO, row 2 is
        // Charlie and row 4 is Bravo.
        const QStringList refs{"A1", "B1", "C1", "A2", "B2", "C2", "A4", "B4", "C4"};
        const QStringList values{"NUMERO", "Nome do cliente", "PESO", "1", "Charlie", "30", "3", "Bravo", "10.25"};
        for (int i = 0; i < refs.size(); ++i)
            QCOMPARE(sheet.cells.value(refs[i]).value, values[i]);
        // Three headings and three records of three fields.
        QCOMPARE(sheet.cells.size(), 12);
        QVERIFY(test::readXlsxSheet(path("a.xlsx"), 1).cells.isEmpty());

        // The same form keeps its workbook: one more empty sheet per export.
        form.exportar_excel2(query.get(), path("b.xlsx"));
        QCOMPARE(test::xlsxSheetNames(path("b.xlsx")), (QStringList{"Relatório", "Sheet2", "Sheet3"}));
        // The second export fills the first sheet again instead of adding to it, so the count
        // stays at 12.
        QCOMPARE(test::readXlsxSheet(path("b.xlsx"), 0).cells.size(), 12);
        QVERIFY(test::readXlsxSheet(path("b.xlsx"), 2).cells.isEmpty());
        QCOMPARE(form.XLS().fileName(), path("b.xlsx"));
        // Another form starts afresh.
        TF_Print_Form5 other;
        other.exportar_excel2(query.get(), path("c.xlsx"));
        QCOMPARE(test::xlsxSheetNames(path("c.xlsx")).size(), 2);
        // Nothing but the three workbooks and the older file's place.
        QCOMPARE(QDir(dir->path()).entryList(QDir::Files | QDir::Hidden),
                 (QStringList{"a.xlsx", "b.xlsx", "c.xlsx"}));
    }

    void excel2EmptyQuery()
    {
        host->exec("create table lote(\"NUMERO\" integer, \"CLIENTE\" varchar(20))");
        auto query = open("select \"NUMERO\", \"CLIENTE\" from lote");
        TF_Print_Form5 form;
        form.exportar_excel2(query.get(), path("e.xlsx"));
        const auto sheet = test::readXlsxSheet(path("e.xlsx"), 0);
        QVERIFY(sheet.read);
        // Both headings are written although there are no records. exportar_excel writes no cell
        // at all in that case.
        QCOMPARE(sheet.cells.size(), 2);
        QCOMPARE(sheet.cells.value("B1").value, QStringLiteral("CLIENTE"));
        QCOMPARE(texts(), QStringList{kQuestion});
    }

    void excel2Failures_data()
    {
        QTest::addColumn<QString>("target");   // relative to the temporary folder; "<full>": a full device
        QTest::addColumn<bool>("badValue");
        QTest::newRow("missing folder") << "nowhere/x.xlsx" << false;
        QTest::newRow("below a regular file") << "plain.txt/x.xlsx" << false;
        QTest::newRow("a folder") << "folder" << false;
        QTest::newRow("disk full") << "<full>" << false;
        QTest::newRow("read-only folder") << "readonly/x.xlsx" << false;
        // The first record is a valid date and the second is not, so the failure comes after cells
        // have been written. The target already exists, and its old contents must survive.
        QTest::newRow("value fails midway, old file kept") << "old.xlsx" << true;
    }
    // Whatever goes wrong, exportar_excel2 reports it with its own message and lets no exception
    // out: one message, nothing in errors. The test calls it without guard for that reason.
    void excel2Failures()
    {
        QFETCH(QString, target);
        QFETCH(bool, badValue);
        writeFile(path("plain.txt"), "plain");
        writeFile(path("old.xlsx"), "old contents");
        QVERIFY(QDir(dir->path()).mkdir("folder"));
        if (target.startsWith(QLatin1String("readonly/")) && !makeReadOnlyFolder(path("readonly")))
            QSKIP("no read-only folder can be made here");
        const bool device = target == QLatin1String("<full>");
        const QString file = device ? fullDevice(dir->path()) : QDir(dir->path()).filePath(target);
        if (file.isEmpty())
            QSKIP("no device node can be made here, and /dev/full is the system's");
        // Listed after the folders, files and device node have been set up, so the later
        // comparison shows just what the export left behind, hidden temporary files included.
        const QStringList before = QDir(dir->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);

        host->exec("create table lote(\"DIA\" date)");
        host->exec(badValue ? "insert into lote values ('2023-05-10'), ('not a date')"
                            : "insert into lote values ('2023-05-10'), ('2023-05-11')");
        auto query = open("select \"DIA\" from lote");
        TF_Print_Form5 form;
        form.exportar_excel2(query.get(), file);   // never raises

        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages[0].text, kGuard);
        QCOMPARE(messages[0].caption, QStringLiteral("Informação"));
        QCOMPARE(messages[0].icon, QMessageBox::Information);
        // The cast makes both sides the same type, which QCOMPARE requires.
        QCOMPARE(messages[0].buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        QVERIFY(errors.isEmpty());
        // Nothing half-written: the folder holds what it held, the old file unchanged.
        QCOMPARE(QDir(dir->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), before);
        QCOMPARE(fileBytes(path("old.xlsx")), QByteArray("old contents"));
        QVERIFY(QDir(path("folder")).isEmpty());
        // A device node exists but is not a regular file. Had the export renamed a finished file
        // over it, isFile() would now be true.
        if (device)
            QVERIFY(QFileInfo(file).exists() && !QFileInfo(file).isFile());
    }

    // --- opening the file -------------------------------------------------------------------

    void openAfterExport_data()
    {
        // Describes a chain: the spreadsheet program is tried first, the desktop's URL handler
        // next when none was found or it did not start, and the warning comes last, when the
        // handler fails too.
        QTest::addColumn<QString>("program");   // the spreadsheet program found, "" for none
        QTest::addColumn<bool>("starts");
        QTest::addColumn<bool>("desktop");       // whether the desktop's handler opens the URL
        QTest::addColumn<int>("startCalls");
        QTest::addColumn<int>("urlCalls");
        QTest::addColumn<bool>("warned");
        QTest::newRow("calc starts") << "/usr/bin/localc" << true << true << 1 << 0 << false;
        QTest::newRow("no calc, desktop opens") << "" << true << true << 0 << 1 << false;
        QTest::newRow("calc fails to start, desktop opens") << "/usr/bin/localc" << false << true << 1 << 1 << false;
        QTest::newRow("no program found") << "" << true << false << 0 << 1 << true;
        QTest::newRow("launcher error") << "/usr/bin/soffice" << false << false << 1 << 1 << true;
    }
    void openAfterExport()
    {
        QFETCH(QString, program);
        QFETCH(bool, starts);
        QFETCH(bool, desktop);
        QFETCH(int, startCalls);
        QFETCH(int, urlCalls);
        QFETCH(bool, warned);
        calcProgram = program;
        calcStarts = starts;
        desktopOpens = desktop;
        questionAnswer = QMessageBox::Yes;
        auto query = oneValue("integer", "1");
        TF_Print_Form5 form;
        // The blank and the # would break a URL put together from the plain path: everything after
        // # would be read as a fragment.
        const QString file = path("v w#1.xlsx");
        form.exportar_excel2(query.get(), file);

        QCOMPARE(started.size(), startCalls);
        if (startCalls) {
            QCOMPARE(started[0].first(), program);
            QCOMPARE(started[0].last(), file);
            // localc opens a spreadsheet by itself, while soffice has to be told with --calc.
            QCOMPARE(started[0].contains("--calc"), !program.endsWith("localc"));
        }
        QCOMPARE(opened.size(), urlCalls);
        if (urlCalls)
            QCOMPARE(opened[0], QUrl::fromLocalFile(file));
        // The failures to open never reach the export's own message.
        QStringList expected{kQuestion};
        if (warned)
            expected << kNoViewer;
        // Comparing the whole list also shows that a file that could not be opened does not bring
        // up kGuard: the export itself succeeded, and the file is still there.
        QCOMPARE(texts(), expected);
        if (warned) {
            QCOMPARE(messages.last().caption, QStringLiteral(".:: Advertência ::."));
            QCOMPARE(messages.last().icon, QMessageBox::Warning);
            QCOMPARE(messages.last().buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        }
        QVERIFY(QFile::exists(file));
    }

    void officeUrl_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("url");
        // A drive path counts as absolute even where the system has no drives. Backslashes become
        // slashes, and a third slash is put before the drive letter.
        QTest::newRow("drive path") << "C:\\Dados\\x.xlsx" << "file:///C:/Dados/x.xlsx";
        QTest::newRow("drive path, forward slashes") << "D:/a/b.xlsx" << "file:///D:/a/b.xlsx";
        QTest::newRow("POSIX path keeps its slash") << "/tmp/x.xlsx" << "file:///tmp/x.xlsx";
        QTest::newRow("space and hash escaped") << "/tmp/a b#1.xlsx" << "file:///tmp/a%20b%231.xlsx";
        QTest::newRow("relative: from the current folder")
            << "r.xlsx" << QUrl::fromLocalFile(QDir::current().filePath("r.xlsx")).toString();
    }
    void officeUrl()
    {
        QFETCH(QString, path);
        QFETCH(QString, url);
        // Compared fully encoded, because the default text form of a QUrl may show an escaped
        // blank as a plain one.
        QCOMPARE(printing::officeFileUrl(path).toString(QUrl::FullyEncoded), url);
    }

    // --- exportar_excel ---------------------------------------------------------------------

    void textReads_data()
    {
        // The rules by which exportar_excel turns a shown text back into a number or a date. A
        // text that is neither gives no value from both functions and stays text.
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QVariant>("number");   // invalid: not a number
        QTest::addColumn<QDate>("date");         // null: not a date
        QTest::newRow("leading zeros") << "C" << "00123" << QVariant(123.0) << QDate();
        QTest::newRow("blanks around") << "C" << " 7.5 " << QVariant(7.5) << QDate();
        QTest::newRow("exponent") << "C" << "1e3" << QVariant(1000.0) << QDate();
        // The decimal sign comes from the default locale, so 1,5 is a number under pt_BR and 1.5
        // is not.
        QTest::newRow("comma under pt_BR") << "pt_BR" << "1,5" << QVariant(1.5) << QDate();
        QTest::newRow("point under pt_BR") << "pt_BR" << "1.5" << QVariant() << QDate();
        QTest::newRow("grouping is not a number") << "pt_BR" << "1.234,5" << QVariant() << QDate();
        // The library shows an exponent with a point whatever the locale.
        QTest::newRow("exponent under pt_BR") << "pt_BR" << "1.5e+20" << QVariant(1.5e20) << QDate();
        // A point is accepted under pt_BR here because an exponent follows; 1.5 without one is
        // refused above.
        QTest::newRow("negative exponent under pt_BR") << "pt_BR" << "-2.5e-07" << QVariant(-2.5e-07) << QDate();
        QTest::newRow("exponent with a comma under pt_BR") << "pt_BR" << "1,5e+20" << QVariant(1.5e20) << QDate();
        // The exception for exponents does not let grouping in: two points still make it text.
        QTest::newRow("grouped digits with an exponent") << "pt_BR" << "1.234.5e3" << QVariant() << QDate();
        QTest::newRow("infinity is text") << "C" << "inf" << QVariant() << QDate();
        QTest::newRow("empty") << "C" << "" << QVariant() << QDate();
        QTest::newRow("short date") << "pt_BR" << "10/05/2023" << QVariant() << QDate(2023, 5, 10);
        QTest::newRow("one-digit day and month") << "C" << "1/5/2023" << QVariant() << QDate(2023, 5, 1);
        QTest::newRow("two-digit year") << "C" << "10/05/23" << QVariant() << QDate(2023, 5, 10);
        // The pattern fits, but February has no 31st, so the text is not turned into a
        // neighbouring day.
        QTest::newRow("no such day") << "C" << "31/02/2023" << QVariant() << QDate();
        // The whole text has to be a date; a time after it makes it plain text. This is why
        // exportar_excel writes date and time fields as text.
        QTest::newRow("date and time is text") << "C" << "10/05/2023 14:30:00" << QVariant() << QDate();
        QTest::newRow("ISO is text") << "C" << "2023-05-10" << QVariant() << QDate();
    }
    void textReads()
    {
        QFETCH(QString, locale);
        QFETCH(QString, text);
        QFETCH(QVariant, number);
        QFETCH(QDate, date);
        // Both functions read the default locale, so it is set before they are called. cleanup()
        // puts the C locale back.
        QLocale::setDefault(localeNamed(locale));
        const auto n = printing::textAsFloat(text);
        QCOMPARE(n.has_value(), number.isValid());
        if (n)
            QCOMPARE(*n, number.toDouble());
        const auto d = printing::textAsDate(text);
        // No value and a null QDate compare as equal here, so a data row marks "not a date" with
        // QDate().
        QCOMPARE(d.value_or(QDate()), date);
    }

    void excelCells_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("decl");
        QTest::addColumn<QString>("literal");
        QTest::addColumn<QString>("label");    // display label, "" for the field name "V"
        QTest::addColumn<QString>("type");     // "none" when no cell is written
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("format");
        QTest::addColumn<double>("width");     // characters; 0 when the column keeps its default
        // exportar_excel goes by the shown text, so the leading zeros are lost. exportar_excel2
        // keeps the same value as text.
        QTest::newRow("text of digits: number") << "C" << "varchar(10)" << "'00123'" << "" << "" << "123" << "" << 0.0;
        // The text has 10 characters, and a widened column gets the length plus 10: 20.
        QTest::newRow("text of a date: date, +10") << "C" << "varchar(10)" << "'10/05/2023'" << "" << ""
                                                   << "45056" << "dd/mm/yyyy" << 20.0;
        QTest::newRow("long text: +10") << "C" << "varchar(30)" << "'abcdefghijklmnopqrst'" << "" << "inlineStr"
                                        << "abcdefghijklmnopqrst" << "" << 30.0;
        // The heading widens with a smaller margin than a value: 12 characters plus 3 make 15.
        QTest::newRow("long heading: +3") << "C" << "varchar(10)" << "'x'" << "Nome Cliente" << "inlineStr" << "x"
                                          << "" << 15.0;
        // The heading first gives 15. The value, 20 characters long, is wider than that and raises
        // it to 30.
        QTest::newRow("heading then longer value") << "C" << "varchar(30)" << "'abcdefghijklmnopqrst'"
                                                   << "Nome Cliente" << "inlineStr" << "abcdefghijklmnopqrst" << ""
                                                   << 30.0;
        QTest::newRow("null: no cell, width kept") << "C" << "varchar(30)" << "null" << "" << "none" << "" << ""
                                                   << 0.0;
        // The null writes nothing, but the heading has already set the width of 15.
        QTest::newRow("null below a long heading") << "C" << "varchar(30)" << "null" << "Nome Cliente" << "none"
                                                   << "" << "" << 15.0;
        QTest::newRow("float") << "C" << "real" << "2.5" << "" << "" << "2.5" << "" << 0.0;
        QTest::newRow("date field") << "C" << "date" << "'2023-05-10'" << "" << "" << "45056" << "dd/mm/yyyy"
                                    << 20.0;
        // The shown text has 19 characters, so the width is 29.
        QTest::newRow("date and time: text") << "C" << "timestamp" << "'2023-05-10 14:30:00'" << "" << "inlineStr"
                                             << "10/05/2023 14:30:00" << "" << 29.0;
        // The same text gives a number here and stays text in the next row: only the locale
        // differs.
        QTest::newRow("decimal comma under pt_BR") << "pt_BR" << "varchar(10)" << "'1,5'" << "" << "" << "1.5"
                                                   << "" << 0.0;
        QTest::newRow("decimal comma under C") << "C" << "varchar(10)" << "'1,5'" << "" << "inlineStr" << "1,5" << ""
                                               << 0.0;
        // The field is shown as text with a point in its exponent form, and it must still come
        // back as a number under a locale with a decimal comma.
        QTest::newRow("float with an exponent under pt_BR") << "pt_BR" << "real" << "1.5e20" << "" << "" << "1.5E+20"
                                                            << "" << 0.0;
    }
    void excelCells()
    {
        QFETCH(QString, locale);
        QFETCH(QString, decl);
        QFETCH(QString, literal);
        QFETCH(QString, label);
        QFETCH(QString, type);
        QFETCH(QString, value);
        QFETCH(QString, format);
        QFETCH(double, width);
        QLocale::setDefault(localeNamed(locale));
        // The second column exists to be left out: the export below asks for one column, and B1
        // and B2 must stay empty.
        host->exec(QStringLiteral("create table one(\"V\" %1, \"W\" integer)").arg(decl));
        host->exec(QStringLiteral("insert into one values (%1, 7)").arg(literal));
        auto query = std::make_unique<db::Query>();
        query->setSqlText("select \"V\", \"W\" from one");
        query->open();
        // The heading takes the display label when one is set and the field name otherwise.
        if (!label.isEmpty())
            query->field(0).setDisplayLabel(label);
        TF_Print_Form5 form;
        form.exportar_excel(query.get(), path("x.xlsx"), 1);   // the first field only

        QCOMPARE(texts(), QStringList{kSuccess});
        QCOMPARE(messages[0].caption, QStringLiteral("Informação"));
        QCOMPARE(messages[0].icon, QMessageBox::Information);
        QCOMPARE(test::xlsxSheetNames(path("x.xlsx")), QStringList{"Sheet1"});
        const auto sheet = test::readXlsxSheet(path("x.xlsx"), 0);
        QVERIFY(sheet.read);
        QCOMPARE(sheet.cells.value("A1").value, label.isEmpty() ? QStringLiteral("V") : label);
        QVERIFY(!sheet.cells.contains("B1") && !sheet.cells.contains("B2"));
        if (type == QLatin1String("none")) {
            QVERIFY(!sheet.cells.contains("A2"));
        } else {
            QCOMPARE(sheet.cells.value("A2").type, type);
            QCOMPARE(sheet.cells.value("A2").value, value);
            QCOMPARE(sheet.cells.value("A2").format, format);
        }
        // Widths are recorded only for columns the export changed. The file stores a width in a
        // slightly different measure, so the expected characters are converted first; columns are
        // numbered from 1.
        if (width == 0)
            QVERIFY(sheet.widths.isEmpty());
        else
            QCOMPARE(sheet.widths.value(1), test::xlsxStoredWidth(width));
    }

    void excelRowsAndColumns()
    {
        host->exec("create table lote(\"A\" varchar(20), \"B\" varchar(20), \"C\" integer)");
        host->exec("insert into lote values ('curto', 'abcdefghijkl', 1), (null, 'abcdefghijklmnop', 2)");
        auto query = open("select \"A\", \"B\", \"C\" from lote");
        TF_Print_Form5 form;
        form.exportar_excel(query.get(), path("x.xlsx"), 0);   // 0: every field
        const auto sheet = test::readXlsxSheet(path("x.xlsx"), 0);
        QVERIFY(sheet.read);
        // Three headings, three cells of the first record, and two of the second, whose first
        // field is null.
        QCOMPARE(sheet.cells.size(), 3 + 3 + 2);
        QCOMPARE(sheet.cells.value("B3").value, QStringLiteral("abcdefghijklmnop"));
        QCOMPARE(sheet.cells.value("C3").value, QStringLiteral("2"));
        // Widened by the first longer value (12 + 10), then only while still narrower.
        QCOMPARE(sheet.widths.value(2), test::xlsxStoredWidth(22));
        // Column 2 was set to 22 by the first record. The second value has 16 characters, which is
        // less than 22, so it does not widen the column again. The short columns keep their
        // default width.
        QVERIFY(!sheet.widths.contains(1) && !sheet.widths.contains(3));
    }

    void excelEmptyQuery()
    {
        host->exec("create table lote(\"A\" varchar(20))");
        auto query = open("select \"A\" from lote");
        TF_Print_Form5 form;
        form.exportar_excel(query.get(), path("x.xlsx"), 0);
        const auto sheet = test::readXlsxSheet(path("x.xlsx"), 0);
        QVERIFY(sheet.read);
        // Not even the heading is written when there are no records, yet the export counts as
        // successful.
        QVERIFY(sheet.cells.isEmpty());
        QCOMPARE(texts(), QStringList{kSuccess});
    }

    void excelTooManyColumns()
    {
        host->exec("create table lote(\"A\" integer, \"B\" integer)");
        host->exec("insert into lote values (1, 2), (3, 4)");
        auto query = open("select \"A\", \"B\" from lote");
        TF_Print_Form5 form;
        QList<Qt::CursorShape> cursors;
        writeFile(path("x.xlsx"), "kept");
        QString error;
        try {
            // Three columns are asked for and the query has two, so the third, index 2 counting
            // from 0, is refused. The exception leaves exportar_excel and is caught here without
            // guard.
            form.exportar_excel(query.get(), path("x.xlsx"), 3);
        } catch (const db::DbError &e) {
            error = e.message();
        }
        QCOMPARE(error, QStringLiteral("List index out of bounds (2): 3 columns were asked for and the query has 2 "
                                       "fields"));
        QCOMPARE(form.cursor().shape(), Qt::ArrowCursor);   // back to the default
        // The overwrite question comes before the columns are checked, so the user has already
        // said yes when the export fails. The old file must still be intact.
        QCOMPARE(texts(), QStringList{kOverwrite});
        QCOMPARE(fileBytes(path("x.xlsx")), QByteArray("kept"));
        QCOMPARE(QDir(dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList{"x.xlsx"});

        // While it writes, the form shows the database-wait cursor: seen from the events that
        // its progress window lets through once enough rows have been written.
        host->exec("with recursive n(i) as (select 5 union all select i + 1 from n where i < 600)"
                   " insert into lote select i, i from n");
        query->open();
        // Without a delay the progress window appears at once, so its event processing takes place
        // during this short export.
        TF_Print_Form5::setExportProgressDelay(0);
        QTimer sample;
        connect(&sample, &QTimer::timeout, this, [&] { cursors << form.cursor().shape(); });
        // A timer of 0 ms fires whenever events are processed, and during the export that happens
        // only through the progress window. Each firing notes the cursor the form has at that
        // moment.
        sample.start(0);
        form.exportar_excel(query.get(), path("x.xlsx"), 2);
        sample.stop();
        // The exact number of samples depends on timing, so the test asks only that the wait
        // cursor was seen at least once.
        QVERIFY(cursors.contains(Qt::BusyCursor));
        QCOMPARE(form.cursor().shape(), Qt::ArrowCursor);
    }

    void overwriteQuestion_data()
    {
        QTest::addColumn<int>("answer");
        QTest::newRow("yes: written") << int(QMessageBox::Yes);
        QTest::newRow("no: nothing happens") << int(QMessageBox::No);
    }
    void overwriteQuestion()
    {
        QFETCH(int, answer);
        overwriteAnswer = Button(answer);
        auto query = oneValue("integer", "5");
        writeFile(path("x.xlsx"), "old");
        TF_Print_Form5 form;
        form.exportar_excel(query.get(), path("x.xlsx"), 0);
        // Yes leads to the question and the success message. No leads to the question alone, and
        // the old file stays as it was.
        QCOMPARE(messages.size(), answer == QMessageBox::Yes ? 2 : 1);
        QCOMPARE(messages[0].text, kOverwrite);
        QCOMPARE(messages[0].caption, QStringLiteral("Aviso"));
        QCOMPARE(messages[0].icon, QMessageBox::Warning);
        QCOMPARE(messages[0].buttons, QMessageBox::Yes | QMessageBox::No);
        if (answer == QMessageBox::Yes) {
            QCOMPARE(messages[1].text, kSuccess);
            QCOMPARE(test::readXlsxSheet(path("x.xlsx"), 0).cells.value("A2").value, QStringLiteral("5"));
        } else {
            QCOMPARE(fileBytes(path("x.xlsx")), QByteArray("old"));
        }
    }

    void excelFailures_data()
    {
        QTest::addColumn<QString>("target");
        QTest::newRow("missing folder") << "nowhere/x.xlsx";
        QTest::newRow("below a regular file") << "plain.txt/x.xlsx";
        QTest::newRow("disk full") << "<full>";
        QTest::newRow("read-only folder") << "readonly/x.xlsx";
    }
    // The failures of exportar_excel come out as exceptions, where exportar_excel2 shows a
    // message. The folder must end up as it was in both.
    void excelFailures()
    {
        QFETCH(QString, target);
        writeFile(path("plain.txt"), "plain");
        if (target.startsWith(QLatin1String("readonly/")) && !makeReadOnlyFolder(path("readonly")))
            QSKIP("no read-only folder can be made here");
        const bool device = target == QLatin1String("<full>");
        const QString file = device ? fullDevice(dir->path()) : QDir(dir->path()).filePath(target);
        if (file.isEmpty())
            QSKIP("no device node can be made here, and /dev/full is the system's");
        const QStringList before = QDir(dir->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        auto query = oneValue("integer", "5");
        TF_Print_Form5 form;
        // guard catches the exception as the application would and passes it to the handler, which
        // fills errors.
        frame::Application::instance().guard(&form, [&] { form.exportar_excel(query.get(), file, 0); });
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors[0].startsWith("Could not write the file"), qPrintable(errors[0]));
        // The list is searched rather than compared, because the device already exists and so that
        // case also asks the overwrite question.
        QVERIFY(!texts().contains(kSuccess));
        QCOMPARE(QDir(dir->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), before);
        // A folder that was never made also counts as empty, so this holds for the other rows too.
        QVERIFY(QDir(path("readonly")).isEmpty());
        if (device)
            QVERIFY(QFileInfo(file).exists() && !QFileInfo(file).isFile());
        // The wait cursor is taken back on the way out of an exception as well.
        QCOMPARE(form.cursor().shape(), Qt::ArrowCursor);
    }

    // --- exportar_pdf ---------------------------------------------------------------------

    void pdfExport_data()
    {
        QTest::addColumn<bool>("exists");
        QTest::addColumn<int>("answer");
        QTest::newRow("new file") << false << int(QMessageBox::Yes);
        QTest::newRow("existing, overwrite") << true << int(QMessageBox::Yes);
        QTest::newRow("existing, keep it") << true << int(QMessageBox::No);
    }
    void pdfExport()
    {
        QFETCH(bool, exists);
        QFETCH(int, answer);
        overwriteAnswer = Button(answer);
        host->exec("create table lote(\"N\" integer)");
        host->exec("insert into lote values (41), (42)");
        auto query = open("select \"N\" from lote");
        LotReport lots(*query);
        // Switched on beforehand, so the check at the end can show that the export switched it
        // off.
        lots.report.ShowPrintDialog = true;
        if (exists)
            writeFile(path("r.pdf"), "old");
        TF_Print_Form5 form;
        form.exportar_pdf(&lots.report, path("r.pdf"));

        QStringList expected;
        if (exists)
            expected << kOverwrite;
        if (answer == QMessageBox::Yes)
            expected << kSuccess;
        QCOMPARE(texts(), expected);
        if (answer == QMessageBox::No) {
            QCOMPARE(fileBytes(path("r.pdf")), QByteArray("old"));
            // The answer is asked for before the report is touched: after No it still has the
            // device it started with.
            QCOMPARE(lots.report.DeviceType, QStringLiteral("Screen"));   // untouched
            return;
        }
        QCOMPARE(messages.last().icon, QMessageBox::Information);
        QCOMPARE(messages.last().caption, QStringLiteral("Informação"));
        const QString text = pdfText(path("r.pdf"));
        // Both records must appear in the text, which shows that the whole query was printed and
        // not just the first row.
        QVERIFY2(text.contains("Lote 41") && text.contains("Lote 42"), qPrintable(text));
        // The file device settings stay on the report.
        QCOMPARE(lots.report.DeviceType, QStringLiteral("PDFFile"));
        QCOMPARE(lots.report.TextFileName, path("r.pdf"));
        QCOMPARE(lots.report.ShowPrintDialog, false);
    }

    void pdfFailures_data()
    {
        QTest::addColumn<QString>("target");   // relative to the temporary folder; "<full>": a full device
        QTest::newRow("missing folder") << "nowhere/r.pdf";
        QTest::newRow("read-only folder") << "readonly/r.pdf";
        QTest::newRow("disk full") << "<full>";
    }
    void pdfFailures()
    {
        QFETCH(QString, target);
        const bool device = target == QLatin1String("<full>");
        // fullDevice() is asked only for the device row, because calling it may create a node in
        // the folder.
        const QString file = device ? fullDevice(dir->path()) : path(target);
        if (device && file.isEmpty())
            QSKIP("no device node can be made here, and /dev/full is the system's");
        if (target.startsWith(QLatin1String("readonly/")) && !makeReadOnlyFolder(path("readonly")))
            QSKIP("no read-only folder can be made here");
        const QStringList before = QDir(dir->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        host->exec("create table lote(\"N\" integer)");
        host->exec("insert into lote values (1)");
        auto query = open("select \"N\" from lote");
        LotReport lots(*query);
        TF_Print_Form5 form;
        // As with exportar_excel, a failure leaves exportar_pdf as an exception, and guard turns
        // it into one entry in errors.
        frame::Application::instance().guard(&form, [&] { form.exportar_pdf(&lots.report, file); });
        QCOMPARE(errors.size(), 1);
        // The device exists, so the user was asked whether to overwrite it; nothing else.
        QCOMPARE(texts(), device ? QStringList{kOverwrite} : QStringList{});
        // Nothing half-written beside the target, and a device is still a device.
        QCOMPARE(QDir(dir->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), before);
        QVERIFY(QDir(path("readonly")).isEmpty());
        if (device)
            QVERIFY(QFileInfo(file).exists() && !QFileInfo(file).isFile());
        // The form is free for the next export.
        messages.clear();
        // The same form and the same report are used again. A busy mark left behind by the failure
        // would refuse this export, and no success message would come.
        form.exportar_pdf(&lots.report, path("r.pdf"));
        QCOMPARE(texts(), QStringList{kSuccess});
    }

    // --- long exports -------------------------------------------------------------------

    void progressRefusesSecondExportAndCancels()
    {
        host->exec("create table lote(\"N\" integer)");
        // Enough rows for the progress window to let events through while the export is still
        // running.
        host->exec("with recursive n(i) as (select 1 union all select i + 1 from n where i < 600) "
                   "insert into lote select i from n");
        auto query = open("select \"N\" from lote");
        // The nested calls get a query of their own, so the attempt does not move the one being
        // exported.
        auto second = open("select \"N\" from lote");
        TF_Print_Form5::setExportProgressDelay(0);
        TF_Print_Form5 form;
        bool sawProgress = false;
        // The timer is due at once but cannot fire until events are processed, and that first
        // happens inside the export started below. The local variables it refers to are still
        // alive then.
        QTimer::singleShot(0, this, [&] {
            // Runs inside the first export, from its progress window's events.
            form.exportar_excel2(second.get(), path("second.xlsx"));
            // Both calls return without doing anything while the first export runs. The checks
            // below show it: no message appears and neither file is made.
            form.exportar_excel(second.get(), path("third.xlsx"), 0);
            for (QWidget *w : QApplication::topLevelWidgets()) {
                if (auto *progress = qobject_cast<QProgressDialog *>(w); progress && progress->isVisible()) {
                    sawProgress = true;
                    // Cancelling is what ends the first export; it would otherwise finish and ask
                    // its question.
                    progress->cancel();
                }
            }
        });
        form.exportar_excel2(query.get(), path("first.xlsx"));
        // Proves that the timer ran during the export. Without it the empty lists below could also
        // mean that the scene never took place.
        QVERIFY(sawProgress);
        QVERIFY(messages.isEmpty());   // cancelled: no question, no error
        // Hidden files are listed too, so a temporary file left by the cancelled export would be
        // noticed.
        QVERIFY(QDir(dir->path()).entryList(QDir::Files | QDir::Hidden).isEmpty());

        // The form is free again afterwards.
        TF_Print_Form5::setExportProgressDelay(1000);
        form.exportar_excel2(second.get(), path("again.xlsx"));
        // Row 1 is the heading, so record 600 stands in row 601. Finding it shows that neither the
        // refusal nor the cancel shortened the later export.
        QCOMPARE(test::readXlsxSheet(path("again.xlsx"), 0).cells.value("A601").value, QStringLiteral("600"));
    }
};

// Supplies main() with a QApplication, needed for the forms and the progress window. The moc
// include has to follow, because the test class with Q_OBJECT is declared in this .cpp file.
QTEST_MAIN(TestExport)
#include "tst_export.moc"
