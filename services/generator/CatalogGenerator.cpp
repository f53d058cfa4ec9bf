// Build-time tool: reads the binding catalogs (services/catalog/*.txt, see the README there),
// checks them and writes the constant tables of CatalogData.h as one C++ source.
//
//   velto-catalog-gen OUTPUT.cpp CATALOG...   (catalogs in registration order)
//
// A catalog that fails a check stops the build: the message names the file, the line and the
// entry, and no output is written.

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QList>
#include <QRegularExpression>
#include <QSaveFile>
#include <QString>
#include <QStringList>
#include <QTextStream>

#include <cstdio>
#include <optional>
#include <stdexcept>

namespace {

struct CatalogError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct Ref {
    QString text; // as written
    int line = 0;
    // resolved
    QString plain; // enum name of catalog::Plain, "None" for a unit type
    bool element = false;
    int type = -1;
};

struct Namespace {
    QString alias, kind, value, suffix;
};

struct Property {
    QString name;
    Ref type;
    int flags = 0;
    bool noItem = false;
    int line = 0;
};

struct Type {
    QString kind; // Class, Array, Enumeration, String
    QString name, xmlName, alias, elementName, baseName;
    int ns = -1, base = -1, line = 0;
    bool chosen = false;
    QList<Property> properties;
    QStringList literals;
    std::optional<Ref> item;
    QString itemName;
};

struct Record {
    QString kind = QStringLiteral("None");
    int ns = 0;
    QString itemName;
    int flags = 0;
};

struct Param {
    QString name, mode;
    Ref type;
    bool nillable = false;
    std::optional<Record> record; // explicit
    int line = 0;
};

struct Operation {
    QString name;
    std::optional<Ref> result;
    QString returnName;
    int methodFlags = 5;
    std::optional<Record> resultRecord;
    QList<Param> params;
    int line = 0;
};

struct Interface {
    QString name, guid, nsAlias, encoding, action;
    bool actionFromNamespace = false, document = false;
    int ns = -1, line = 0;
    QList<Operation> operations;
};

struct Unit {
    QString name, file;
    bool records = false, wideText = false;
    QString elements = QStringLiteral("none"); // all, some, none
    QList<Namespace> namespaces;
    QList<Interface> interfaces;
    QList<Type> types;
};

const QHash<QString, QString> &plainTypes()
{
    static const QHash<QString, QString> map{
        {QStringLiteral("string"), QStringLiteral("String")},   {QStringLiteral("int"), QStringLiteral("Int")},
        {QStringLiteral("long"), QStringLiteral("Long")},       {QStringLiteral("short"), QStringLiteral("Short")},
        {QStringLiteral("unsignedByte"), QStringLiteral("Byte")}, {QStringLiteral("double"), QStringLiteral("Double")},
        {QStringLiteral("boolean"), QStringLiteral("Boolean")}, {QStringLiteral("decimal"), QStringLiteral("Decimal")},
        {QStringLiteral("dateTime"), QStringLiteral("DateTime")}, {QStringLiteral("anyType"), QStringLiteral("Variant")},
        {QStringLiteral("schema"), QStringLiteral("Schema")},
    };
    return map;
}

class Parser
{
public:
    explicit Parser(const QString &file) : m_file(file) {}

    Unit parse()
    {
        QFile f(m_file);
        if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
            throw CatalogError(QStringLiteral("%1: cannot be read").arg(m_file).toStdString());
        m_unit.file = QFileInfo(m_file).fileName();
        QTextStream in(&f);
        int lineNo = 0;
        while (!in.atEnd()) {
            const QString raw = in.readLine();
            ++lineNo;
            m_line = lineNo;
            const QString trimmed = raw.trimmed();
            if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char('#')))
                continue;
            const bool child = raw.front().isSpace();
            const QStringList words = trimmed.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            if (child)
                childLine(words);
            else
                headLine(words);
        }
        if (m_unit.name.isEmpty())
            fail(QStringLiteral("the catalog names no unit"));
        resolve();
        return m_unit;
    }

private:
    [[noreturn]] void fail(const QString &message, int line = -1) const
    {
        throw CatalogError(
            QStringLiteral("%1:%2: %3").arg(m_file).arg(line < 0 ? m_line : line).arg(message).toStdString());
    }

    static std::optional<QString> option(const QStringList &words, const QString &key)
    {
        const QString prefix = key + QLatin1Char('=');
        for (const QString &w : words)
            if (w.startsWith(prefix))
                return w.mid(prefix.size());
        return std::nullopt;
    }

    int namespaceIndex(const QString &alias) const
    {
        for (qsizetype i = 0; i < m_unit.namespaces.size(); ++i)
            if (m_unit.namespaces[i].alias == alias)
                return int(i);
        fail(QStringLiteral("namespace '%1' is not declared in the unit").arg(alias));
    }

    int parseFlags(const QString &text, const QString &entry) const
    {
        if (text == QLatin1String("-"))
            return 0;
        int flags = 0;
        for (QChar c : text) {
            switch (c.toLatin1()) {
            case 'O': flags |= 1; break;
            case 'U': flags |= 2; break;
            case 'N': flags |= 4; break;
            case 'Q': flags |= 8; break;
            case 'R': flags |= 128; break;
            default: fail(QStringLiteral("%1: unknown flag '%2' (O, U, N, Q, R or -)").arg(entry, c));
            }
        }
        return flags;
    }

    Record parseRecord(const QString &text, const QString &entry) const
    {
        Record r;
        if (text == QLatin1String("none"))
            return r;
        const qsizetype colon = text.lastIndexOf(QLatin1Char(':'));
        if (colon < 0)
            fail(QStringLiteral("%1: a record is written ATTRIBUTE:FLAGS or none").arg(entry));
        bool ok = false;
        r.flags = text.mid(colon + 1).toInt(&ok);
        if (!ok)
            fail(QStringLiteral("%1: the record's flags are not a number").arg(entry));
        const QString attr = text.left(colon);
        static const QRegularExpression item(QStringLiteral("^\\[ArrayItemName=\"(\\w+)\"\\]$"));
        if (attr.isEmpty()) {
            r.kind = QStringLiteral("Empty");
        } else if (const auto m = item.match(attr); m.hasMatch()) {
            r.kind = QStringLiteral("Item");
            r.itemName = m.captured(1);
        } else {
            fail(QStringLiteral("%1: unknown record attribute '%2'").arg(entry, attr));
        }
        return r;
    }

    void headLine(const QStringList &w)
    {
        const QString &key = w[0];
        auto need = [&](qsizetype n) {
            if (w.size() < n)
                fail(QStringLiteral("'%1' needs more words").arg(key));
        };
        m_lastOp = nullptr;
        m_lastClass = -1;
        if (key == QLatin1String("unit")) {
            need(2);
            m_unit.name = w[1];
        } else if (key == QLatin1String("records")) {
            need(2);
            m_unit.records = w[1] == QLatin1String("yes");
        } else if (key == QLatin1String("text")) {
            need(2);
            m_unit.wideText = w[1] == QLatin1String("WideString");
        } else if (key == QLatin1String("elements")) {
            need(2);
            if (w[1] != QLatin1String("all") && w[1] != QLatin1String("some") && w[1] != QLatin1String("none"))
                fail(QStringLiteral("elements is all, some or none"));
            m_unit.elements = w[1];
        } else if (key == QLatin1String("namespace")) {
            need(3);
            Namespace ns{w[1], w[2], {}, {}};
            for (const Namespace &other : std::as_const(m_unit.namespaces))
                if (other.alias == ns.alias)
                    fail(QStringLiteral("namespace '%1' is declared twice").arg(ns.alias));
            if (ns.kind == QLatin1String("contract") || ns.kind == QLatin1String("uri")) {
                need(4);
                ns.value = w[3];
            } else if (ns.kind == QLatin1String("vendor")) {
                need(4);
                ns.value = w[3];
                ns.suffix = w.value(4);
            } else if (ns.kind != QLatin1String("service") && ns.kind != QLatin1String("arrays")
                       && ns.kind != QLatin1String("stream")) {
                fail(QStringLiteral("namespace '%1': unknown kind '%2'").arg(ns.alias, ns.kind));
            }
            m_unit.namespaces.append(ns);
        } else if (key == QLatin1String("interface")) {
            need(2);
            Interface itf;
            itf.name = w[1];
            itf.line = m_line;
            const QString entry = QStringLiteral("interface ") + itf.name;
            itf.guid = option(w, QStringLiteral("guid")).value_or(QString());
            static const QRegularExpression guid(
                QStringLiteral("^\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\}$"));
            if (!guid.match(itf.guid).hasMatch())
                fail(entry + QStringLiteral(": guid is missing or malformed"));
            itf.nsAlias = option(w, QStringLiteral("namespace")).value_or(QString());
            itf.ns = namespaceIndex(itf.nsAlias);
            itf.encoding = option(w, QStringLiteral("encoding")).value_or(QStringLiteral("-"));
            if (itf.encoding == QLatin1String("-"))
                itf.encoding.clear();
            QString action = option(w, QStringLiteral("action")).value_or(QStringLiteral("-"));
            if (action == QLatin1String("-"))
                action.clear();
            if (action.startsWith(QLatin1String("ns+"))) {
                itf.actionFromNamespace = true;
                action = action.mid(3);
            }
            itf.action = action;
            const QString opt = option(w, QStringLiteral("option")).value_or(QString());
            if (!opt.isEmpty() && opt != QLatin1String("ioDocument"))
                fail(entry + QStringLiteral(": unknown invoke option '%1'").arg(opt));
            itf.document = !opt.isEmpty();
            m_unit.interfaces.append(itf);
        } else if (key == QLatin1String("op")) {
            need(2);
            if (m_unit.interfaces.isEmpty())
                fail(QStringLiteral("op %1 comes before any interface").arg(w[1]));
            Operation op;
            op.name = w[1];
            op.line = m_line;
            const QString entry = QStringLiteral("op ") + op.name;
            if (w.size() >= 4 && w[2] == QLatin1String("->"))
                op.result = Ref{w[3], m_line};
            op.returnName = option(w, QStringLiteral("return")).value_or(op.name + QStringLiteral("Result"));
            if (const auto f = option(w, QStringLiteral("method-flags")))
                op.methodFlags = f->toInt();
            if (const auto r = option(w, QStringLiteral("result-record")))
                op.resultRecord = parseRecord(*r, entry);
            m_unit.interfaces.last().operations.append(op);
            m_lastOp = &m_unit.interfaces.last().operations.last();
        } else if (key == QLatin1String("enum") || key == QLatin1String("array") || key == QLatin1String("string")
                   || key == QLatin1String("class")) {
            need(3);
            Type t;
            t.kind = key == QLatin1String("enum")    ? QStringLiteral("Enumeration")
                     : key == QLatin1String("array") ? QStringLiteral("Array")
                     : key == QLatin1String("class") ? QStringLiteral("Class")
                                                     : QStringLiteral("String");
            t.name = w[1];
            t.alias = w[2];
            t.line = m_line;
            const QString entry = key + QLatin1Char(' ') + t.name;
            t.ns = namespaceIndex(t.alias);
            t.xmlName = option(w, QStringLiteral("xml")).value_or(t.name);
            t.chosen = w.contains(QStringLiteral("chosen"));
            if (key == QLatin1String("enum")) {
                const qsizetype colon = w.indexOf(QStringLiteral(":"));
                if (colon >= 0)
                    t.literals = w.mid(colon + 1);
                if (t.literals.isEmpty() && !t.chosen)
                    fail(entry + QStringLiteral(": an enumeration without literals must be marked chosen"));
            } else if (key == QLatin1String("array")) {
                const qsizetype of = w.indexOf(QStringLiteral("of"));
                if (of < 0 || of + 1 >= w.size())
                    fail(entry + QStringLiteral(": an array needs its item type (of TYPE)"));
                t.item = Ref{w[of + 1], m_line};
                t.itemName = option(w, QStringLiteral("item")).value_or(QString());
            } else if (key == QLatin1String("class")) {
                t.elementName = option(w, QStringLiteral("element")).value_or(QString());
                t.baseName = option(w, QStringLiteral("base")).value_or(QString());
                m_lastClass = int(m_unit.types.size());
            }
            m_unit.types.append(t);
        } else {
            fail(QStringLiteral("unknown entry '%1'").arg(key));
        }
    }

    void childLine(const QStringList &w)
    {
        if (m_lastOp) {
            if (w.size() < 3)
                fail(QStringLiteral("op %1: a parameter is MODE NAME TYPE").arg(m_lastOp->name));
            Param p;
            p.mode = w[0];
            p.name = w[1];
            p.line = m_line;
            const QString entry = QStringLiteral("op %1, parameter %2").arg(m_lastOp->name, p.name);
            if (p.mode != QLatin1String("in") && p.mode != QLatin1String("var") && p.mode != QLatin1String("out"))
                fail(entry + QStringLiteral(": mode is in, var or out"));
            p.type = Ref{w[2], m_line};
            p.nillable = w.contains(QStringLiteral("nillable"));
            if (const auto r = option(w, QStringLiteral("record")))
                p.record = parseRecord(*r, entry);
            m_lastOp->params.append(p);
        } else if (m_lastClass >= 0) {
            Type &t = m_unit.types[m_lastClass];
            if (w.size() < 3)
                fail(QStringLiteral("class %1: a property is NAME TYPE FLAGS").arg(t.name));
            Property p;
            p.name = w[0];
            p.line = m_line;
            const QString entry = QStringLiteral("class %1, property %2").arg(t.name, p.name);
            for (const Property &other : std::as_const(t.properties))
                if (other.name == p.name)
                    fail(entry + QStringLiteral(": declared twice"));
            p.type = Ref{w[1], m_line};
            p.flags = parseFlags(w[2], entry);
            p.noItem = w.contains(QStringLiteral("noitem"));
            t.properties.append(p);
        } else {
            fail(QStringLiteral("an indented line belongs to an op or a class"));
        }
    }

    void resolveRef(Ref &r, const QString &entry) const
    {
        if (const auto it = plainTypes().find(r.text); it != plainTypes().end()) {
            r.plain = *it;
            return;
        }
        r.plain = QStringLiteral("None");
        if (r.text.startsWith(QLatin1Char('='))) {
            const QString name = r.text.mid(1);
            for (qsizetype i = 0; i < m_unit.types.size(); ++i) {
                if (m_unit.types[i].name == name) {
                    r.type = int(i);
                    return;
                }
                if (m_unit.types[i].elementName == name) {
                    r.type = int(i);
                    r.element = true;
                    return;
                }
            }
            fail(QStringLiteral("%1: type class '%2' is not declared in the unit").arg(entry, name), r.line);
        }
        QString xml = r.text;
        QString alias;
        if (const qsizetype at = xml.indexOf(QLatin1Char('@')); at >= 0) {
            alias = xml.mid(at + 1);
            xml = xml.left(at);
        }
        QList<int> found;
        for (qsizetype i = 0; i < m_unit.types.size(); ++i) {
            const Type &t = m_unit.types[i];
            if (t.xmlName == xml && (alias.isEmpty() || t.alias == alias))
                found.append(int(i));
        }
        if (found.isEmpty())
            fail(QStringLiteral("%1: type '%2' is not declared in the unit").arg(entry, r.text), r.line);
        if (found.size() > 1)
            fail(QStringLiteral("%1: type '%2' is ambiguous in the unit; name its namespace (NAME@ns) or its class "
                                "(=Class)")
                     .arg(entry, r.text),
                 r.line);
        r.type = found.first();
    }

    void resolve()
    {
        // Names first: every class, element class, array, enumeration and string type once.
        QHash<QString, int> names;
        for (Type &t : m_unit.types) {
            const QString entry = QStringLiteral("%1 %2").arg(t.kind.toLower(), t.name);
            for (const QString &n : {t.name, t.elementName}) {
                if (n.isEmpty())
                    continue;
                if (names.contains(n))
                    fail(QStringLiteral("%1: class name '%2' is used twice in the unit (line %3)")
                             .arg(entry, n)
                             .arg(names.value(n)),
                         t.line);
                names.insert(n, t.line);
            }
            if (t.kind == QLatin1String("Class")) {
                if (m_unit.elements == QLatin1String("all") && t.elementName.isEmpty())
                    fail(entry + QStringLiteral(": the unit pairs every type class with an element class; "
                                                "element= is missing"),
                         t.line);
                if (m_unit.elements == QLatin1String("none") && !t.elementName.isEmpty())
                    fail(entry + QStringLiteral(": the unit has no element classes"), t.line);
            }
        }
        for (Type &t : m_unit.types) {
            const QString entry = QStringLiteral("%1 %2").arg(t.kind.toLower(), t.name);
            if (!t.baseName.isEmpty()) {
                for (qsizetype i = 0; i < m_unit.types.size(); ++i)
                    if (m_unit.types[i].name == t.baseName && m_unit.types[i].kind == QLatin1String("Class"))
                        t.base = int(i);
                if (t.base < 0)
                    fail(entry + QStringLiteral(": base class '%1' is not declared in the unit").arg(t.baseName),
                         t.line);
            }
            if (t.item) {
                resolveRef(*t.item, entry);
                if (t.item->element)
                    fail(entry + QStringLiteral(": the item type is an element class"), t.line);
                if (t.itemName.isEmpty())
                    t.itemName = t.item->plain == QLatin1String("None") ? m_unit.types[t.item->type].xmlName
                                                                        : t.item->text;
            }
            for (Property &p : t.properties)
                resolveRef(p.type, QStringLiteral("class %1, property %2").arg(t.name, p.name));
        }
        for (Interface &itf : m_unit.interfaces)
            for (Operation &op : itf.operations) {
                if (op.result)
                    resolveRef(*op.result, QStringLiteral("op ") + op.name);
                for (Param &p : op.params)
                    resolveRef(p.type, QStringLiteral("op %1, parameter %2").arg(op.name, p.name));
            }
    }

    QString m_file;
    Unit m_unit;
    int m_line = 0;
    Operation *m_lastOp = nullptr;
    int m_lastClass = -1;
};

// --- output

QString cstr(const QString &s)
{
    QString out = QStringLiteral("\"");
    for (QChar c : s) {
        if (c == QLatin1Char('"') || c == QLatin1Char('\\'))
            out += QLatin1Char('\\');
        out += c;
    }
    return out + QLatin1Char('"');
}

QString optStr(const QString &s) { return s.isEmpty() ? QStringLiteral("nullptr") : cstr(s); }

QString refCode(const Ref &r)
{
    return QStringLiteral("{Plain::%1, %2, %3}")
        .arg(r.plain, r.element ? QStringLiteral("true") : QStringLiteral("false"))
        .arg(r.type);
}

QString recordCode(const Record &r)
{
    return QStringLiteral("{RecordKind::%1, %2, %3, %4}").arg(r.kind).arg(r.ns).arg(optStr(r.itemName)).arg(r.flags);
}

// The records that the convention gives a parameter, unless the catalog writes its own.
Record paramRecord(const Unit &u, const Param &p)
{
    if (p.record)
        return *p.record;
    Record r;
    if (!u.records)
        return r;
    const Ref &t = p.type;
    if (t.plain == QLatin1String("String")) {
        r.kind = QStringLiteral("Empty");
        r.flags = 4;
    } else if (t.plain == QLatin1String("Decimal") || t.plain == QLatin1String("Boolean")
               || t.plain == QLatin1String("DateTime")) {
        if (p.nillable) {
            r.kind = QStringLiteral("Empty");
            r.flags = 4;
        }
    } else if (t.plain == QLatin1String("None")) {
        const Type &type = u.types[t.type];
        r.ns = type.ns;
        if (type.kind == QLatin1String("Array") && u.namespaces[type.ns].kind != QLatin1String("stream")) {
            r.kind = QStringLiteral("NamespaceItem");
            r.itemName = type.itemName;
            r.flags = 4;
        } else {
            r.kind = QStringLiteral("Namespace");
            r.flags = (type.kind == QLatin1String("Enumeration") || type.kind == QLatin1String("Array")) ? 0 : 4;
        }
    }
    return r;
}

Record resultRecord(const Unit &u, const Operation &op)
{
    if (op.resultRecord)
        return *op.resultRecord;
    Record r;
    if (!u.records || !op.result || op.result->plain != QLatin1String("None"))
        return r;
    r.kind = QStringLiteral("Namespace");
    r.ns = u.types[op.result->type].ns;
    r.flags = 4;
    return r;
}

void writeUnit(QTextStream &out, const Unit &u, int index)
{
    const QString p = QStringLiteral("u%1_").arg(index);
    out << "\n// " << u.name << " (" << u.file << ")\n";
    out << "const Namespace " << p << "ns[] = {\n";
    for (const Namespace &n : u.namespaces) {
        const QString kind = n.kind == QLatin1String("contract") ? QStringLiteral("Contract")
                             : n.kind == QLatin1String("service") ? QStringLiteral("Service")
                             : n.kind == QLatin1String("arrays")  ? QStringLiteral("Arrays")
                             : n.kind == QLatin1String("stream")  ? QStringLiteral("Stream")
                             : n.kind == QLatin1String("vendor")  ? QStringLiteral("Vendor")
                                                                   : QStringLiteral("Uri");
        out << "    {NamespaceKind::" << kind << ", " << cstr(n.value) << ", " << cstr(n.suffix) << "},\n";
    }
    out << "};\n";

    QStringList literals;
    QStringList props;
    QStringList types;
    for (const Type &t : u.types) {
        int first = 0, count = 0;
        if (t.kind == QLatin1String("Class")) {
            first = int(props.size());
            count = int(t.properties.size());
            for (const Property &pr : t.properties) {
                QString item;
                if (pr.type.plain == QLatin1String("None") && u.types[pr.type.type].kind == QLatin1String("Array")
                    && !pr.noItem)
                    item = u.types[pr.type.type].itemName;
                props << QStringLiteral("    {%1, %2, %3, %4},\n")
                             .arg(cstr(pr.name), refCode(pr.type))
                             .arg(pr.flags)
                             .arg(optStr(item));
            }
        } else if (t.kind == QLatin1String("Enumeration")) {
            first = int(literals.size());
            count = int(t.literals.size());
            literals << t.literals;
        }
        const Ref item = t.item.value_or(Ref{QString(), 0, QStringLiteral("None"), false, -1});
        types << QStringLiteral("    {TypeKind::%1, %2, %3, %4, %5, %6, %7, %8, %9, %10, %11},\n")
                     .arg(t.kind, cstr(t.name), cstr(t.xmlName))
                     .arg(t.ns)
                     .arg(optStr(t.elementName))
                     .arg(t.base)
                     .arg(first)
                     .arg(count)
                     .arg(refCode(item), optStr(t.itemName), t.chosen ? QStringLiteral("true") : QStringLiteral("false"));
    }
    out << "const Property " << p << "props[] = {\n" << props.join(QString()) << "    {nullptr, {Plain::None, false, -1}, 0, nullptr}\n};\n";
    out << "const Type " << p << "types[] = {\n" << types.join(QString())
        << "    {TypeKind::Class, nullptr, nullptr, 0, nullptr, -1, 0, 0, {Plain::None, false, -1}, nullptr, false}\n};\n";
    out << "const char *const " << p << "literals[] = {";
    for (const QString &l : std::as_const(literals))
        out << cstr(l) << ", ";
    out << "nullptr};\n";

    QStringList params, ops, itfs;
    for (const Interface &itf : u.interfaces) {
        const int firstOp = int(ops.size());
        for (const Operation &op : itf.operations) {
            const int firstParam = int(params.size());
            for (const Param &pa : op.params) {
                const QString mode = pa.mode == QLatin1String("in")    ? QStringLiteral("In")
                                     : pa.mode == QLatin1String("var") ? QStringLiteral("Var")
                                                                        : QStringLiteral("Out");
                params << QStringLiteral("    {%1, %2, ParamMode::%3, %4},\n")
                              .arg(cstr(pa.name), refCode(pa.type), mode, recordCode(paramRecord(u, pa)));
            }
            const Ref result = op.result.value_or(Ref{QString(), 0, QStringLiteral("None"), false, -1});
            ops << QStringLiteral("    {%1, %2, %3, %4, %5, %6, %7, %8},\n")
                       .arg(cstr(op.name), op.result ? QStringLiteral("true") : QStringLiteral("false"), refCode(result))
                       .arg(firstParam)
                       .arg(op.params.size())
                       .arg(cstr(op.returnName))
                       .arg(u.records ? op.methodFlags : 0)
                       .arg(recordCode(resultRecord(u, op)));
        }
        itfs << QStringLiteral("    {%1, %2, %3, %4, %5, %6, %7, %8, %9},\n")
                    .arg(cstr(itf.name), cstr(itf.guid))
                    .arg(itf.ns)
                    .arg(cstr(itf.encoding), itf.actionFromNamespace ? QStringLiteral("true") : QStringLiteral("false"),
                         cstr(itf.action), itf.document ? QStringLiteral("true") : QStringLiteral("false"))
                    .arg(firstOp)
                    .arg(itf.operations.size());
    }
    out << "const Param " << p << "params[] = {\n" << params.join(QString())
        << "    {nullptr, {Plain::None, false, -1}, ParamMode::In, {RecordKind::None, 0, nullptr, 0}}\n};\n";
    out << "const Operation " << p << "ops[] = {\n" << ops.join(QString())
        << "    {nullptr, false, {Plain::None, false, -1}, 0, 0, nullptr, 0, {RecordKind::None, 0, nullptr, 0}}\n};\n";
    out << "const Interface " << p << "itfs[] = {\n" << itfs.join(QString()) << "};\n";
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.contains(QLatin1String("--help")) || args.contains(QLatin1String("-h"))) {
        std::printf("Usage: velto-catalog-gen OUTPUT.cpp CATALOG...\n"
                    "Compiles the service binding catalogs into the constant tables of OUTPUT.cpp.\n");
        return 0;
    }
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: velto-catalog-gen OUTPUT.cpp CATALOG...\n");
        return 2;
    }
    QList<Unit> units;
    try {
        for (qsizetype i = 2; i < args.size(); ++i) {
            units.append(Parser(args[i]).parse());
            for (qsizetype j = 0; j + 1 < units.size(); ++j)
                if (units[j].name == units.last().name)
                    throw CatalogError(QStringLiteral("%1: unit %2 is also in %3")
                                           .arg(args[i], units.last().name, units[j].file)
                                           .toStdString());
        }
    } catch (const CatalogError &e) {
        std::fprintf(stderr, "catalog error: %s\n", e.what());
        return 1;
    }

    QSaveFile file(args[1]);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(args[1]));
        return 1;
    }
    QTextStream out(&file);
    out << "// Generated by velto-catalog-gen from services/catalog; do not edit.\n"
           "#include \"services/CatalogData.h\"\n\n"
           "namespace velto::services::catalog {\nnamespace {\n";
    for (qsizetype i = 0; i < units.size(); ++i)
        writeUnit(out, units[i], int(i));
    out << "} // namespace\n\nconst Unit units[] = {\n";
    for (qsizetype i = 0; i < units.size(); ++i) {
        const Unit &u = units[i];
        const QString p = QStringLiteral("u%1_").arg(i);
        int opCount = 0;
        for (const Interface &itf : u.interfaces)
            opCount += int(itf.operations.size());
        out << "    {" << cstr(u.name) << ", " << cstr(u.file) << ", " << (u.records ? "true" : "false") << ", "
            << (u.wideText ? "true" : "false") << ", " << p << "ns, " << u.namespaces.size() << ", " << p << "itfs, "
            << u.interfaces.size() << ", " << p << "ops, " << p << "params, " << p << "types, " << u.types.size()
            << ", " << p << "props, " << p << "literals},\n";
    }
    out << "};\nconst int unitCount = " << units.size() << ";\n\n} // namespace velto::services::catalog\n";
    out.flush();
    if (!file.commit()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(args[1]));
        return 1;
    }
    return 0;
}
