// The SOAP writer and reader on a response of N contracts WebService.CTe (127 fields, every one
// set: plain values, an empty object in each object field, one item in each array), the result
// of ICTe.BuscarCTes, side by side in one run with:
//   - the same fields spelled out with QXmlStreamWriter / QXmlStreamReader (HandCTe.cpp, the
//     limit), both ways;
//   - python3-zeep reading our envelope through our WSDL and writing the same objects back.
// Then resident memory over repeated rounds of build, write, read and free.
//   bench_soap [--objects N] [--runs N] [--rounds N] [--round-objects N] [--zeep-objects N] [--save FILE]
// Times are CPU seconds (this thread's, and the Python process's), best of --runs.
// Targets: at most the time of the hand-written loop both ways (1.0x), at least 8x faster than
// zeep both ways, and no growth of resident memory from the 10th to the last of 100 rounds.
#include "bench/Usage.h"
#include "HandCTe.h"
#include "Ratio.h"
#include "Values.h"

#include "services/Contract.h"
#include "services/Soap.h"
#include "services/Wsdl.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <malloc.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

using namespace velto;
using namespace velto::services;
using namespace velto::bench;

namespace {

// The SOAP 1.1 envelope namespace. Only the hand-written writer uses it; readHand compares local
// names and never looks at namespaces.
const QString kSoapNs = QStringLiteral("http://schemas.xmlsoap.org/soap/envelope/");

// Defaults for a run without arguments. parse() lets no count below 1 through, and the loops and
// ratios in main rely on that.
struct Options {
    int objects = 10000;
    int runs = 5;
    int rounds = 100;
    int roundObjects = 1000;
    int zeepObjects = 10000;
    QString save; // writes our document there, for a look at it
};

// Being [[noreturn]] lets valueFor end in a call to it without a return value. std::exit does not
// unwind the stack, so destructors of live locals are not run.
[[noreturn]] void fail(const QString &why)
{
    std::fprintf(stderr, "bench_soap: %s\n", qPrintable(why));
    std::exit(1);
}

// Turns a Result into its value or ends the program with "what: error", so callers need no error
// path of their own. The Result is taken by value and its content moved out, which keeps large
// messages and byte arrays from being copied.
template <typename T>
T check(Result<T> r, const char *what)
{
    if (!r)
        fail(QStringLiteral("%1: %2").arg(QLatin1String(what), r.error()));
    return std::move(r).value();
}

// CPU seconds of this thread: on a shared machine the wall clock mostly measures the others.
double cpuSeconds()
{
    timespec t{};
    // Counts only the calling thread: work handed to another thread or process would be missing
    // from the figure. That is why the zeep process reports its own times.
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// `reset` runs untimed before each run: it frees what the previous run made.
double bestOf(int runs, const std::function<void()> &work, const std::function<void()> &reset = [] {})
{
    // A start value that the first run always beats. With zero runs it would be returned as it is.
    double best = 1e100;
    for (int i = 0; i < runs; ++i) {
        // Outside the timed span, so that freeing the previous result is not charged to the next
        // run. Nothing is reset after the last run: its result stays in the caller's variable, and
        // main goes on to use it.
        reset();
        const double start = cpuSeconds();
        work();
        best = std::min(best, cpuSeconds() - start);
    }
    return best;
}

// Resident memory once the allocator has handed its free pages back, so that what is left is
// what the process holds.
long liveResidentKb()
{
    malloc_trim(0);
    QFile f(QStringLiteral("/proc/self/statm"));
    // Zero means "not measured"; main tests for it before dividing.
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    // The second number of statm is the resident size in pages. With 4096-byte pages the factor is
    // 4, so 25600 pages give 102400 kB.
    const QList<QByteArray> fields = f.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLong() * (sysconf(_SC_PAGESIZE) / 1024) : 0;
}

// --- the contract objects

struct Model {
    OperationInfo op;
    // Plain pointers into the contract descriptions; Model does not own or free them.
    const ContractClass *result = nullptr, *page = nullptr, *cte = nullptr;
    std::vector<QStringList> literals; // per CTe property: enumeration literals
};

// Walks the types from the operation down: its result, the page in Objeto, the item type of the
// array Itens. The other functions take their classes and namespaces from here instead of looking
// them up again.
Model model()
{
    Model m{check(OperationInfo::find(QStringLiteral("ICTe"), QStringLiteral("BuscarCTes")), "BuscarCTes"), nullptr, nullptr,
            nullptr, {}};
    m.result = m.op.result->type.contractClass();
    m.page = m.result->property(m.result->indexOf(u"Objeto")).type.contractClass();
    const PropertyInfo &items = m.page->property(m.page->indexOf(u"Itens"));
    m.cte = items.type.item().contractClass();
    // The hand-written structure has a fixed set of fields, so a contract that gained or lost one
    // would make the comparison uneven. Stopping here is clearer than a mismatch reported after
    // the timings.
    if (!m.cte || m.cte->propertyCount() != 127)
        fail(QStringLiteral("WebService.CTe has not 127 fields"));
    // Properties that are not enumerations get an empty list, so that the index into literals
    // stays equal to the property number k.
    for (int k = 0; k < m.cte->propertyCount(); ++k)
        m.literals.push_back(m.cte->property(k).type.kind == ValueKind::Enumeration ? m.cte->property(k).type.literals()
                                                                                      : QStringList());
    return m;
}

// Picks the Values.h function by the declared kind, so the contract objects get their content from
// (i, k) alone. For i = 2, k = 7 an integer is 2 * 131 + 7 = 269 and a boolean is true, because 9
// is odd.
Value valueFor(const Model &m, const ValueType &type, int i, int k)
{
    switch (type.kind) {
    case ValueKind::Text: return Value::plain(textValue(i, k));
    case ValueKind::Integer: return Value::plain(intValue(i, k));
    case ValueKind::Boolean: return Value::plain(boolValue(i, k));
    // For i = 2, k = 7 the text is "9.21": 2 + 7, then (2 * 7 + 7) % 100 padded to two digits. The
    // dereference relies on decimalText always giving digits, a point and two digits.
    case ValueKind::Decimal: return Value::decimal(*XSDecimal::fromXml(decimalText(i, k)));
    // The generated day is 1 + k % 28, never above 28, so it exists in every month and the
    // dereference has a value.
    case ValueKind::DateTime: return Value::dateTime(*XSDateTime::fromXml(dateTimeText(i, k)));
    case ValueKind::Enumeration: {
        const QStringList &literals = m.literals[std::size_t(k)];
        // The index wraps around the number of literals: with 4 of them, i = 2 and k = 7 give 9 %
        // 4 = 1, the second one.
        return Value::plain(literals[enumValue(i, k, int(literals.size()))]);
    }
    case ValueKind::Object: return Value::object(Contract::create(*type.contractClass()));
    case ValueKind::Array: {
        std::vector<Value> items;
        // The single item is made by the same function with the same i and k, so an array of
        // integers holds the number a plain integer field at k would hold.
        items.push_back(valueFor(m, type.item(), i, k));
        return Value::array(std::move(items));
    }
    // Stops on a kind without a rule here, instead of leaving the field unset and the document
    // smaller than announced.
    default: fail(QStringLiteral("field %1 of a type the bench does not fill").arg(k));
    }
}

ContractPtr makeCTe(const Model &m, int i)
{
    ContractPtr c = Contract::create(*m.cte);
    // k is both the property number and the second argument of the value functions, so the order
    // of the contract's properties decides each value.
    for (int k = 0; k < c->propertyCount(); ++k)
        check(c->set(k, valueFor(m, c->property(k).type, i, k)), "set");
    return c;
}

// Built from the inside out, because each level is moved into the one above it: the items into the
// page, the page into the result, the result into the message. After its move a variable must not
// be used again.
Message makeMessage(const Model &m, int objects)
{
    std::vector<Value> items;
    items.reserve(std::size_t(objects));
    for (int i = 0; i < objects; ++i)
        items.push_back(Value::object(makeCTe(m, i)));
    ContractPtr page = Contract::create(*m.page);
    check(page->set(u"Itens", Value::array(std::move(items))), "Itens");
    check(page->set(u"NumeroTotalDeRegistro", QVariant(objects)), "NumeroTotalDeRegistro");
    ContractPtr result = Contract::create(*m.result);
    check(result->set(u"Objeto", Value::object(std::move(page))), "Objeto");
    check(result->set(u"Status", QVariant(true)), "Status");
    Message message = emptyMessage(m.op);
    message.result = Value::object(std::move(result));
    return message;
}

// --- the hand-written side: the same envelope

struct HandResponse {
    std::vector<HandCTe> items;
    int total = 0;
    bool status = false;
};

// Must produce the same elements and text as writeResponse does for makeMessage, since main
// compares the two documents. Namespaces come from the model, not from literals, so both sides
// take them from one source.
QByteArray writeHand(const Model &m, const HandResponse &h)
{
    const QString tns = m.op.ns;
    const QString sgt = m.result->ns();
    const QString cteNs = m.cte->ns();
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.writeStartDocument();
    // Declared before any element is open, these namespaces are attached to the next start
    // element, the Envelope. Without them the writer would invent prefixes and declare them again
    // further down, making the document larger and the writing slower.
    w.writeNamespace(kSoapNs, QStringLiteral("soap"));
    w.writeNamespace(tns, QStringLiteral("tns"));
    w.writeNamespace(sgt, QStringLiteral("sgt"));
    w.writeNamespace(cteNs, QStringLiteral("cte"));
    int n = 0;
    // Prefixes i1, i2 and so on, in the order of the list.
    for (const QString &ns : handCTeItemNamespaces())
        w.writeNamespace(ns, QStringLiteral("i%1").arg(++n));
    w.writeStartElement(kSoapNs, QStringLiteral("Envelope"));
    w.writeStartElement(kSoapNs, QStringLiteral("Body"));
    w.writeStartElement(tns, QStringLiteral("BuscarCTesResponse"));
    w.writeStartElement(tns, QStringLiteral("BuscarCTesResult"));
    w.writeStartElement(sgt, QStringLiteral("Objeto"));
    w.writeStartElement(sgt, QStringLiteral("Itens"));
    for (const HandCTe &c : h.items) {
        w.writeStartElement(cteNs, QStringLiteral("CTe"));
        bench::writeHandCTe(w, c);
        w.writeEndElement();
    }
    // Closes Itens; the total that follows belongs to Objeto.
    w.writeEndElement();
    w.writeTextElement(sgt, QStringLiteral("NumeroTotalDeRegistro"), QString::number(h.total));
    // Closes Objeto, so that Status becomes its sibling inside the result element.
    w.writeEndElement();
    w.writeTextElement(sgt, QStringLiteral("Status"), h.status ? QStringLiteral("true") : QStringLiteral("false"));
    // Also closes the four elements still open: the result, the response, Body and Envelope.
    w.writeEndDocument();
    return out;
}

// One loop per nesting level. readNextStartElement returns false at the end tag of the enclosing
// element, so each loop stops exactly when its parent is finished, provided every branch consumes
// its child whole.
bool readHand(const QByteArray &xml, HandResponse &h)
{
    // From a device, in pieces, as a response arrives.
    QBuffer device;
    device.setData(xml);
    device.open(QIODevice::ReadOnly);
    QXmlStreamReader r(&device);
    h.items.clear();
    // Envelope, Body, the response and the result element.
    for (int depth = 0; depth < 4; ++depth)
        if (!r.readNextStartElement())
            return false;
    while (r.readNextStartElement()) {
        if (r.name() == QLatin1String("Objeto")) {
            while (r.readNextStartElement()) {
                if (r.name() == QLatin1String("Itens")) {
                    while (r.readNextStartElement()) {
                        // Added first and filled in place, which saves a copy of a large
                        // structure. When readHandCTe fails, the half-read item stays in the list,
                        // so h is of no use after a false return.
                        h.items.emplace_back();
                        if (!bench::readHandCTe(r, h.items.back()))
                            return false;
                    }
                } else if (r.name() == QLatin1String("NumeroTotalDeRegistro")) {
                    h.total = r.readElementText().toInt();
                } else {
                    // Unknown children have to be skipped to their end tag; otherwise the loop
                    // would step into them and lose its level.
                    r.skipCurrentElement();
                }
            }
        } else if (r.name() == QLatin1String("Status")) {
            h.status = r.readElementText() == QLatin1String("true");
        } else {
            r.skipCurrentElement();
        }
    }
    // The loops also end on malformed or cut-off input, and only the error state tells that from a
    // proper end.
    return !r.hasError();
}

// Element and character counts, to show that both sides wrote the same document.
QString shape(const QByteArray &xml)
{
    // Reading again, instead of comparing bytes, leaves out namespace prefixes and declarations,
    // which may differ between two equivalent documents.
    QXmlStreamReader r(xml);
    long elements = 0, text = 0;
    while (!r.atEnd()) {
        r.readNext();
        // Whitespace-only text is not counted, so indentation would not alter the result.
        if (r.isStartElement())
            ++elements;
        else if (r.isCharacters() && !r.isWhitespace())
            text += r.text().size();
    }
    return QStringLiteral("%1 elements, %2 characters of text").arg(elements).arg(text);
}

// --- zeep

struct ZeepTimes {
    // Negative means no measurement; main tests read before it prints a figure.
    double read = -1, write = -1;
    QString why;
};

// Runs zeep in a process of its own on two files, the WSDL and the envelope, and takes the times
// that the script prints. Failures are returned, not fatal, because Python or zeep may not be
// installed.
ZeepTimes runZeep(const Model &m, const QByteArray &envelope)
{
    ZeepTimes z;
    // Removes itself and both files when the function returns, so the process must have finished
    // by then.
    QTemporaryDir dir;
    QFile wsdl(dir.filePath(QStringLiteral("WSCTe.wsdl")));
    QFile env(dir.filePath(QStringLiteral("response.xml")));
    if (!wsdl.open(QIODevice::WriteOnly) || !env.open(QIODevice::WriteOnly)) {
        z.why = QStringLiteral("cannot write the inputs");
        return z;
    }
    const Registries &r = registries();
    wsdl.write(wsdlDocument(r, r.unitIndex(QStringLiteral("WSCTe"))));
    env.write(envelope);
    // Closing flushes what QFile still buffers; the script could otherwise read truncated files.
    wsdl.close();
    env.close();
    const QString interpreter = QFileInfo::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                                                    : QStringLiteral("python3");
    QProcess python;
    python.start(interpreter, {QStringLiteral(VELTO_BENCH_SOAP_DIR "/zeep_cte.py"), wsdl.fileName(), env.fileName(),
                               m.op.interfaceName, m.op.name});
    // -1 waits without a time limit, as zeep can take long on many objects. The call also returns
    // false when the interpreter could not be started.
    if (!python.waitForFinished(-1) || python.exitCode() != 0) {
        z.why = QString::fromUtf8(python.readAllStandardError()).trimmed().split(QLatin1Char('\n')).value(-1);
        return z;
    }
    const QList<QByteArray> times = python.readAllStandardOutput().trimmed().split(' ');
    // Expects two numbers, read time first. Any other output leaves both times at -1, and main
    // reports zeep as not run.
    if (times.size() == 2) {
        z.read = times[0].toDouble();
        z.write = times[1].toDouble();
    }
    return z;
}

Options parse(const QStringList &args)
{
    Options o;
    // Arguments are taken in pairs of name and value, starting after the program name.
    for (qsizetype i = 1; i + 1 < args.size(); i += 2) {
        // Handled before the conversion below, which would reject a file name as a number.
        if (args[i] == QLatin1String("--save")) {
            o.save = args[i + 1];
            continue;
        }
        // toInt gives 0 for text that is not a number, so one test refuses words, zero and
        // negative counts alike.
        const int v = args[i + 1].toInt();
        if (v <= 0)
            fail(QStringLiteral("bad value for ") + args[i]);
        if (args[i] == QLatin1String("--objects"))
            o.objects = v;
        else if (args[i] == QLatin1String("--runs"))
            o.runs = v;
        else if (args[i] == QLatin1String("--rounds"))
            o.rounds = v;
        else if (args[i] == QLatin1String("--round-objects"))
            o.roundObjects = v;
        else if (args[i] == QLatin1String("--zeep-objects"))
            o.zeepObjects = v;
        else
            fail(QStringLiteral("unknown option ") + args[i]);
    }
    return o;
}

} // namespace

int main(int argc, char **argv)
{
    if (velto::bench::helpAsked(argc, argv, "Usage: bench_soap [--objects N] [--runs N] [--rounds N] [--round-objects N] [--zeep-objects N] [--save FILE]\nTimes the SOAP writer and reader against hand-written XML code and python3-zeep.\n"))
        return 0;
    QCoreApplication app(argc, argv);
    const Options o = parse(app.arguments());
    // Comes before model(), which looks up the operation and its contract classes.
    registerUnits();
    const Model m = model();
    std::printf("bench_soap: %d x WebService.CTe (127 fields) in the result of ICTe.BuscarCTes, best of %d\n", o.objects, o.runs);

    // Resident memory, first, while the process is small: build, write, read and free the
    // same response round after round.
    long atTenth = 0, atEnd = 0;
    for (int round = 1; round <= o.rounds; ++round) {
        {
            // The inner block ends before memory is measured, so the message, its XML and the copy
            // read back are already freed. What remains from round to round is what was kept.
            Message roundMessage = makeMessage(m, o.roundObjects);
            const QByteArray xml = check(writeResponse(m.op, roundMessage), "writeResponse");
            const Message roundBack = check(readResponse(m.op, xml), "readResponse");
        }
        // With fewer than 10 rounds the last one is taken: --rounds 4 samples after round 4.
        if (round == std::min(10, o.rounds))
            atTenth = liveResidentKb();
    }
    atEnd = liveResidentKb();
    std::printf("  memory: resident %ld kB after round %d, %ld kB after round %d of %d objects each\n", atTenth,
                std::min(10, o.rounds), atEnd, o.rounds, o.roundObjects);
    const QByteArray memoryFigure =
        QStringLiteral("soap: resident memory, round %1 / round %2 of %3 CTe").arg(o.rounds).arg(std::min(10, o.rounds)).arg(o.roundObjects).toUtf8();
    // The limit leaves 2 % for noise: from 50000 kB, up to 51000 kB still counts as no growth.
    bench::ratioRow(memoryFigure.constData(), "no growth", atTenth > 0 ? double(atEnd) / double(atTenth) : 0, "<=", 1.02);

    // Ours.
    Message message = makeMessage(m, o.objects);
    QByteArray ours;
    // The lambda assigns to ours, which after the last run holds the document used by the read
    // timing, the checks, the bare pass and zeep.
    const double ourWrite =
        bestOf(o.runs, [&] { ours = check(writeResponse(m.op, message), "writeResponse"); }, [&] { ours = QByteArray(); });
    Message readBack;
    const double ourRead =
        bestOf(o.runs, [&] { readBack = check(readResponse(m.op, ours), "readResponse"); }, [&] { readBack = Message(); });
    // Compares bytes, which works because the same writer made both documents. A field lost or
    // changed in reading would show here, so a fast but incomplete reader cannot pass.
    if (check(writeResponse(m.op, readBack), "writeResponse of what was read") != ours)
        fail(QStringLiteral("the response read back does not write the same document"));

    // Written before the comparison with the hand-written document, so the file is there to look
    // at even when that comparison ends the program.
    if (!o.save.isEmpty()) {
        QFile out(o.save);
        if (!out.open(QIODevice::WriteOnly) || out.write(ours) != ours.size())
            fail(QStringLiteral("cannot write ") + o.save);
    }

    // The hand-written loop.
    HandResponse hand;
    hand.items.reserve(std::size_t(o.objects));
    for (int i = 0; i < o.objects; ++i)
        hand.items.push_back(bench::makeHandCTe(i));
    // The same total and status that makeMessage sets.
    hand.total = o.objects;
    hand.status = true;
    QByteArray handXml;
    const double handWrite = bestOf(o.runs, [&] { handXml = writeHand(m, hand); }, [&] { handXml = QByteArray(); });
    HandResponse handBack;
    const double handRead = bestOf(
        o.runs,
        [&] {
            if (!readHand(handXml, handBack))
                fail(QStringLiteral("the hand-written reader failed"));
        },
        [&] { handBack = HandResponse(); });
    // Guards the limit itself: a hand-written reader that dropped fields would look faster than it
    // is.
    if (writeHand(m, handBack) != handXml)
        fail(QStringLiteral("the hand-written side does not read back what it wrote"));
    const QString ourShape = shape(ours), handShape = shape(handXml);
    // The two sides are compared by shape, not by bytes, since their prefixes may differ. Equal
    // counts show equal amounts of work, not equal values in each field.
    if (ourShape != handShape)
        fail(QStringLiteral("the documents differ: ours %1, hand-written %2").arg(ourShape, handShape));

    // The floor of any reader here: one QXmlStreamReader pass that does nothing with what it reads.
    const double scan = bestOf(o.runs, [&] {
        // Read through a device like readHand, so the pass includes the same cost of fetching the
        // data in pieces.
        QBuffer device;
        device.setData(ours);
        device.open(QIODevice::ReadOnly);
        QXmlStreamReader r(&device);
        while (!r.atEnd())
            r.readNext();
    });
    std::printf("  document: %s, %.1f MB ours, %.1f MB hand-written\n", qPrintable(ourShape), ours.size() / 1048576.0,
                handXml.size() / 1048576.0);
    // Our time divided by the other: 0.90x means ours took 10 % less.
    std::printf("  write  ours %8.3f s   hand-written %8.3f s   %.2fx (target <= 1.0x)\n", ourWrite, handWrite, ourWrite / handWrite);
    std::printf("  read   ours %8.3f s   hand-written %8.3f s   %.2fx (target <= 1.0x)\n", ourRead, handRead, ourRead / handRead);
    std::printf("  a bare QXmlStreamReader pass over our document: %.3f s\n", scan);
    const QByteArray writeFigure = QStringLiteral("soap: write %1 CTe").arg(o.objects).toUtf8();
    const QByteArray readFigure = QStringLiteral("soap: read %1 CTe").arg(o.objects).toUtf8();
    bench::ratioRow(writeFigure.constData(), "hand-written QXmlStreamWriter", ourWrite / handWrite, "<=", 1.0);
    bench::ratioRow(readFigure.constData(), "hand-written QXmlStreamReader", ourRead / handRead, "<=", 1.0);

    // zeep, on the same objects (fewer of them when asked, compared per object).
    {
        QByteArray zeepInput = ours;
        double scale = 1;
        // Zeep's times are scaled up to the full count: with 10000 objects and 2000 for zeep the
        // scale is 5, so a read of 0.8 s counts as 4.0 s. This assumes time grows in proportion to
        // the objects. Otherwise zeep gets the full document and the scale stays 1.
        if (o.zeepObjects < o.objects) {
            zeepInput = check(writeResponse(m.op, makeMessage(m, o.zeepObjects)), "writeResponse");
            scale = double(o.objects) / o.zeepObjects;
        }
        const ZeepTimes z = runZeep(m, zeepInput);
        if (z.read >= 0) {
            const double zr = z.read * scale, zw = z.write * scale;
            std::printf("  zeep   read %8.3f s   write %8.3f s (%d objects%s)   %.1fx / %.1fx slower than ours (target >= 8x);"
                        " zeep's read is %.1fx the bare pass\n",
                        z.read, z.write, o.zeepObjects, scale > 1 ? ", scaled" : "", zr / ourRead, zw / ourWrite, zr / scan);
            // Here the ratio is turned round, zeep's time over ours, so larger is better and the
            // target is a lower bound.
            bench::ratioRow(readFigure.constData(), "python3-zeep", zr / ourRead, ">=", 8);
            bench::ratioRow(writeFigure.constData(), "python3-zeep", zw / ourWrite, ">=", 8);
        } else {
            // A missing zeep is no error: both rows are still reported, marked as not run, and the
            // program ends normally.
            std::printf("  zeep: not run (%s)\n", qPrintable(z.why));
            bench::notRunRow(readFigure.constData(), "python3-zeep", ">=", 8);
            bench::notRunRow(writeFigure.constData(), "python3-zeep", ">=", 8);
        }
    }

    return 0;
}
