// R206 printed to PDF by the batch export on the seeded host database of both backends, read
// back with pdftotext: the header lines, the products numbered in product-code order, the
// totals, the page footers, the eight notes, the refusals and the PDF/A metadata. Products
// and totals are the seed's, worked out once from hostdb/Seed.cpp by hand.

#include "hostdb/KitFixture.h"
#include "reports/RelatorioEmbarquePdf.h"

#include "db/Database.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using velto::db::Dialect;
using velto::reports::ModeloImpressao;
using velto::reports::RelatorioEmbarquePdf;
using velto::test::Kit;

// Lets the enum travel in a QVariant, which the data columns and QFETCH need. The macro
// specialises a Qt template, so it has to stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(ModeloImpressao)

namespace {

// Compared after simplified() on both sides, so the runs of spaces in notes 3 to 8 make no
// difference, while every other character does. Keep the closing note last: manyPages() looks for
// kNotas.last() on the final page.
const QStringList kNotas{
    QStringLiteral("(1) Informar o número de registro do estabelecimento produtor."),
    QStringLiteral("(2) O lote definido pela empresa deve estar claramente descrito em seus PAC, como forma a garantir a "
                   "perfeita identificação nas cargas embarcadas. Quando o lote definido pela empresa for a data de "
                   "produção, essa informação deve ser repetida."),
    QStringLiteral("(3) A data de abate é obrigatória para os abatedouros frigoríficos e Unidade de Beneficiamento de "
                   "carnes para identificação de produtos em natureza.Para os demais produtos anular com “xxx”."),
    QStringLiteral("(4) Informar o código de rastreabilidade obrigatoriamente para bovinos. Se aplicável, informar o "
                   "código para as demais espécies."),
    QStringLiteral("(5) Data Desossa: informar a data de desossa, se aplicável"),
    QStringLiteral("(6) Data de Congelamento/ Tratamento: informar data final do congelamento ou do tratamento realizado."),
    QStringLiteral("(7) N°  Peças: informar  o número  de  peças referente  a unidade  total  produzida (A  quantidade  "
                   "de  peças  deve  ser  informada quando  da  solicitação  de  certificado  de partes  animais "
                   "(quartos/grandes cortes).  Nos casos de caixas ou sacos inserir NÃO SE APLICA (NA))."),
    QStringLiteral("(8) N° Volume: informar o número de caixas, sacos ou outro, relativo ao carregamento"),
};

// Returns standard output alone, so warnings do not mix with the page text. A failed run returns a
// text that names the tool and its error; the checks on it then fail, and pageCount() reads 0 from
// it.
QString run(const QString &program, const QStringList &args)
{
    QProcess process;
    process.start(program, args);
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return QStringLiteral("<%1 failed: %2>").arg(program, QString::fromUtf8(process.readAllStandardError()));
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Turns line breaks, form feeds and runs of spaces into one space, so a note that the page wraps
// over several lines can be found as one string.
QString simplified(const QString &text)
{
    return text.simplified();
}

// The seed's load lists as R206 shows them: the certificate descriptions of the products in
// product-code order, and the totals row (boxes, gross and net kg).
//
// 1001 has twelve groups of boxes. The three boxes of product 103 come from a reception that
// does not use slaughter traceability and are in neither branch of the query; the box of 302
// has no entry lot, so it counts in boxes and net weight and not in the gross (its tare is
// null). That leaves 29 boxes of 10 products. A box weighs the product's mean weight plus
// (splitmix64(id) % 401 - 200) / 100 kg, the ids counting from 100001 in the seed's order;
// its tare is the product's plus 0, 0.05 or 0.10 kg by its place in its group (modulo 3).
// 1003 follows on at id 100040 (after 1002's seven boxes): fifteen products, ten groups each
// of 1 + splitmix64(n) % 6 boxes, every one of them printed.
const QStringList kProdutos1001{
    QStringLiteral("CARNE BOVINA SEM OSSO RESFRIADA - PICANHA"),     // 101
    QStringLiteral("CARNE BOVINA SEM OSSO CONGELADA - CONTRAFILE"),  // 102
    QStringLiteral("CARNE BOVINA SEM OSSO CONGELADA - FRALDINHA"),   // 104
    QStringLiteral("CARNE BOVINA SEM OSSO CONGELADA - ACEM"),        // 107
    QStringLiteral("CARNE BOVINA SEM OSSO CONGELADA - MUSCULO"),     // 108
    QStringLiteral("MIUDO BOVINO CONGELADO - FIGADO"),               // 201
    QStringLiteral("MIUDO BOVINO CONGELADO - LINGUA"),               // 202
    QStringLiteral("CARNE BOVINA COM OSSO CONGELADA - COSTELA"),     // 301
    QStringLiteral("CARNE BOVINA COM OSSO CONGELADA - OSSOBUCO"),    // 302
    QStringLiteral("CARNE BOVINA MOIDA CONGELADA"),                  // 401
};
// Compared as text, so the format is tested along with the sums: three decimals, a point before
// them, and single spaces once totalRow() has simplified the line.
const QString kTotal1001 = QStringLiteral("Total 29 612.540 605.430");

// The position gives the expected number: entry i must print as product i + 1. The list holds the
// ten products of 1001 in the same relative order and five more, so a change to a description in
// the seed touches both lists.
const QStringList kProdutos1003{
    QStringLiteral("CARNE BOVINA SEM OSSO RESFRIADA - PICANHA"),
    QStringLiteral("CARNE BOVINA SEM OSSO CONGELADA - CONTRAFILE"),
    QStringLiteral("CARNE BOVINA SEM OSSO CONGELADA - ALCATRA"),
    QStringLiteral("CARNE BOVINA SEM OSSO CONGELADA - FRALDINHA"),
    QStringLiteral("CARNE BOVINA SEM OSSO CONGELADA - PATINHO"),
    QStringLiteral("CARNE BOVINA SEM OSSO CONGELADA - COXAO MOLE"),
    QStringLiteral("CARNE BOVINA SEM OSSO CONGELADA - ACEM"),
    QStringLiteral("CARNE BOVINA SEM OSSO CONGELADA - MUSCULO"),
    QStringLiteral("MIUDO BOVINO CONGELADO - FIGADO"),
    QStringLiteral("MIUDO BOVINO CONGELADO - LINGUA"),
    QStringLiteral("MIUDO BOVINO CONGELADO - CORACAO"),
    QStringLiteral("MIUDO BOVINO CONGELADO - RABO"),
    QStringLiteral("CARNE BOVINA COM OSSO CONGELADA - COSTELA"),
    QStringLiteral("CARNE BOVINA COM OSSO CONGELADA - OSSOBUCO"),
    QStringLiteral("CARNE BOVINA MOIDA CONGELADA"),
};
// The gross and net weights pass a thousand here, so this total also fixes the comma between
// thousands, which 1001 does not reach.
const QString kTotal1003 = QStringLiteral("Total 541 12,061.700 11,573.650");

// The totals row of a page's text, spaces simplified; empty when the page has none.
QString totalRow(const QString &text)
{
    QString total;
    for (const QString &l : text.split(QLatin1Char('\n')))
        if (l.trimmed().startsWith(QLatin1String("Total ")))
            total = l.simplified();
    return total;
}

// The kit is made first, since the database works on its handle. On the way out the destructor
// body releases the handle before either member is destroyed, so keep kit declared above database.
struct Fixture {
    std::unique_ptr<Kit> kit;
    std::unique_ptr<velto::db::Database> database;
    QTemporaryDir dir;

    explicit Fixture(Dialect dialect) : kit(Kit::create(dialect))
    {
        database = std::make_unique<velto::db::Database>(QStringLiteral("Data_Base"));
        database->adoptHandle(kit->handle());
    }
    ~Fixture() { database->releaseHandle(); }

    // Takes the request by value so that it can fill in the path, and returns the path for the
    // tools that read the file. The name is fixed, so a second print in one fixture goes to the
    // same path. Exceptions are not caught here: refused(), which expects them, calls the export
    // itself.
    QString print(RelatorioEmbarquePdf request)
    {
        request.pdfPath = dir.filePath(QStringLiteral("r206.pdf"));
        velto::reports::imprimirRelatorioEmbarquePdf(request);
        return request.pdfPath;
    }
};

// Leaves pdfPath empty: Fixture::print() sets it, and refused() sets its own. The three texts are
// valid, so a test that changes one of them knows which one caused the result.
RelatorioEmbarquePdf request(int empresa, qint64 romaneio, ModeloImpressao modelo)
{
    RelatorioEmbarquePdf r;
    r.codigoEmpresa = empresa;
    r.sequencialRomaneio = romaneio;
    r.rastreabilidade = QStringLiteral("RR-2026/0042");
    r.emitidoEm = QStringLiteral("16/12/2026");
    r.certificado = QStringLiteral("CC-77/2026");
    r.modelo = modelo;
    return r;
}

// Reads the number from a line such as "Pages:           3". When nothing matches, as after a
// failed run, the captured text is null and toInt() gives 0, which no test accepts.
int pageCount(const QString &pdf)
{
    static const QRegularExpression pages(QStringLiteral("Pages:\\s+(\\d+)"));
    return pages.match(run(QStringLiteral("pdfinfo"), {pdf})).captured(1).toInt();
}

// Pages count from 1. The -layout option keeps the cells of a row on one line, which totalRow(),
// productRows() and the whole-line checks rely on; the final "-" sends the text to standard
// output.
QString pageText(const QString &pdf, int page)
{
    return run(QStringLiteral("pdftotext"),
               {QStringLiteral("-layout"), QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                QString::number(page), pdf, QStringLiteral("-")});
}

// The product rows of a page: (number, description).
QList<QPair<int, QString>> productRows(const QString &text)
{
    // "Produto 3: CARNE BOVINA ..." gives the pair (3, "CARNE BOVINA ..."). The description runs
    // to the end of the line, and trimming takes off the spaces that -layout may leave there.
    static const QRegularExpression row(QStringLiteral("Produto (\\d+): ([^\\n]*)"));
    QList<QPair<int, QString>> out;
    // The loop has no step of its own: it.next() in the body moves the iterator on.
    for (auto it = row.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        out << qMakePair(m.captured(1).toInt(), m.captured(2).trimmed());
    }
    return out;
}

// Both backends, both layouts.
void addRows()
{
    // Four rows, two backends by two layouts. QFETCH finds a column by its name and type, so these
    // have to agree with what oneList() and manyPages() fetch.
    QTest::addColumn<Dialect>("dialect");
    QTest::addColumn<ModeloImpressao>("modelo");
    for (Dialect d : {Dialect::SQLite, Dialect::PostgreSQL}) {
        const char *b = velto::test::backendName(d);
        QTest::addRow("%s: SIF", b) << d << ModeloImpressao::SIF;
        QTest::addRow("%s: Conferência", b) << d << ModeloImpressao::Conferencia;
    }
}

} // namespace

class TestR206Pdf : public QObject
{
    Q_OBJECT
private slots:
    void oneList_data() { addRows(); }
    void oneList();
    void manyPages_data() { addRows(); }
    void manyPages();
    void headerTexts_data();
    void headerTexts();
    void refused_data();
    void refused();
    void pdfA_data() { velto::test::addBackendRows(); }
    void pdfA();
};

// Prints the one-page list and compares the presence of each layout's texts with sif. Each such
// check therefore works in both directions: "ANEXO V" must be there in the SIF layout and must be
// absent from Conferência.
void TestR206Pdf::oneList()
{
    VELTO_FETCH_DIALECT(dialect);
    QFETCH(ModeloImpressao, modelo);
    Fixture f(dialect);
    const QString pdf = f.print(request(1, 1001, modelo));
    QCOMPARE(pageCount(pdf), 1);
    const QString text = pageText(pdf, 1);
    const QStringList lines = text.split(QLatin1Char('\n'));
    // Asks for the whole line once trimmed, so a heading that shares its line with other text does
    // not pass. Where a line may hold more, the checks below use contains() on the page text.
    auto hasLine = [&lines](const QString &wanted) {
        for (const QString &l : lines)
            if (l.trimmed() == wanted)
                return true;
        return false;
    };
    const bool sif = modelo == ModeloImpressao::SIF;
    QCOMPARE(hasLine(QStringLiteral("ANEXO V")), sif);
    QCOMPARE(hasLine(QStringLiteral("RELATÓRIO DE RASTREABILIDADE nºRR-2026/0042, emitido em 16/12/2026")), sif);
    QCOMPARE(hasLine(QStringLiteral("CÁRNEOS")), sif);
    QCOMPARE(hasLine(QStringLiteral("1. Relacionado ao Relatório de Carga para Embasamento de Certificação: CC-77/2026")),
             sif);
    QCOMPARE(text.contains(QStringLiteral("IDENTIFICAÇÃO DOS")), sif);
    QCOMPARE(hasLine(QStringLiteral("Conferência Rastreabilidade Origem")), !sif);
    // A word from the column headings of each layout. The search is case-sensitive, so "CONGELADA"
    // in the product descriptions does not count, and "Rastreabilidade" does not contain
    // "Rastreio".
    QCOMPARE(text.contains(QStringLiteral("Congelamento")), sif);
    QCOMPARE(text.contains(QStringLiteral("Rastreio")), !sif);

    // Products numbered 1, 2, 3 ... in the order of the rows (product code).
    const auto products = productRows(text);
    // The sizes are compared first: QCOMPARE leaves the function on a mismatch, so the index below
    // stays inside both lists.
    QCOMPARE(products.size(), kProdutos1001.size());
    for (int i = 0; i < products.size(); ++i) {
        QCOMPARE(products[i].first, i + 1);
        QCOMPARE(products[i].second, kProdutos1001[i]);
    }

    // The totals row: boxes, gross and net weight of the load list.
    QCOMPARE(totalRow(text), kTotal1001);

    // Footer.
    static const QRegularExpression footer(QStringLiteral("Página\\s+1\\s*$"), QRegularExpression::MultilineOption);
    QVERIFY2(footer.match(text).hasMatch(), qPrintable(text.right(300)));
    QCOMPARE(text.contains(QStringLiteral("Responsável pelas informações prestadas: RT/CQ responsável pela emissão da DCPOA")),
             sif);
    QCOMPARE(text.contains(QStringLiteral("Quillera SOFTWARE")), !sif);

    // The notes of the summary, word for word (pdftotext spaces words by their gaps).
    const QString flat = simplified(run(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}));
    // Comparing with sif also makes the test fail if a single note turns up in the Conferência
    // layout.
    for (const QString &nota : kNotas)
        QVERIFY2(flat.contains(simplified(nota)) == sif, qPrintable(nota));
}

// Goes through the pages in order and rebuilds one product list from them. A product split by a
// page break is printed again at the top of the next page; those repeats are taken out, and what
// is left must be the fifteen products numbered from 1 without gaps.
void TestR206Pdf::manyPages()
{
    VELTO_FETCH_DIALECT(dialect);
    QFETCH(ModeloImpressao, modelo);
    Fixture f(dialect);
    const QString pdf = f.print(request(1, velto::hostdb::seed::kRomaneioGrande, modelo));
    const int pages = pageCount(pdf);
    // With three pages or more there is at least one page that is neither the first nor the last,
    // so headings, footers and numbering are seen across more than one break.
    QVERIFY2(pages >= 3, qPrintable(QString::number(pages)));
    QList<QPair<int, QString>> all;
    int repeated = 0;
    int totals = 0;
    QString total;
    for (int p = 1; p <= pages; ++p) {
        const QString text = pageText(pdf, p);
        // Headings on every page, the page number in every footer.
        QVERIFY2(text.contains(QStringLiteral("Estabelecimento")), qPrintable(QString::number(p)));
        static const QRegularExpression footer(QStringLiteral("Página\\s+(\\d+)\\s*$"), QRegularExpression::MultilineOption);
        // Without a match the captured text converts to 0, which differs from every p, so a
        // missing footer fails just as a wrong number does.
        QCOMPARE(footer.match(text).captured(1).toInt(), p);
        // Counts the rows on all pages, since totalRow() would hide a second one. Spaces and tabs
        // are listed in place of \s so that the match stays within one line.
        totals += text.count(QRegularExpression(QStringLiteral("^[ \\t]*Total[ \\t]"), QRegularExpression::MultilineOption));
        if (!totalRow(text).isEmpty())
            total = totalRow(text);
        const auto rows = productRows(text);
        // A product that continues on this page shows the number it got on the page before.
        if (!rows.isEmpty() && !all.isEmpty() && rows.first() == all.last()) {
            ++repeated;
            all << rows.mid(1);
        } else {
            all << rows;
        }
    }
    // Makes sure that some product did cross a page break; otherwise the rule for repeated numbers
    // would pass without having been tried.
    QVERIFY(repeated >= 1);
    // One totals row in the whole document, not one for each page.
    QCOMPARE(totals, 1);
    QCOMPARE(total, kTotal1003);
    QCOMPARE(all.size(), kProdutos1003.size());
    for (int i = 0; i < all.size(); ++i) {
        QCOMPARE(all[i].first, i + 1);
        QCOMPARE(all[i].second, kProdutos1003[i]);
    }
    // The notes come once, at the end.
    if (modelo == ModeloImpressao::SIF)
        QVERIFY(simplified(pageText(pdf, pages)).contains(simplified(kNotas.last())));
}

void TestR206Pdf::headerTexts_data()
{
    QTest::addColumn<QString>("rastreabilidade");
    QTest::addColumn<QString>("emitido");
    QTest::addColumn<QString>("certificado");
    QTest::addColumn<QString>("line");
    // An empty date is accepted and nothing is printed in its place: the line ends at "emitido
    // em", its trailing space removed by the trim in the test.
    QTest::addRow("no issue date") << "RR-1" << "" << "CC-1" << "RELATÓRIO DE RASTREABILIDADE nºRR-1, emitido em";
    // 25 characters each, quotes and accents kept as typed.
    QTest::addRow("quotes and accents") << "Nº 'Ação' \"Ôé\" ç--12345" << "01/02/2027" << "O'Brien \"Çãõ\" ü -- 1;2--"
                                        << "RELATÓRIO DE RASTREABILIDADE nºNº 'Ação' \"Ôé\" ç--12345, emitido em 01/02/2027";
}

void TestR206Pdf::headerTexts()
{
    QFETCH(QString, rastreabilidade);
    QFETCH(QString, emitido);
    QFETCH(QString, certificado);
    QFETCH(QString, line);
    // Keeps a row that someone lengthens from failing as a refusal, which would look like a fault
    // in the printing. size() counts UTF-16 units, which for these letters is the same as
    // characters.
    QVERIFY(rastreabilidade.size() <= 25 && certificado.size() <= 25);
    Fixture f(Dialect::SQLite);
    RelatorioEmbarquePdf r = request(1, 1001, ModeloImpressao::SIF);
    r.rastreabilidade = rastreabilidade;
    r.emitidoEm = emitido;
    r.certificado = certificado;
    const QStringList lines = pageText(f.print(r), 1).split(QLatin1Char('\n'));
    // The whole trimmed line has to match, so text added before or after it fails as well. On
    // failure the first six lines of the page are shown, where the header is expected.
    QVERIFY2(std::any_of(lines.begin(), lines.end(), [&](const QString &l) { return l.trimmed() == line; }),
             qPrintable(lines.mid(0, 6).join(QLatin1Char('\n'))));
    const QString certification =
        QStringLiteral("1. Relacionado ao Relatório de Carga para Embasamento de Certificação: ") + certificado;
    QVERIFY(std::any_of(lines.begin(), lines.end(), [&](const QString &l) { return l.trimmed() == certification; }));
}

// An empty emitido is itself a valid value, and an empty texto means that the certificate of
// request() is kept, so each row has a single reason to be refused. The refusals that depend on
// the database run on both backends, those of the texts on SQLite alone.
void TestR206Pdf::refused_data()
{
    QTest::addColumn<Dialect>("dialect");
    QTest::addColumn<int>("empresa");
    QTest::addColumn<qint64>("romaneio");
    QTest::addColumn<QString>("emitido");
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QString>("message");
    for (Dialect d : {Dialect::SQLite, Dialect::PostgreSQL}) {
        const char *b = velto::test::backendName(d);
        // The casts are needed: Qt Test checks each value against the type of its column, and a
        // plain int literal does not fit a qint64 column.
        QTest::addRow("%s: company the user may not print for", b)
            << d << 3 << qint64(1006) << "" << "" << "R206: a empresa 3 não está entre as empresas permitidas ao usuário";
        QTest::addRow("%s: company that does not exist", b)
            << d << 99 << qint64(1001) << "" << "" << "R206: a empresa 99 não está entre as empresas permitidas ao usuário";
        // Another company's list, a list without rows and a number that does not exist get the
        // same message, with just the two numbers changed. The company check above comes with a
        // message of its own.
        QTest::addRow("%s: another company's list", b)
            << d << 1 << qint64(1004) << "" << ""
            << "Não há dados para a Impressão do Relatório! (empresa 1, romaneio 1004)";
        QTest::addRow("%s: list without rows", b)
            << d << 1 << qint64(1007) << "" << ""
            << "Não há dados para a Impressão do Relatório! (empresa 1, romaneio 1007)";
        QTest::addRow("%s: no such list", b) << d << 1 << qint64(424242) << "" << ""
                                             << "Não há dados para a Impressão do Relatório! (empresa 1, romaneio 424242)";
        QTest::addRow("%s: list 0", b) << d << 1 << qint64(0) << "" << ""
                                       << "Não há dados para a Impressão do Relatório! (empresa 1, romaneio 0)";
    }
    // The shape is right but February has no 31st, so checking the pattern of digits and slashes
    // would not be enough.
    QTest::addRow("no such date") << Dialect::SQLite << 1 << qint64(1001) << "31/02/2026" << ""
                                  << "R206: \"31/02/2026\" is not a date DD/MM/YYYY";
    QTest::addRow("not a date") << Dialect::SQLite << 1 << qint64(1001) << "amanhã" << ""
                                << "R206: \"amanhã\" is not a date DD/MM/YYYY";
    // One character over the limit. It is put into the certificate, and the message quotes the
    // value, not the name of the field.
    QTest::addRow("26 characters") << Dialect::SQLite << 1 << qint64(1001) << "" << "12345678901234567890123456"
                                   << "R206: \"12345678901234567890123456\" has more than 25 characters";
}

void TestR206Pdf::refused()
{
    VELTO_FETCH_DIALECT(dialect);
    QFETCH(int, empresa);
    QFETCH(qint64, romaneio);
    QFETCH(QString, emitido);
    QFETCH(QString, texto);
    QFETCH(QString, message);
    Fixture f(dialect);
    RelatorioEmbarquePdf r = request(empresa, romaneio, ModeloImpressao::SIF);
    // Set even when the row's date is empty, replacing the date of request(); the certificate
    // below is replaced only when the row has a text for it.
    r.emitidoEm = emitido;
    if (!texto.isEmpty())
        r.certificado = texto;
    // The path is set here, not by Fixture::print(), because the export throws and the test still
    // needs the path afterwards to see that no file was left.
    r.pdfPath = f.dir.filePath(QStringLiteral("refused.pdf"));
    QString error;
    // If nothing is thrown, error stays empty and the comparison below fails against the row's
    // message, so an unexpected success is reported too.
    try {
        velto::reports::imprimirRelatorioEmbarquePdf(r);
    } catch (const std::exception &ex) {
        error = QString::fromUtf8(ex.what());
    }
    QCOMPARE(error, message);
    QVERIFY(!QFile::exists(r.pdfPath));
}

void TestR206Pdf::pdfA()
{
    VELTO_FETCH_DIALECT(dialect);
    Fixture f(dialect);
    // The user name comes from the database's parameters, not from the request, so this has to
    // precede the print; it is looked for in dc:creator below.
    f.database->setParams({QStringLiteral("USER NAME=maria.souza")});
    // The UTC date is read before and after printing, so a run across midnight still passes: with
    // the 16th before and the 17th after, either is accepted. This relies on the file's creation
    // date being written in UTC.
    const QDate before = QDateTime::currentDateTimeUtc().date();
    const QString pdf = f.print(request(1, 1002, ModeloImpressao::Conferencia));
    const QDate after = QDateTime::currentDateTimeUtc().date();
    const QString info = run(QStringLiteral("pdfinfo"), {pdf});
    // The spaces after the label are pdfinfo's own padding and are matched as they are, here and
    // in the two checks that follow.
    QVERIFY2(info.contains(QStringLiteral("Title:           R206 - Relatório de Embarque Rastreabilidade - romaneio 1002")),
             qPrintable(info));
    QVERIFY2(info.contains(QStringLiteral("CreationDate:    ")), qPrintable(info));
    // The program that made it, with the version, in the document information and in the
    // XMP metadata alike (PDF/A wants the two to agree).
    const QString creator = QStringLiteral("VELTO R206 ") + qEnvironmentVariable("VELTO_VERSION");
    // The line break closes the match: without it an expected version 1.2 would also be found in
    // 1.20. The closing quote does the same in the XMP check below.
    QVERIFY2(info.contains(QStringLiteral("Creator:         ") + creator + u'\n'), qPrintable(info));
    const QString meta = run(QStringLiteral("pdfinfo"), {QStringLiteral("-meta"), pdf});
    QVERIFY2(meta.contains(QStringLiteral("pdfaid:part=\"1\" pdfaid:conformance=\"B\"")), qPrintable(meta));
    QVERIFY2(meta.contains(QStringLiteral("xmp:CreatorTool=\"") + creator + u'"'), qPrintable(meta));
    // Matches the bytes of the packet, so it also fixes that there is no white space between these
    // elements. A change in how the packet is laid out breaks this check even if the XML means the
    // same.
    QVERIFY2(meta.contains(QStringLiteral("<dc:creator><rdf:Seq><rdf:li>VELTO - maria.souza</rdf:li></rdf:Seq></dc:creator>")),
             qPrintable(meta));
    // Captures just the day, up to the "T"; the time is not compared. If the attribute is missing
    // the captured text is empty and equals neither date.
    static const QRegularExpression created(QStringLiteral("xmp:CreateDate=\"(\\d{4}-\\d\\d-\\d\\d)T"));
    const QString createdOn = created.match(meta).captured(1);
    QVERIFY2(createdOn == before.toString(Qt::ISODate) || createdOn == after.toString(Qt::ISODate), qPrintable(createdOn));
}

QTEST_MAIN(TestR206Pdf)
#include "tst_r206pdf.moc"
