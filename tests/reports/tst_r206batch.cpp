// The batch export's header texts and metadata: each of the three texts refuses line breaks
// and other control characters (nothing written), the 25-character limit counts characters
// as a person does (accents, characters outside the Basic Multilingual Plane, emoji), and the
// PDF/A file's XMP packet stays well-formed XML whatever the user name holds.

#include "hostdb/KitFixture.h"
#include "reports/RelatorioEmbarquePdf.h"
#include "support/PdfWords.h"

#include "db/Database.h"

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

using velto::db::Dialect;
using velto::reports::ModeloImpressao;
using velto::reports::RelatorioEmbarquePdf;

namespace {

// Runs a tool and returns its standard output followed by its standard error. Without exitCode, a
// failed run comes back as a "<pdfinfo failed: ...>" text, which the caller's checks then trip
// over. With exitCode, a nonzero exit is the caller's to judge and the output is returned as it
// is.
QString run(const QString &program, const QStringList &args, int *exitCode = nullptr)
{
    QProcess process;
    process.start(program, args);
    const bool finished = process.waitForFinished(30000);
    // -1 stands for a tool that did not start, ran past 30 seconds or crashed, so it cannot be
    // taken for an exit code of 0.
    if (exitCode)
        *exitCode = finished && process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    if (!finished || (!exitCode && process.exitCode() != 0))
        return QStringLiteral("<%1 failed: %2>").arg(program, QString::fromUtf8(process.readAllStandardError()));
    return QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError());
}

// Builds the text from code points, since a QChar holds just one UTF-16 unit: U+1D416 repeated 25
// times gives a QString whose size() is 50.
QString repeated(char32_t c, int count)
{
    QString text;
    for (int i = 0; i < count; ++i)
        text += QString::fromUcs4(&c, 1);
    return text;
}

// The database works on the kit's handle. The destructor body runs before the members are
// destroyed, so the handle is released while the kit still exists; keep kit declared before
// database.
struct Fixture {
    std::unique_ptr<velto::test::Kit> kit = velto::test::Kit::create(Dialect::SQLite);
    velto::db::Database database{QStringLiteral("Data_Base")};
    QTemporaryDir dir;

    Fixture() { database.adoptHandle(kit->handle()); }
    ~Fixture() { database.releaseHandle(); }

    // A request that prints as it stands: a test changes just the field it is about, so a refusal
    // can be put down to that field. The PDF goes into the fixture's temporary directory and
    // disappears with it.
    RelatorioEmbarquePdf request() const
    {
        RelatorioEmbarquePdf r;
        r.codigoEmpresa = 1;
        r.sequencialRomaneio = velto::hostdb::seed::kRomaneioDemo;
        r.rastreabilidade = QStringLiteral("RR-2026/0042");
        r.emitidoEm = QStringLiteral("16/12/2026");
        r.certificado = QStringLiteral("CC-77/2026");
        r.modelo = ModeloImpressao::SIF;
        r.pdfPath = dir.filePath(QStringLiteral("r206.pdf"));
        return r;
    }
    // The reason of a refusal; empty when the file was written.
    QString print(const RelatorioEmbarquePdf &r)
    {
        // The exception's text is read as UTF-8 because the messages quote accented labels and
        // values. A null QString compares equal to an empty one, so success matches an empty
        // expected message.
        try {
            velto::reports::imprimirRelatorioEmbarquePdf(r);
        } catch (const std::exception &e) {
            return QString::fromUtf8(e.what());
        }
        return {};
    }
};

} // namespace

// Qt Test calls each test slot once for every row of its _data slot. Each call builds its own
// Fixture, so a PDF left by one row cannot satisfy or upset the file checks of the next.
class TestR206Batch : public QObject
{
    Q_OBJECT
private slots:
    void controlCharactersRefused_data();
    void controlCharactersRefused();
    void longestTexts_data();
    void longestTexts();
    void metadataOfAnyUserName_data();
    void metadataOfAnyUserName();
};

void TestR206Batch::controlCharactersRefused_data()
{
    QTest::addColumn<int>("text");   // 0 rastreabilidade, 1 emitido, 2 certificado
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("message");
    const char *const labels[] = {"Rastreabilidade nº", "Emitido em", "Certificado nº"};
    const struct {
        const char *name;
        char16_t code;
        const char *hex;
    } controls[] = {{"CR", 0x0D, "000D"}, {"LF", 0x0A, "000A"}, {"TAB", 0x09, "0009"},
                    {"ESC", 0x1B, "001B"}, {"BEL", 0x07, "0007"}, {"NUL", 0x00, "0000"}};
    // Three texts by six characters make 18 rows. In the date the character comes last, after a
    // valid "16/12/2026", and in the other two it stands in the middle; the message expected is
    // the control character's, not the one for a bad date.
    for (int text = 0; text < 3; ++text) {
        for (const auto &control : controls) {
            // Made from a QChar, not from a C string, so that U+0000 stays in the text as a
            // character and does not end it.
            const QString c(QChar(control.code));
            const QString value = text == 1 ? QStringLiteral("16/12/2026") + c : QStringLiteral("AB") + c + QStringLiteral("CD");
            QTest::addRow("%s in %s", control.name, labels[text])
                << text << value
                << QStringLiteral("R206: \"%1\" holds a control character (U+%2): line breaks, tabs and other control "
                                  "characters are not allowed")
                       .arg(QString::fromUtf8(labels[text]), QLatin1String(control.hex));
        }
    }
    QTest::addRow("line separator in Certificado nº")
        << 2 << QStringLiteral("AB\u2028CD")
        << "R206: \"Certificado nº\" holds a control character (U+2028): line breaks, tabs and other control characters are not allowed";
    // U+0085 lies above the ASCII range: a test for codes below U+0020 would miss it.
    QTest::addRow("C1 control in Rastreabilidade nº")
        << 0 << QStringLiteral("AB\u0085CD")
        << "R206: \"Rastreabilidade nº\" holds a control character (U+0085): line breaks, tabs and other control characters are not allowed";
}

void TestR206Batch::controlCharactersRefused()
{
    QFETCH(int, text);
    QFETCH(QString, value);
    QFETCH(QString, message);
    Fixture f;
    RelatorioEmbarquePdf r = f.request();
    (text == 0 ? r.rastreabilidade : text == 1 ? r.emitidoEm : r.certificado) = value;
    QCOMPARE(f.print(r), message);
    QVERIFY(!QFile::exists(r.pdfPath));
}

void TestR206Batch::longestTexts_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("check");    // text: pdftotext reads them back; ink: they are drawn
    QTest::addColumn<QString>("message");  // empty: printed
    const QString accented = QStringLiteral("ÁÉÍÓÚÂÊÔÃÕÇÀÜáéíóúâêôãõçàüñ");
    // left() returns a shorter text without complaint, so the 25 and 26 character rows would lose
    // their meaning if the literal were cut. Each letter here is one UTF-16 unit, so size() is
    // also the number of characters.
    QCOMPARE(accented.size(), 27);
    QTest::addRow("25 accented characters") << accented.left(25) << "text" << "";
    // Mathematical bold W: 25 characters, 50 UTF-16 units.
    QTest::addRow("25 characters outside the BMP") << repeated(U'\U0001D416', 25) << "ink" << "";
    // No font here draws them: accepted all the same.
    QTest::addRow("25 emoji") << repeated(U'\U0001F404', 25) << "none" << "";
    QTest::addRow("26 accented characters") << accented.left(26) << "none"
                                            << QStringLiteral("R206: \"%1\" has more than 25 characters").arg(accented.left(26));
    // 52 UTF-16 units. Together with the 25-character row, which has 50 and is accepted, it shows
    // that the limit is not applied to units.
    QTest::addRow("26 characters outside the BMP")
        << repeated(U'\U0001D416', 26) << "none"
        << QStringLiteral("R206: \"%1\" has more than 25 characters").arg(repeated(U'\U0001D416', 26));
}

void TestR206Batch::longestTexts()
{
    QFETCH(QString, value);
    QFETCH(QString, check);
    QFETCH(QString, message);
    Fixture f;
    RelatorioEmbarquePdf r = f.request();
    r.rastreabilidade = value;
    r.certificado = value;
    QCOMPARE(f.print(r), message);
    // Checked both ways: an accepted text must leave a file, a refused one must leave none.
    QCOMPARE(QFile::exists(r.pdfPath), message.isEmpty());
    if (check == QLatin1String("none"))
        return;
    QString error;
    const auto pages = velto::test::pdfWords(r.pdfPath, &error);
    QVERIFY2(!pages.isEmpty(), qPrintable(error));
    QStringList words;
    for (const auto &w : pages[0].words)
        words << w.text;
    const QString text = words.join(QLatin1Char(' '));
    if (check == QLatin1String("text")) {
        // The value follows "nº" and precedes the comma without spaces, so the first and last
        // words of the value carry them. Joining the words with single spaces gives back the line
        // as typed.
        QVERIFY2(text.contains(QStringLiteral("RASTREABILIDADE nº") + value + QLatin1Char(',')), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("Certificação: ") + value), qPrintable(text));
        return;
    }
    // The writer gives these glyphs no text to read back: they are looked for as ink, between
    // "nº" and the comma that closes the number.
    const auto at = [&pages](const QString &word) {
        return std::find_if(pages[0].words.begin(), pages[0].words.end(),
                            [&word](const velto::test::PdfWord &w) { return w.text == word; });
    };
    const auto numero = at(QStringLiteral("nº"));
    const auto comma = at(QStringLiteral(","));
    QVERIFY2(numero != pages[0].words.end() && comma != pages[0].words.end(), qPrintable(text));
    // Both words must be on one line, with over 100 points between them: room of more than 4
    // points for each of the 25 characters.
    QVERIFY(std::abs(numero->yMin - comma->yMin) < 0.1 && comma->xMin - numero->xMax > 100);
    const QString prefix = f.dir.filePath(QStringLiteral("page"));
    // At 72 dots per inch a pixel is one point, so the word boxes serve directly as pixel
    // coordinates. The result of run is not looked at: a failed conversion shows as a null image
    // below.
    run(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("72"), QStringLiteral("-gray"), QStringLiteral("-f"),
                                     QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"), QStringLiteral("-singlefile"),
                                     r.pdfPath, prefix});
    const QImage page(prefix + QStringLiteral(".pgm"));
    QVERIFY(!page.isNull());
    // Counts dark pixels strictly between the two words, leaving a margin so that their own edges
    // are not counted: with "nº" ending at 210.4 and the comma starting at 480.7, x runs from 212
    // to 478. More than 200 means over 8 pixels a character on average.
    int ink = 0;
    for (int y = int(numero->yMin) + 1; y < int(numero->yMax); ++y)
        for (int x = int(numero->xMax) + 2; x < int(comma->xMin) - 1; ++x)
            ink += qGray(page.pixel(x, y)) < 128 ? 1 : 0;
    QVERIFY2(ink > 200, qPrintable(QString::number(ink)));
}

void TestR206Batch::metadataOfAnyUserName_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("creator");   // dc:creator as an XML reader reads it
    QTest::addRow("plain") << "maria.souza" << "VELTO - maria.souza";
    QTest::addRow("control character") << QStringLiteral("maria\u0001souza") << "VELTO - mariasouza";
    // Just the escape and the bell are dropped. "[31m" is made of ordinary characters and stays in
    // the name.
    QTest::addRow("escape and bell") << QStringLiteral("jo\u001B[31mão\u0007") << "VELTO - jo[31mão";
    // U+FFFF is not a control character, but XML 1.0 does not allow it either.
    QTest::addRow("not a character") << QStringLiteral("ana\uFFFF") << "VELTO - ana";
    // Markup has to be escaped in the packet, not removed: the expected value is what a reader
    // gets after undoing the escapes.
    QTest::addRow("markup") << "<b>O'Brien & \"Cia\"</b>" << "VELTO - <b>O'Brien & \"Cia\"</b>";
    // A surrogate pair is one legal XML character; a filter working on single UTF-16 units would
    // lose it.
    QTest::addRow("outside the BMP") << QStringLiteral("jos\u00E9 \U0001D416") << QStringLiteral("VELTO - jos\u00E9 \U0001D416");
}

void TestR206Batch::metadataOfAnyUserName()
{
    QFETCH(QString, user);
    QFETCH(QString, creator);
    Fixture f;
    // The request carries no user name. It reaches the export through the database's parameters,
    // so it has to be set before printing.
    f.database.setParams({QStringLiteral("USER NAME=") + user});
    RelatorioEmbarquePdf r = f.request();
    r.modelo = ModeloImpressao::Conferencia;
    QCOMPARE(f.print(r), QString());

    // The packet as the file holds it, read as XML by an XML reader and by xmllint.
    const QByteArray packet = run(QStringLiteral("pdfinfo"), {QStringLiteral("-meta"), r.pdfPath}).toUtf8();
    QVERIFY2(packet.contains("<x:xmpmeta"), packet.constData());
    QXmlStreamReader xml(packet);
    QString read;
    QStringList path;
    // path holds the names of the open elements. The name sits deeper than dc:creator, so text
    // counts whenever that element is anywhere in the path, and it is added up in case it comes in
    // several pieces. White space inside dc:creator would count too and fail the comparison.
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::StartElement)
            path << xml.qualifiedName().toString();
        else if (token == QXmlStreamReader::EndElement)
            path.removeLast();
        else if (token == QXmlStreamReader::Characters && path.contains(QLatin1String("dc:creator")))
            read += xml.text();
    }
    // atEnd() is also true after a parse error, so the end of the loop alone does not show that
    // the packet was well formed.
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString() + QLatin1Char('\n') + QString::fromUtf8(packet)));
    QCOMPARE(read, creator);
    QFile file(f.dir.filePath(QStringLiteral("xmp.xml")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(packet);
    // Closed before xmllint starts, so that the buffered bytes are in the file it reads.
    file.close();
    int exitCode = -1;
    const QString lint = run(QStringLiteral("xmllint"), {QStringLiteral("--noout"), file.fileName()}, &exitCode);
    QVERIFY2(exitCode == 0, qPrintable(lint));
    // Whatever was done to the user name, the packet must still declare PDF/A-1b.
    QVERIFY2(packet.contains("pdfaid:part=\"1\" pdfaid:conformance=\"B\""), packet.constData());
}

// The class is declared in this source file, so the moc output is included after it; without it
// the class's meta-object would be missing at link time.
QTEST_MAIN(TestR206Batch)
#include "tst_r206batch.moc"
