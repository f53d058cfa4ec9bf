// The report form's exports: spreadsheet (two workbook styles), PDF, and opening the
// spreadsheet that was written.
#include "C_Print_Form5.h"
#include "SpreadsheetViewer.h"
#include "SpreadsheetWriter.h"
#include "report/Report.h"

#include "db/DbError.h"
#include "db/Query.h"
#include "frame/Application.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocale>
#include <QLoggingCategory>
#include <QProgressDialog>
#include <QRegularExpression>
#include <QScopeGuard>

#include <cmath>
#include <vector>

Q_LOGGING_CATEGORY(lcExport, "velto.printing.export", QtWarningMsg)

namespace velto::printing {

namespace {

const QString kInformationCaption = QStringLiteral("Informação");
const QString kWarningCaption = QStringLiteral("Aviso");

int &progressDelayMs()
{
    static int delay = 1000;
    return delay;
}

// Feedback for a long export: a progress window once the export has run for a while, which
// also keeps the interface painted. Cancelling it throws Abort.
class ExportProgress
{
public:
    explicit ExportProgress(QWidget *owner) : m_owner(owner) { m_clock.start(); }

    void row(qint64 rows)
    {
        if ((rows & 255) != 0)
            return;   // the clock is read every 256 rows only
        const qint64 ms = m_clock.elapsed();
        if (ms < progressDelayMs() || (m_dialog && ms - m_lastUpdate < 100))
            return;
        m_lastUpdate = ms;
        if (!m_dialog) {
            // The export may run on a hidden form: the window goes over the active one.
            QWidget *parent = QApplication::activeWindow();
            m_dialog = std::make_unique<QProgressDialog>(parent ? parent : m_owner);
            m_dialog->setWindowModality(Qt::ApplicationModal);
            m_dialog->setWindowTitle(QStringLiteral("Exportar"));
            m_dialog->setCancelButtonText(QStringLiteral("Cancelar"));
            m_dialog->setRange(0, 0);   // the row count is not known before the end
            m_dialog->setMinimumDuration(0);
            m_dialog->setAutoClose(false);
            m_dialog->setAutoReset(false);
            m_dialog->show();
        }
        m_dialog->setLabelText(QStringLiteral("Exportando... %1 registros").arg(QLocale().toString(rows)));
        QCoreApplication::processEvents();
        if (m_dialog->wasCanceled())
            throw frame::Abort();
    }

private:
    QWidget *m_owner;
    QElapsedTimer m_clock;
    qint64 m_lastUpdate = 0;
    std::unique_ptr<QProgressDialog> m_dialog;
};

bool askOverwrite()
{
    return frame::Application::instance().message(
               {QStringLiteral("O Arquivo informado já existe. \r\nDeseja sobrescrever o arquivo existente?"),
                kWarningCaption, QMessageBox::Warning, QMessageBox::Yes | QMessageBox::No})
        == QMessageBox::Yes;
}

void reportSuccess()
{
    frame::Application::instance().message({QStringLiteral("Relatório exportado com sucesso"), kInformationCaption,
                                            QMessageBox::Information, QMessageBox::Ok});
}

enum class CellKind { Number, Integer, Date, DateTime, Text };

CellKind cellKind(db::FieldType type)
{
    switch (type) {
    case db::FieldType::Float:
        return CellKind::Number;
    case db::FieldType::Integer:
        return CellKind::Integer;
    case db::FieldType::Date:
        return CellKind::Date;
    case db::FieldType::DateTime:
        return CellKind::DateTime;
    default:
        return CellKind::Text;
    }
}

void checkRow(qint64 row)
{
    if (row > XlsxWorkbook::kMaxRow)
        throw SpreadsheetError(QStringLiteral("The query has more rows than a worksheet holds (%1)")
                                   .arg(XlsxWorkbook::kMaxRow + 1)
                                   .toStdString());
}

void checkColumns(int columns)
{
    if (columns > XlsxWorkbook::kMaxColumn + 1)
        throw SpreadsheetError(QStringLiteral("The query has more fields than a worksheet has columns (%1)")
                                   .arg(XlsxWorkbook::kMaxColumn + 1)
                                   .toStdString());
}

// The export reads the query once from first to last: its statement runs again as a
// unidirectional query, which holds one row at a time, where walking the query itself would
// make it keep every row. The query itself is walked when that costs no memory (it holds its
// whole result already, as a PostgreSQL one does, so the server is not asked twice), when it
// has edits of its own (they live only in it), or when it is not open.
std::unique_ptr<db::Query> rowsToExport(db::Query &source)
{
    if (!source.active() || source.unidirectional() || source.allFetched() || source.editing()
        || source.hasCachedEdits())
        return nullptr;
    return source.openUnidirectionalCopy();
}

} // namespace

void TF_Print_Form5::setExportProgressDelay(int milliseconds)
{
    progressDelayMs() = milliseconds;
}

SpreadsheetWriter &TF_Print_Form5::XLS()
{
    if (!m_xls)
        m_xls = std::make_unique<SpreadsheetWriter>();
    return *m_xls;
}

// --- exportar_excel2 ------------------------------------------------------------------------

void TF_Print_Form5::exportar_excel2(db::Query *Q_Registro, const QString &caminho)
{
    if (m_exporting) {
        // Another export of this form is still running (its window keeps events going).
        qCInfo(lcExport) << "export refused: another one is running on this form";
        return;
    }
    m_exporting = true;
    const auto idle = qScopeGuard([this] { m_exporting = false; });

    try {
        SpreadsheetWriter &xls = XLS();
        xls.setFileName(caminho);
        xls.addWorksheet();
        xls.setSheetName(0, QStringLiteral("Relatório"));
        if (!Q_Registro)
            throw SpreadsheetError("no query to export");
        const std::unique_ptr<db::Query> walk = rowsToExport(*Q_Registro);
        db::Query &query = walk ? *walk : *Q_Registro;
        query.first();
        const int columns = query.fieldCount();
        checkColumns(columns);

        std::unique_ptr<XlsxWorkbook> book = xls.begin();   // worksheet 0 starts empty
        std::vector<CellKind> kinds(size_t(columns), CellKind::Text);
        for (int c = 0; c < columns; ++c) {
            const db::Field &field = query.field(c);
            book->writeText(c, 0, field.displayLabel());
            // Columns keep the spreadsheet's default width: nothing to add for them.
            kinds[size_t(c)] = cellKind(field.dataType());
        }

        ExportProgress progress(this);
        qint64 r = 0;
        while (!query.eof()) {
            ++r;
            checkRow(r);
            const int row = int(r);
            for (int c = 0; c < columns; ++c) {
                const db::Field &field = query.field(c);
                switch (kinds[size_t(c)]) {
                case CellKind::Number:
                    book->writeNumber(c, row, field.asFloat());   // 0 for null
                    break;
                case CellKind::Integer:
                    book->writeNumber(c, row, field.asInteger());
                    break;
                // A null date is an empty cell: day 0 would show as 00/01/1900 under the
                // column's date format, where the report shows nothing.
                case CellKind::Date:
                    if (!field.isNull())
                        book->writeDate(c, row, field.asFloat());   // day count
                    break;
                case CellKind::DateTime:
                    if (!field.isNull())
                        book->writeDateTime(c, row, field.asFloat());
                    break;
                case CellKind::Text:
                    // Stored text is written as it is; anything else as the field shows it.
                    if (const auto stored = field.storedUtf8())
                        book->writeText(c, row, *stored);
                    else
                        book->writeText(c, row, field.displayText());
                    break;
                }
            }
            progress.row(r);
            query.next();
        }
        book->save();
        book.reset();

        const auto answer = frame::Application::instance().message(
            {QStringLiteral("Exportação concluída! \r\nDeseja visualizar a planilha?"),
             QStringLiteral(".:: Processo Concluído ::."), QMessageBox::Question, QMessageBox::Yes | QMessageBox::No});
        if (answer == QMessageBox::Yes)
            abrir_planilha(xls.fileName());
    } catch (const frame::Abort &) {
        // Cancelled in the progress window: nothing was written, and the user knows.
    } catch (...) {
        try {
            throw;
        } catch (const std::exception &e) {
            qCWarning(lcExport).noquote() << "spreadsheet export failed:" << QString::fromUtf8(e.what());
        } catch (...) {
            qCWarning(lcExport) << "spreadsheet export failed";
        }
        frame::Application::instance().message(
            {QStringLiteral("Erro ao Gerar Arquivo! Por favor verifique se esta instalado o programa: Office ou "
                            "OpenOffice."),
             kInformationCaption, QMessageBox::Information, QMessageBox::Ok});
    }
}

// --- exportar_excel -------------------------------------------------------------------------

void TF_Print_Form5::exportar_excel(db::Query *Q_Registro, const QString &caminho, int NumeroTotalColunas)
{
    if (m_exporting) {
        qCInfo(lcExport) << "export refused: another one is running on this form";
        return;
    }
    if (!Q_Registro)
        throw SpreadsheetError("no query to export");
    if (QFileInfo::exists(caminho) && !askOverwrite())
        return;
    m_exporting = true;
    const auto idle = qScopeGuard([this] { m_exporting = false; });

    // A new spreadsheet application's workbook: one worksheet.
    auto book = std::make_unique<XlsxWorkbook>(caminho, QStringList{QStringLiteral("Sheet1")});
    const std::unique_ptr<db::Query> walk = rowsToExport(*Q_Registro);
    db::Query &query = walk ? *walk : *Q_Registro;
    const int columns = NumeroTotalColunas == 0 ? query.fieldCount() : NumeroTotalColunas;
    checkColumns(columns);
    // The file cannot be asked for a column's width, so each one is followed here from the
    // spreadsheet's default.
    constexpr double kDefaultWidth = 8.43;
    std::vector<double> widths(size_t(std::max(columns, 0)), kDefaultWidth);

    query.first();
    setCursor(Qt::BusyCursor);
    const auto restoreCursor = qScopeGuard([this] { unsetCursor(); });
    ExportProgress progress(this);
    qint64 r = 1;
    while (!query.eof()) {
        if (columns > query.fieldCount())
            throw db::DbError(QStringLiteral("List index out of bounds (%1): %2 columns were asked for and the query "
                                             "has %3 fields")
                                  .arg(query.fieldCount())
                                  .arg(columns)
                                  .arg(query.fieldCount()));
        checkRow(r);
        const int row = int(r);
        if (r == 1) {
            // Headings come with the first record; the file takes rows in order, so the
            // whole heading row goes first.
            for (int c = 0; c < columns; ++c) {
                const QString label = query.field(c).displayLabel();
                double &width = widths[size_t(c)];
                if (width < label.size())
                    width = label.size() + 3;
                book->writeText(c, 0, label);
            }
        }
        for (int c = 0; c < columns; ++c) {
            const db::Field &field = query.field(c);
            double &width = widths[size_t(c)];
            const QString text = field.asString();
            if (!field.isNull() && width < text.size())
                width = text.size() + 10;
            if (const auto number = textAsFloat(text))
                book->writeNumber(c, row, *number);
            else if (const auto date = textAsDate(text))
                book->writeDate(c, row, db::toDays(*date));
            else
                book->writeText(c, row, text);
        }
        progress.row(r);
        ++r;
        query.next();
    }
    unsetCursor();

    for (int c = 0; c < columns; ++c) {
        if (widths[size_t(c)] != kDefaultWidth)
            book->setColumnWidth(c, widths[size_t(c)]);
    }
    book->save();
    reportSuccess();
}

// --- exportar_pdf ---------------------------------------------------------------------------

void TF_Print_Form5::exportar_pdf(report::Report *ppRelatorio, const QString &caminho)
{
    if (m_exporting) {
        qCInfo(lcExport) << "export refused: another one is running on this form";
        return;
    }
    if (!ppRelatorio)
        throw std::invalid_argument("no report to export");
    if (QFileInfo::exists(caminho) && !askOverwrite())
        return;
    m_exporting = true;
    const auto idle = qScopeGuard([this] { m_exporting = false; });
    // The report keeps these: a caller that prints it again sets its device first.
    ppRelatorio->DeviceType = QStringLiteral("PDFFile");
    ppRelatorio->TextFileName = caminho;
    ppRelatorio->ShowPrintDialog = false;
    // Writes through a file beside the target and shows its own progress window; a cancel
    // there is a silent Abort and leaves nothing written.
    ppRelatorio->Print();
    reportSuccess();
}

// --- viewing --------------------------------------------------------------------------------

void TF_Print_Form5::abrir_planilha(const QString &caminho)
{
    // Neither failure is shown: the user gets the one warning below.
    try {
        abrir_excel(caminho);
        return;
    } catch (const std::exception &e) {
        qCInfo(lcExport).noquote() << "spreadsheet program:" << QString::fromUtf8(e.what());
    } catch (...) {
    }
    try {
        abrir_openoffice(caminho);
        return;
    } catch (const std::exception &e) {
        qCInfo(lcExport).noquote() << "desktop handler:" << QString::fromUtf8(e.what());
    } catch (...) {
    }
    frame::Application::instance().message(
        {QStringLiteral("Não foi possível iniciar o Microsoft Excel ou o OpenOffice.\r\nVerifique se algum destes "
                        "softwares estão instalado!"),
         QStringLiteral(".:: Advertência ::."), QMessageBox::Warning, QMessageBox::Ok});
}

void TF_Print_Form5::abrir_excel(const QString &caminho)
{
    const DesktopLauncher &launcher = desktopLauncher();
    const QString program = launcher.findProgram(spreadsheetProgramNames());
    if (program.isEmpty())
        throw SpreadsheetError("LibreOffice Calc is not installed");
    QStringList arguments;
    if (QFileInfo(program).fileName() != QLatin1String("localc"))
        arguments << QStringLiteral("--calc");
    arguments << QFileInfo(caminho).absoluteFilePath();
    if (!launcher.startDetached(program, arguments))
        throw SpreadsheetError(QStringLiteral("%1 could not be started").arg(program).toStdString());
}

void TF_Print_Form5::abrir_openoffice(const QString &caminho)
{
    const QUrl url = officeFileUrl(caminho);
    if (!desktopLauncher().openUrl(url))
        throw SpreadsheetError(QStringLiteral("no program opened %1").arg(url.toString()).toStdString());
}

} // namespace velto::printing
