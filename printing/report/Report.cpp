// The report's public operations, the measuring device every text is laid out on, the
// helpers shared by layout, paint and devices, and the progress window of long runs.
// Layout: ReportLayout.cpp; painting a page: ReportPaint.cpp; PDF and printer: ReportDevices.cpp.
#include "Report.h"
#include "ReportPrivate.h"

#include "frame/Application.h"

#include <QApplication>
#include <QProgressDialog>

#include <climits>
#include <stdexcept>

namespace velto::report {

using namespace internal;

Element::~Element() = default;

namespace {

// Answers metric queries and nothing else: with no paint engine it cannot be drawn on. Its fixed
// resolution makes text measure alike whatever screen or printer is attached.
class MeasureDevice final : public QPaintDevice
{
public:
    QPaintEngine *paintEngine() const override { return nullptr; }

protected:
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return kMeasureDpi;
        case PdmWidth:
        case PdmHeight:
            return 100000;
        case PdmWidthMM:
        case PdmHeightMM:
            return int(100000 * kMmPerInch / kMeasureDpi);
        case PdmDepth:
            return 32;
        case PdmNumColors:
            return INT_MAX;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(devicePixelRatioFScale());
        default:
            return 0;
        }
    }
};

} // namespace

const QPaintDevice &internal::measureDevice()
{
    static MeasureDevice device;
    return device;
}

// The Windows families the layouts name, served by their metric-compatible free fonts.
QString internal::deviceFamily(const QString &family)
{
    static const QHash<QString, QString> map = {
        {QStringLiteral("arial"), QStringLiteral("Liberation Sans")},
        {QStringLiteral("ms sans serif"), QStringLiteral("Liberation Sans")},
        {QStringLiteral("helvetica"), QStringLiteral("Liberation Sans")},
        {QStringLiteral("times new roman"), QStringLiteral("Liberation Serif")},
        {QStringLiteral("courier new"), QStringLiteral("Liberation Mono")},
    };
    // The lookup ignores case, and a family not in the map comes back as given: "ARIAL" gives
    // "Liberation Sans", "Verdana" stays "Verdana".
    return map.value(family.toLower(), family);
}

// A date picture as the host writes it ("DD/MM/YYYY", "dd/mm/yy hh:nn") in Qt's terms. The
// letters are case-insensitive; "m" right after an hour means minutes; quoted text is copied.
QString internal::qtDatePattern(const QString &picture)
{
    // literal collects plain text until the next token, and flushLiteral then writes it in quotes,
    // so Qt does not read its letters as pattern codes. For example dd/mm/yy hh:nn becomes
    // dd'/'MM'/'yy' 'HH':'mm.
    QString out;
    QString literal;
    auto flushLiteral = [&] {
        if (literal.isEmpty())
            return;
        out += QLatin1Char('\'') + QString(literal).replace(QLatin1String("'"), QLatin1String("''")) + QLatin1Char('\'');
        literal.clear();
    };
    bool afterHour = false;
    for (qsizetype i = 0; i < picture.size();) {
        const QChar c = picture.at(i);
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            const qsizetype end = picture.indexOf(c, i + 1);
            literal += picture.mid(i + 1, (end < 0 ? picture.size() : end) - i - 1);
            i = end < 0 ? picture.size() : end + 1;
            continue;
        }
        const QChar lower = c.toLower();
        // One letter repeated, in either case, forms one token. The run length picks the form and
        // is capped at the longest one used, so ddddd gives dddd.
        qsizetype run = 1;
        while (i + run < picture.size() && picture.at(i + run).toLower() == lower)
            ++run;
        QString token;
        switch (lower.unicode()) {
        case 'd':
            token = QString(int(std::min<qsizetype>(run, 4)), QLatin1Char('d'));
            afterHour = false;
            break;
        case 'm':
            // afterHour survives the literal between two tokens, since only the token cases change
            // it. In hh:mm the colon leaves it set and mm means minutes; in hh:nn dd/mm the n has
            // cleared it and mm means the month.
            token = afterHour ? QString(int(std::min<qsizetype>(run, 2)), QLatin1Char('m'))
                              : QString(int(std::min<qsizetype>(run, 4)), QLatin1Char('M'));
            afterHour = false;
            break;
        case 'y':
            token = run <= 2 ? QStringLiteral("yy") : QStringLiteral("yyyy");
            afterHour = false;
            break;
        case 'h':
            token = QString(int(std::min<qsizetype>(run, 2)), QLatin1Char('H'));
            afterHour = true;
            break;
        case 'n':
            token = QString(int(std::min<qsizetype>(run, 2)), QLatin1Char('m'));
            afterHour = false;
            break;
        case 's':
            token = QString(int(std::min<qsizetype>(run, 2)), QLatin1Char('s'));
            afterHour = false;
            break;
        case 'z':
            token = QStringLiteral("zzz");
            afterHour = false;
            break;
        default:
            literal += picture.mid(i, run);
            i += run;
            continue;
        }
        flushLiteral();
        out += token;
        i += run;
    }
    flushLiteral();
    return out;
}

bool internal::hasGui()
{
    // A plain core or gui application, or none at all, gives false, because widgets need a
    // QApplication.
    return qobject_cast<QApplication *>(QCoreApplication::instance()) != nullptr;
}
// --- progress -------------------------------------------------------------------------

Progress::Progress(Report *report) : m_report(report)
{
    m_timer.start();
}

Progress::~Progress() = default;

void Progress::tick(int pages, int total)
{
    // With a delay of 1000, a run of 700 ms never makes a dialog. Until there is one, tick returns
    // early, so it neither handles events nor can be cancelled.
    if (!m_dialog) {
        if (m_timer.elapsed() < m_report->progressDelayMs || !hasGui() || frame::Application::instance().unattended())
            return;
        m_dialog = std::make_unique<QProgressDialog>();
        m_dialog->setWindowTitle(m_report->page.documentName);
        m_dialog->setCancelButtonText(QStringLiteral("Cancelar"));
        m_dialog->setWindowModality(Qt::ApplicationModal);
        // QProgressDialog has its own delay and by default resets and closes itself at the
        // maximum. tick has already waited, and the dialog has to stay up while the counts change.
        m_dialog->setMinimumDuration(0);
        m_dialog->setAutoClose(false);
        m_dialog->setAutoReset(false);
        m_dialog->show();
    }
    // With a total of 0 the range of 0 to 0 turns the bar into a busy indicator, the label shows
    // only the current page, and no value is set.
    m_dialog->setRange(0, total);
    m_dialog->setLabelText(total > 0 ? QStringLiteral("Página %1 de %2").arg(pages).arg(total)
                                     : QStringLiteral("Página %1").arg(pages));
    if (total > 0)
        m_dialog->setValue(std::min(pages, total));
    if (m_report->progressUpdated)
        m_report->progressUpdated(m_dialog.get());
    // Events are handled here so that a click on Cancelar arrives. The check comes last and so
    // also catches a cancel made in progressUpdated; Abort then unwinds the running work.
    QCoreApplication::processEvents();
    if (m_dialog->wasCanceled())
        throw frame::Abort();
}

// --- Report ---------------------------------------------------------------------------

Report::Report(QObject *parent) : QObject(parent), d(std::make_unique<Private>(this)) {}

Report::~Report() = default;

void Report::setDataPipeline(db::Query *query)
{
    d->pipeline = query;
}

db::Query *Report::dataPipeline() const
{
    return d->pipeline;
}

Group &Report::addGroup(const QString &breakField)
{
    // Each group has its own allocation, so the reference returned here and a DBCalc's resetGroup
    // stay valid when later groups make the vector grow.
    d->groups.push_back(std::make_unique<Group>(breakField));
    return *d->groups.back();
}

const std::vector<std::unique_ptr<Group>> &Report::groups() const
{
    return d->groups;
}

void Report::Print()
{
    // Upper and lower case are alike, and a value other than these two, "Screen" included, just
    // lays the report out.
    if (DeviceType.compare(QLatin1String("PDFFile"), Qt::CaseInsensitive) == 0)
        d->writePdf();
    else if (DeviceType.compare(QLatin1String("Printer"), Qt::CaseInsensitive) == 0)
        d->printToPrinter();
    else
        PrintToDevices();
}

void Report::PrintToDevices()
{
    layout();
}

void Report::layout()
{
    // This throw stands outside the try block, so a nested call, from a before-print handler for
    // example, does not clear the pages of the layout in progress.
    if (d->running)
        throw std::logic_error("The report is already being laid out");
    try {
        d->run();
    } catch (...) {
        // After a failure or a cancel no half-finished pages remain. The signal is emitted in this
        // case too, so a listener has to ask isLaidOut or pageCount for the outcome.
        d->pages.clear();
        d->laidOut = false;
        emit laidOut();
        throw;
    }
    emit laidOut();
}

bool Report::isLaidOut() const
{
    return d->laidOut;
}

int Report::pageCount() const
{
    return int(d->pages.size());
}

QSizeF Report::pageSizeMm() const
{
    return {d->pageWidthMm(), d->pageHeightMm()};
}

void Report::paintPage(int index, QPainter &painter, qreal pixelsPerMm) const
{
    d->paint(index, painter, pixelsPerMm);
}

int Report::currentPage() const
{
    return d->pageNo;
}

bool Report::reprinting() const
{
    return d->reprintingHeader;
}

QStringList Report::pageTexts(int index) const
{
    QStringList texts;
    if (index < 0 || index >= int(d->pages.size()))
        return texts;
    const Page &page = d->pages[size_t(index)];
    // A page-count text is filled in from the number of pages at the time of the call, as the
    // total is known only once layout is over.
    for (const Prim &prim : page.prims)
        if (prim.kind == Prim::Text)
            texts << ((prim.flags & Prim::PageCount) ? QString::number(d->pages.size()) : page.textOf(prim).toString());
    return texts;
}

} // namespace velto::report
