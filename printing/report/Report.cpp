#include "Report.h"
#include "ReportPrivate.h"

#include "db/Field.h"
#include "db/FormatFloat.h"
#include "db/Query.h"
#include "db/Types.h"
#include "frame/Application.h"

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressDialog>
#include <QFileInfo>
#include <QSaveFile>
#include <QTextLayout>

#include <memory>

#include <algorithm>
#include <climits>
#include <stdexcept>

namespace velto::report {

using namespace internal;

Element::~Element() = default;

namespace {

constexpr qreal kMmPerInch = 25.4;
constexpr qreal kEps = 1e-6;

// The resolution every text is measured in, whatever the device: screen, printer and PDF
// then break lines and pages identically.
constexpr int kMeasureDpi = 1200;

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

const QPaintDevice &measureDevice()
{
    static MeasureDevice device;
    return device;
}

constexpr qreal pxToMm(qreal px) { return px * kMmPerInch / kMeasureDpi; }
constexpr qreal mmToPx(qreal mm) { return mm * kMeasureDpi / kMmPerInch; }
constexpr qreal ptToMm(qreal pt) { return pt * kMmPerInch / 72.0; }

// The Windows families the layouts name, served by their metric-compatible free fonts.
QString deviceFamily(const QString &family)
{
    static const QHash<QString, QString> map = {
        {QStringLiteral("arial"), QStringLiteral("Liberation Sans")},
        {QStringLiteral("ms sans serif"), QStringLiteral("Liberation Sans")},
        {QStringLiteral("helvetica"), QStringLiteral("Liberation Sans")},
        {QStringLiteral("times new roman"), QStringLiteral("Liberation Serif")},
        {QStringLiteral("courier new"), QStringLiteral("Liberation Mono")},
    };
    return map.value(family.toLower(), family);
}

// A date picture as the host writes it ("DD/MM/YYYY", "dd/mm/yy hh:nn") in Qt's terms. The
// letters are case-insensitive; "m" right after an hour means minutes; quoted text is copied.
QString qtDatePattern(const QString &picture)
{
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

bool hasGui()
{
    return qobject_cast<QApplication *>(QCoreApplication::instance()) != nullptr;
}

} // namespace

// --- progress -------------------------------------------------------------------------

Progress::Progress(Report *report) : m_report(report)
{
    m_timer.start();
}

Progress::~Progress() = default;

void Progress::tick(int pages, int total)
{
    if (!m_dialog) {
        if (m_timer.elapsed() < m_report->progressDelayMs || !hasGui())
            return;
        m_dialog = std::make_unique<QProgressDialog>();
        m_dialog->setWindowTitle(m_report->page.documentName);
        m_dialog->setCancelButtonText(QStringLiteral("Cancelar"));
        m_dialog->setWindowModality(Qt::ApplicationModal);
        m_dialog->setMinimumDuration(0);
        m_dialog->setAutoClose(false);
        m_dialog->setAutoReset(false);
        m_dialog->show();
    }
    m_dialog->setRange(0, total);
    m_dialog->setLabelText(total > 0 ? QStringLiteral("Página %1 de %2").arg(pages).arg(total)
                                     : QStringLiteral("Página %1").arg(pages));
    if (total > 0)
        m_dialog->setValue(std::min(pages, total));
    if (m_report->progressUpdated)
        m_report->progressUpdated(m_dialog.get());
    QCoreApplication::processEvents();
    if (m_dialog->wasCanceled())
        throw frame::Abort();
}

qreal Style::advance(const QString &text) const
{
    if (text.size() > 40)
        return metrics->horizontalAdvance(text);
    if (const auto it = widths.constFind(text); it != widths.constEnd())
        return *it;
    const qreal width = metrics->horizontalAdvance(text);
    if (widths.size() < 50000)
        widths.insert(text, width);
    return width;
}

// --- styles ---------------------------------------------------------------------------

int Report::Private::textStyle(const Font &font)
{
    const QString key = QStringLiteral("T%1|%2|%3%4|%5")
                            .arg(font.family)
                            .arg(font.pointSize)
                            .arg(font.bold)
                            .arg(font.italic)
                            .arg(font.color.rgba());
    if (const auto it = styleIndex.constFind(key); it != styleIndex.constEnd())
        return *it;
    Style style;
    QFont f(deviceFamily(font.family));
    f.setPointSizeF(font.pointSize);
    f.setBold(font.bold);
    f.setItalic(font.italic);
    f.setKerning(false);
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setStyleStrategy(QFont::PreferOutline);
    style.font = QFont(f, &measureDevice());
    style.pointSize = font.pointSize;
    style.color = font.color;
    style.metrics = std::make_shared<QFontMetricsF>(style.font, &measureDevice());
    style.ascentMm = pxToMm(style.metrics->ascent());
    style.lineMm = pxToMm(style.metrics->ascent() + style.metrics->descent());
    styles.push_back(std::move(style));
    const int index = int(styles.size()) - 1;
    styleIndex.insert(key, index);
    return index;
}

int Report::Private::drawStyle(const QColor &outline, const QColor &fill, qreal penPt)
{
    const QString key = QStringLiteral("D%1|%2|%3")
                            .arg(outline.isValid() ? outline.rgba() : 0u)
                            .arg(fill.isValid() ? fill.rgba() : 0u)
                            .arg(penPt);
    if (const auto it = styleIndex.constFind(key); it != styleIndex.constEnd())
        return *it;
    Style style;
    style.color = outline;
    style.fill = fill;
    style.penMm = ptToMm(penPt);
    styles.push_back(std::move(style));
    const int index = int(styles.size()) - 1;
    styleIndex.insert(key, index);
    return index;
}

int Report::Private::cachedTextStyle(const Element *element, const Font &font)
{
    auto &cached = elementStyles[element];
    if (cached.index >= 0 && cached.font.family == font.family && cached.font.pointSize == font.pointSize
        && cached.font.bold == font.bold && cached.font.italic == font.italic && cached.font.color == font.color)
        return cached.index;
    cached.font = font;
    cached.index = textStyle(font);
    return cached.index;
}

// --- text -----------------------------------------------------------------------------

void Report::Private::breakLines(const Style &style, const QString &text, qreal widthMm, bool wrap,
                                 std::vector<TextLine> &out) const
{
    QString normalized = text;
    normalized.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    normalized.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const qreal widthPx = mmToPx(widthMm);
    qsizetype start = 0;
    while (start <= normalized.size()) {
        qsizetype end = normalized.indexOf(QLatin1Char('\n'), start);
        if (end < 0)
            end = normalized.size();
        const QString paragraph = normalized.mid(start, end - start);
        start = end + 1;
        if (paragraph.isEmpty()) {
            // An empty line keeps its height.
            out.push_back({QString(), 0});
            if (end == normalized.size())
                break;
            continue;
        }
        const qreal natural = style.advance(paragraph);
        if (!wrap || natural <= widthPx + kEps) {
            out.push_back({paragraph, pxToMm(natural)});
        } else {
            QTextLayout layout(paragraph, style.font, &measureDevice());
            QTextOption option;
            option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
            layout.setTextOption(option);
            layout.setCacheEnabled(false);
            layout.beginLayout();
            for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
                line.setLineWidth(widthPx);
                QString part = paragraph.mid(line.textStart(), line.textLength());
                // Trailing blanks stay at the break; they must not shift centred text.
                qsizetype keep = part.size();
                while (keep > 0 && part.at(keep - 1).isSpace())
                    --keep;
                part.truncate(keep);
                out.push_back({part, pxToMm(line.naturalTextWidth())});
            }
            layout.endLayout();
        }
        if (end == normalized.size())
            break;
    }
    if (out.empty())
        out.push_back({QString(), 0});
}

// --- values ---------------------------------------------------------------------------

db::Field *Report::Private::field(const void *owner, const QString &name)
{
    if (!pipeline || !pipeline->active())
        return nullptr;
    auto &cached = fields[owner];
    if (!cached || cached->fieldName().compare(name, Qt::CaseInsensitive) != 0) {
        cached = pipeline->findField(name);
        if (!cached)
            throw std::runtime_error(
                QStringLiteral("Field '%1' not found in the report's data").arg(name).toStdString());
    }
    return cached;
}

QString Report::Private::fieldText(const DBText &text)
{
    db::Field *f = field(&text, text.field);
    if (!f || f->isNull())
        return {};
    if (text.displayFormat.isEmpty())
        return f->displayText();
    switch (f->dataType()) {
    case db::FieldType::Date:
        // A date needs no time zone: formatting the QDate avoids the local-time lookups.
        return QLocale::c().toString(f->value().toDate(), datePattern(text.displayFormat));
    case db::FieldType::DateTime:
        return QLocale::c().toString(f->asDateTime(), datePattern(text.displayFormat));
    case db::FieldType::Float:
    case db::FieldType::Integer:
    case db::FieldType::LargeInt:
        return db::formatFloat(text.displayFormat, f->asFloat());
    default:
        return f->asString();
    }
}

const QString &Report::Private::datePattern(const QString &picture)
{
    auto it = datePatterns.constFind(picture);
    if (it == datePatterns.constEnd())
        it = datePatterns.insert(picture, qtDatePattern(picture));
    return *it;
}

QString Report::Private::calcText(const DBCalc &calc) const
{
    const double value = sums.value(&calc, 0.0);
    return calc.displayFormat.isEmpty() ? db::formatNumber(value) : db::formatFloat(calc.displayFormat, value);
}

QString Report::Private::systemText(const SystemVariable &variable) const
{
    switch (variable.kind) {
    case SystemVariable::Kind::PageNumber:
        return variable.displayFormat.isEmpty() ? QString::number(pageNo)
                                                : db::formatFloat(variable.displayFormat, pageNo);
    case SystemVariable::Kind::PrintDate:
        return variable.displayFormat.isEmpty()
                   ? db::formatDate(printDateTime.date())
                   : QLocale::c().toString(printDateTime.date(), qtDatePattern(variable.displayFormat));
    case SystemVariable::Kind::PrintDateTime:
        return variable.displayFormat.isEmpty()
                   ? db::formatDateTime(printDateTime)
                   : QLocale::c().toString(printDateTime, qtDatePattern(variable.displayFormat));
    case SystemVariable::Kind::PageCount:
        return {};   // known only at the end: resolved when painting
    }
    return {};
}

// --- bands ----------------------------------------------------------------------------

void Report::Private::measureLabel(const Label &label, const QString &text, bool isMemo, bool stretch,
                                   const Band &band, BandOut &out, quint8 extraFlags)
{
    const int styleIdx = cachedTextStyle(&label, label.font);
    const Style &style = styles[size_t(styleIdx)];
    lines.clear();
    const bool wrap = isMemo || label.wordWrap;
    breakLines(style, text, label.rect.width(), wrap && !label.autoSize, lines);
    qreal width = label.rect.width();
    if (label.autoSize) {
        width = 0;
        for (const TextLine &line : lines)
            width = std::max(width, line.widthMm);
    }
    // Lines that fit the element; a stretching memo keeps all of them when its band grows.
    size_t count = lines.size();
    const bool grows = isMemo && stretch && band.dynamicHeight;
    if (!grows && !label.autoSize) {
        const qreal room = isMemo && stretch ? std::max(label.rect.height(), band.height - label.rect.top())
                                             : label.rect.height();
        const size_t fit = size_t(std::max<qreal>(1, std::floor((room + 1e-3) / style.lineMm)));
        count = std::min(count, fit);
    }
    const quint8 flags = quint8((grows ? Prim::Flow : 0) | extraFlags);
    for (size_t i = 0; i < count; ++i) {
        const TextLine &line = lines[i];
        if (line.text.isEmpty() && !(extraFlags & Prim::PageCount))
            continue;
        qreal x = label.rect.left();
        if (!label.autoSize) {
            if (label.align == Align::Center)
                x += (width - line.widthMm) / 2;
            else if (label.align == Align::Right)
                x += width - line.widthMm;
        }
        Prim prim;
        prim.kind = Prim::Text;
        prim.flags = flags;
        prim.style = quint16(styleIdx);
        prim.x = float(x);
        prim.y = float(label.rect.top() + qreal(i) * style.lineMm);
        prim.w = float(line.widthMm);
        if (extraFlags & Prim::PageCount) {
            // Aligned when painted, in the element's own width.
            prim.x = float(label.rect.left());
            prim.w = float(width);
            if (label.align == Align::Center)
                prim.flags |= Prim::AlignCenter;
            else if (label.align == Align::Right)
                prim.flags |= Prim::AlignRight;
        }
        prim.h = float(style.lineMm);
        out.setText(prim, line.text);
        out.prims.push_back(prim);
    }
    if (grows)
        out.height = std::max(out.height, label.rect.top() + qreal(count) * style.lineMm);
}

void Report::Private::measureBand(Band &band, BandOut &out, bool footerRow)
{
    out.clear();
    out.height = band.height;
    for (const auto &owned : band.elements()) {
        const Element *element = owned.get();
        if (!element->visible)
            continue;
        if (const auto *shape = dynamic_cast<const Shape *>(element)) {
            Prim prim;
            prim.kind = Prim::Rect;
            prim.style = quint16(drawStyle(shape->outline, shape->fill, shape->penWidthPt));
            prim.x = float(shape->rect.left());
            prim.y = float(shape->rect.top());
            prim.w = float(shape->rect.width());
            prim.h = float(shape->rect.height());
            out.prims.push_back(std::move(prim));
        } else if (const auto *line = dynamic_cast<const Line *>(element)) {
            Prim prim;
            prim.kind = Prim::LineH;
            if (line->orientation == Qt::Vertical)
                prim.kind = Prim::LineV;
            prim.style = quint16(drawStyle(line->color, QColor(), line->weightPt));
            prim.x = float(line->rect.left());
            prim.y = float(line->rect.top());
            prim.w = float(line->rect.width());
            prim.h = float(line->rect.height());
            out.prims.push_back(std::move(prim));
        } else if (const auto *memo = dynamic_cast<const Memo *>(element)) {
            QString text = memo->text;
            if (!memo->field.isEmpty()) {
                db::Field *f = field(memo, memo->field);
                text = f ? f->asString() : QString();
            }
            measureLabel(*memo, text, true, memo->stretch, band, out, 0);
        } else if (const auto *dbText = dynamic_cast<const DBText *>(element)) {
            const auto saved = footerRow ? footerTexts.constFind(dbText) : footerTexts.constEnd();
            const QString text = saved != footerTexts.constEnd() ? *saved : fieldText(*dbText);
            measureLabel(*dbText, text, false, false, band, out, 0);
        } else if (const auto *calc = dynamic_cast<const DBCalc *>(element)) {
            measureLabel(*calc, calcText(*calc), false, false, band, out, 0);
        } else if (const auto *variable = dynamic_cast<const SystemVariable *>(element)) {
            const bool deferred = variable->kind == SystemVariable::Kind::PageCount;
            measureLabel(*variable, systemText(*variable), false, false, band, out,
                         deferred ? quint8(Prim::PageCount) : quint8(0));
        } else if (const auto *label = dynamic_cast<const Label *>(element)) {
            measureLabel(*label, label->text, false, false, band, out, 0);
        }
    }
}

qreal Report::Private::bodyBottom() const
{
    return pageHeightMm() - q->page.marginBottom - (q->pageFooter.visible ? q->pageFooter.height : 0);
}

qreal Report::Private::pageWidthMm() const
{
    return q->page.orientation == QPageLayout::Landscape ? q->page.paperHeight : q->page.paperWidth;
}

qreal Report::Private::pageHeightMm() const
{
    return q->page.orientation == QPageLayout::Landscape ? q->page.paperWidth : q->page.paperHeight;
}

void Report::Private::emitPrims(const BandOut &out, qreal from, qreal to, bool first, qreal atY)
{
    Page &page = pages.back();
    const float left = float(q->page.marginLeft);
    for (const Prim &prim : out.prims) {
        const qreal top = prim.y;
        const bool inside = (first || top >= from - kEps) && top < to - kEps;
        if (!inside)
            continue;
        Prim placed = prim;
        placed.x += left;
        placed.y = float(atY + (top - from));
        if (prim.kind == Prim::Text)
            page.setText(placed, out.textOf(prim));
        page.prims.push_back(placed);
    }
}

// The largest cut at or above `limit` that crosses no flowing text line.
qreal Report::Private::cutAt(const BandOut &out, qreal from, qreal limit) const
{
    qreal cut = limit;
    bool moved = true;
    while (moved) {
        moved = false;
        for (const Prim &prim : out.prims) {
            if (!(prim.flags & Prim::Flow))
                continue;
            if (prim.y < cut - kEps && prim.y + prim.h > cut + kEps && prim.y >= from - kEps) {
                cut = prim.y;
                moved = true;
            }
        }
    }
    return cut;
}

void Report::Private::placeBand(Band &band, bool footerRow)
{
    if (band.beforePrint)
        band.beforePrint();
    if (!band.visible)
        return;
    BandOut local;
    measureBand(band, local, footerRow);
    if (local.height <= kEps && local.prims.empty())
        return;
    const bool flows = std::any_of(local.prims.begin(), local.prims.end(),
                                   [](const Prim &p) { return p.flags & Prim::Flow; });
    qreal from = 0;
    bool first = true;
    for (;;) {
        const qreal room = bodyBottom() - y;
        const qreal rest = local.height - from;
        if (rest <= room + kEps) {
            emitPrims(local, from, std::numeric_limits<qreal>::max(), first, y);
            y += rest;
            break;
        }
        if (!pageFresh && (!flows || local.height <= bodyBottom() - bodyTop + kEps)) {
            // It fits a page of its own: start one rather than split it.
            newPage();
            continue;
        }
        if (!flows) {
            // Taller than any page and nothing to split at: it overflows this page.
            emitPrims(local, from, std::numeric_limits<qreal>::max(), first, y);
            y += rest;
            break;
        }
        qreal cut = cutAt(local, from, from + room);
        if (cut <= from + kEps) {
            if (!pageFresh) {
                newPage();
                continue;
            }
            cut = from + room;   // one line taller than a page: cut through it
        }
        emitPrims(local, from, cut, first, y);
        y += cut - from;
        first = false;
        from = cut;
        newPage();
    }
    pageFresh = false;
}

void Report::Private::finishPage()
{
    if (pages.empty())
        return;
    if (q->pageFooter.visible) {
        if (q->pageFooter.beforePrint)
            q->pageFooter.beforePrint();
        if (q->pageFooter.visible) {
            BandOut out;
            measureBand(q->pageFooter, out, false);
            emitPrims(out, 0, std::numeric_limits<qreal>::max(), true,
                      pageHeightMm() - q->page.marginBottom - q->pageFooter.height);
        }
    }
    // Growth slack of a finished page is given back: large reports keep hundreds of pages.
    pages.back().prims.shrink_to_fit();
    pages.back().text.squeeze();
    progress->tick(int(pages.size()));
    emit q->layoutProgress(int(pages.size()));
}

void Report::Private::startPage()
{
    pages.emplace_back();
    pageNo = int(pages.size());
    y = q->page.marginTop;
    pageFresh = true;
    placeBandFixed(q->pageHeader);
    bodyTop = y;
    // Headers of the groups that continue on this page.
    for (int g = 0; g < openGroups; ++g) {
        Group &group = *q->groups()[size_t(g)];
        if (!group.reprintHeaderOnSubsequentPage)
            continue;
        reprintingHeader = true;
        const auto done = qScopeGuard([this] { reprintingHeader = false; });
        placeBand(group.header, false);
        pageFresh = true;
    }
    pageFresh = true;
}

// The page header: placed where it is, never split or moved.
void Report::Private::placeBandFixed(Band &band)
{
    if (band.beforePrint)
        band.beforePrint();
    if (!band.visible)
        return;
    BandOut out;
    measureBand(band, out, false);
    emitPrims(out, 0, std::numeric_limits<qreal>::max(), true, y);
    y += out.height;
}

void Report::Private::newPage()
{
    finishPage();
    startPage();
}

QVariant Report::Private::breakValue(int g)
{
    const Group &group = *q->groups()[size_t(g)];
    db::Field *f = field(&group.header, group.breakField);
    return f ? f->value() : QVariant();
}

void Report::Private::run()
{
    pages.clear();
    pages.shrink_to_fit();
    styles.clear();
    styleIndex.clear();
    elementStyles.clear();
    fields.clear();
    sums.clear();
    footerTexts.clear();
    pageNo = 0;
    openGroups = 0;
    laidOut = false;
    running = true;
    const auto stop = qScopeGuard([this] { running = false; });
    printDateTime = QDateTime::currentDateTime();
    Progress feedback(q);
    progress = &feedback;
    const auto detach = qScopeGuard([this] { progress = nullptr; });

    // Every DBCalc, and the data texts of the group footers (they show the group's last row).
    std::vector<DBCalc *> calcs;
    std::vector<const DBText *> footerFields;
    auto collect = [&](Band &band, bool footer) {
        for (const auto &element : band.elements()) {
            if (auto *calc = dynamic_cast<DBCalc *>(element.get()))
                calcs.push_back(calc);
            else if (auto *text = dynamic_cast<const DBText *>(element.get()); text && footer)
                footerFields.push_back(text);
        }
    };
    for (Band *band : {&q->pageHeader, &q->detail, &q->pageFooter, &q->summary})
        collect(*band, false);
    const auto &groups = q->groups();
    const int groupCount = int(groups.size());
    for (const auto &group : groups) {
        collect(group->header, false);
        collect(group->footer, true);
    }

    if (q->beforePrint)
        q->beforePrint();
    startPage();

    const bool hasRows = pipeline && pipeline->active();
    if (!pipeline) {
        placeBand(q->detail, false);
    } else if (hasRows) {
        std::vector<QVariant> breaks(static_cast<size_t>(groupCount));
        pipeline->first();
        bool firstRow = true;
        qint64 rows = 0;
        while (!pipeline->eof()) {
            int level = firstRow ? 0 : -1;
            for (int g = 0; g < groupCount && level < 0; ++g)
                if (breakValue(g) != breaks[size_t(g)])
                    level = g;
            if (!firstRow && level >= 0)
                closeGroups(level);
            if (level >= 0) {
                // Headings never stay alone at the bottom of a page: they and the first row
                // go together to the next page when they do not fit here.
                qreal needed = q->detail.visible ? q->detail.height : 0;
                for (int g = level; g < groupCount; ++g)
                    if (groups[size_t(g)]->header.visible)
                        needed += groups[size_t(g)]->header.height;
                if (!pageFresh && y + needed > bodyBottom() + kEps) {
                    openGroups = level;
                    newPage();
                }
                for (int g = level; g < groupCount; ++g) {
                    breaks[size_t(g)] = breakValue(g);
                    for (DBCalc *calc : calcs)
                        if (calc->resetGroup == groups[size_t(g)].get())
                            sums[calc] = 0;
                    openGroups = g;
                    placeBand(groups[size_t(g)]->header, false);
                    openGroups = g + 1;
                }
            }
            for (DBCalc *calc : calcs) {
                db::Field *f = field(calc, calc->field);
                if (f && !f->isNull())
                    sums[calc] += f->asFloat();
            }
            placeBand(q->detail, false);
            for (const DBText *text : footerFields)
                footerTexts[text] = fieldText(*text);
            firstRow = false;
            pipeline->next();
            if ((++rows & 63) == 0)
                progress->tick(int(pages.size()));
        }
        if (!firstRow)
            closeGroups(0);
    }
    placeBand(q->summary, false);
    finishPage();
    laidOut = true;
}

void Report::Private::closeGroups(int level)
{
    const auto &groups = q->groups();
    for (int g = int(groups.size()) - 1; g >= level; --g) {
        openGroups = g + 1;
        placeBand(groups[size_t(g)]->footer, true);
        openGroups = g;
    }
}

// --- paint ----------------------------------------------------------------------------

void Report::Private::paint(int index, QPainter &painter, qreal ppm) const
{
    if (index < 0 || index >= int(pages.size()))
        return;
    painter.save();
    const QPaintDevice *device = painter.device();
    const qreal dpi = device ? device->logicalDpiY() : 96.0;
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    std::vector<QFont> fonts(styles.size());
    std::vector<bool> made(styles.size(), false);
    int current = -1;
    const QString pageCount = QString::number(pages.size());
    const Page &page = pages[size_t(index)];
    for (const Prim &prim : page.prims) {
        const Style &style = styles[prim.style];
        const QRectF rect(prim.x * ppm, prim.y * ppm, prim.w * ppm, prim.h * ppm);
        switch (prim.kind) {
        case Prim::Text: {
            if (current != prim.style) {
                if (!made[prim.style]) {
                    QFont f = style.font;
                    // Point sizes are the device's: scale so that the text keeps its millimetres.
                    f.setPointSizeF(style.pointSize * kMmPerInch * ppm / dpi);
                    fonts[prim.style] = QFont(f, device);
                    made[prim.style] = true;
                }
                painter.setFont(fonts[prim.style]);
                painter.setPen(style.color);
                current = prim.style;
            }
            qreal x = rect.left();
            if (prim.flags & Prim::PageCount) {
                const qreal width = pxToMm(style.advance(pageCount)) * ppm;
                if (prim.flags & Prim::AlignCenter)
                    x += (rect.width() - width) / 2;
                else if (prim.flags & Prim::AlignRight)
                    x += rect.width() - width;
            }
            // Drawn at once: the text can stay in the page's buffer.
            const QStringView view = page.textOf(prim);
            const QString text = (prim.flags & Prim::PageCount) ? pageCount
                                                                : QString::fromRawData(view.data(), view.size());
            painter.drawText(QPointF(x, (prim.y + style.ascentMm) * ppm), text);
            break;
        }
        case Prim::Rect:
            painter.setPen(style.color.isValid() ? QPen(style.color, style.penMm * ppm, Qt::SolidLine, Qt::SquareCap,
                                                        Qt::MiterJoin)
                                                 : QPen(Qt::NoPen));
            painter.setBrush(style.fill.isValid() ? QBrush(style.fill) : QBrush(Qt::NoBrush));
            painter.drawRect(rect);
            current = -1;
            break;
        case Prim::LineH:
        case Prim::LineV:
            painter.setPen(QPen(style.color, style.penMm * ppm, Qt::SolidLine, Qt::FlatCap));
            if (prim.kind == Prim::LineH)
                painter.drawLine(rect.topLeft(), rect.topRight());
            else
                painter.drawLine(rect.topLeft(), rect.bottomLeft());
            current = -1;
            break;
        }
    }
    painter.restore();
}

// --- devices --------------------------------------------------------------------------

QPageLayout Report::Private::pageLayout() const
{
    const QPageSize size(QSizeF(q->page.paperWidth, q->page.paperHeight), QPageSize::Millimeter,
                         q->page.paperName, QPageSize::ExactMatch);
    return QPageLayout(size, q->page.orientation, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

void Report::Private::paintRange(QPagedPaintDevice &device, QPainter &painter, const std::vector<int> &order)
{
    Progress feedback(q);
    const qreal ppm = device.logicalDpiX() / kMmPerInch;
    int done = 0;
    for (int index : order) {
        if (done > 0 && !device.newPage())
            throw std::runtime_error("The printing device refused a new page");
        paint(index, painter, ppm);
        ++done;
        feedback.tick(done, int(order.size()));
    }
}

namespace {
QString xmlEscaped(const QString &text)
{
    return text.toHtmlEscaped();
}

// The document's XMP metadata as Qt's writer makes it, with the author added. The dates are
// taken now, as the writer takes those of the document information when painting begins.
QByteArray xmpMetadata(const QString &title, const QString &author, const QString &creator, bool pdfA)
{
    const QString now = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + u'Z';
    QString xmp = QStringLiteral(
                      "<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?>\n"
                      "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
                      "  <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
                      "    <rdf:Description xmlns:dc=\"http://purl.org/dc/elements/1.1/\" rdf:about=\"\">\n"
                      "      <dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">%1</rdf:li></rdf:Alt></dc:title>\n"
                      "      <dc:creator><rdf:Seq><rdf:li>%2</rdf:li></rdf:Seq></dc:creator>\n"
                      "    </rdf:Description>\n"
                      "    <rdf:Description xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" rdf:about=\"\" "
                      "xmp:CreatorTool=\"%3\" xmp:CreateDate=\"%4\" xmp:ModifyDate=\"%4\"/>\n"
                      "    <rdf:Description xmlns:pdf=\"http://ns.adobe.com/pdf/1.3/\" rdf:about=\"\" "
                      "pdf:Producer=\"Qt %5\"/>\n")
                      .arg(xmlEscaped(title), xmlEscaped(author), xmlEscaped(creator), now,
                           QString::fromLatin1(qVersion()));
    if (pdfA)
        xmp += QStringLiteral("    <rdf:Description xmlns:pdfaid=\"http://www.aiim.org/pdfa/ns/id/\" rdf:about=\"\" "
                              "pdfaid:part=\"1\" pdfaid:conformance=\"B\"/>\n");
    xmp += QStringLiteral("  </rdf:RDF>\n</x:xmpmeta>\n<?xpacket end='w'?>");
    return xmp.toUtf8();
}
} // namespace

void Report::Private::writePdf()
{
    if (q->TextFileName.isEmpty())
        throw std::runtime_error("No file name was given for the PDF file");
    q->layout();
    // QSaveFile writes next to the target and renames on commit: a failure or a cancel
    // leaves no partial file. A device or a pipe is written in place instead: renaming over
    // it would replace it with a plain file (root may do that to /dev/full).
    const QFileInfo target(q->TextFileName);
    const bool inPlace = target.exists() && !target.isFile() && !target.isDir();
    std::unique_ptr<QFileDevice> output;
    if (inPlace)
        output = std::make_unique<QFile>(q->TextFileName);
    else
        output = std::make_unique<QSaveFile>(q->TextFileName);
    QFileDevice &file = *output;
    if (!file.open(QIODevice::WriteOnly))
        throw std::runtime_error(
            QStringLiteral("Cannot create %1: %2").arg(q->TextFileName, file.errorString()).toStdString());
    const auto cancelWriting = [&] {
        if (!inPlace)
            static_cast<QSaveFile &>(file).cancelWriting();
    };
    {
        QPdfWriter writer(&file);
        writer.setResolution(kMeasureDpi);
        writer.setPageLayout(pageLayout());
        writer.setTitle(q->title.isEmpty() ? q->page.documentName : q->title);
        writer.setCreator(QStringLiteral("VELTO"));
        writer.setPdfVersion(q->pdfA ? QPagedPaintDevice::PdfVersion_A1b : QPagedPaintDevice::PdfVersion_1_4);
        if (!q->author.isEmpty())
            writer.setDocumentXmpMetadata(xmpMetadata(q->title.isEmpty() ? q->page.documentName : q->title, q->author,
                                                      QStringLiteral("VELTO"), q->pdfA));
        QPainter painter;
        if (!painter.begin(&writer))
            throw std::runtime_error(QStringLiteral("Cannot write %1").arg(q->TextFileName).toStdString());
        std::vector<int> order(pages.size());
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = int(i);
        try {
            paintRange(writer, painter, order);
        } catch (...) {
            painter.end();
            cancelWriting();
            throw;
        }
        if (!painter.end())
            throw std::runtime_error(QStringLiteral("Cannot write %1").arg(q->TextFileName).toStdString());
    }
    // The writer does not look at what its writes returned: the device keeps the error.
    const bool written = inPlace ? file.flush() && file.error() == QFileDevice::NoError
                                 : static_cast<QSaveFile &>(file).commit();
    if (!written)
        throw std::runtime_error(
            QStringLiteral("Cannot write %1: %2").arg(q->TextFileName, file.errorString()).toStdString());
}

void Report::Private::printToPrinter()
{
    q->layout();
    QPrinter printer(QPrinter::HighResolution);
    printer.setFullPage(true);
    printer.setPageLayout(pageLayout());
    printer.setDocName(q->page.documentName);
    printer.setCreator(QStringLiteral("VELTO"));
    printer.setFromTo(0, 0);
    if (q->ShowPrintDialog) {
        QPrintDialog dialog(&printer);
        QAbstractPrintDialog::PrintDialogOptions options = QAbstractPrintDialog::PrintPageRange
                                                           | QAbstractPrintDialog::PrintCollateCopies;
        if (q->AllowPrintToFile)
            options |= QAbstractPrintDialog::PrintToFile;
        dialog.setOptions(options);
        dialog.setMinMax(1, std::max(1, int(pages.size())));
        if (frame::Application::instance().execModal(&dialog) != QDialog::Accepted)
            throw frame::Abort();
    }
    if (printer.outputFormat() == QPrinter::PdfFormat && printer.outputFileName().isEmpty())
        throw std::runtime_error("No printer is available");
    int from = 1;
    int to = int(pages.size());
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        from = std::max(1, printer.fromPage());
        to = std::min(to, std::max(from, printer.toPage()));
    }
    // The printer makes its own copies when it can; otherwise they are painted here.
    const int copies = printer.supportsMultipleCopies() ? 1 : std::max(1, printer.copyCount());
    std::vector<int> order;
    if (printer.collateCopies()) {
        for (int c = 0; c < copies; ++c)
            for (int p = from; p <= to; ++p)
                order.push_back(p - 1);
    } else {
        for (int p = from; p <= to; ++p)
            for (int c = 0; c < copies; ++c)
                order.push_back(p - 1);
    }
    QPainter painter;
    if (!painter.begin(&printer))
        throw std::runtime_error("The printer could not be started");
    try {
        paintRange(printer, painter, order);
    } catch (...) {
        printer.abort();
        painter.end();
        throw;
    }
    painter.end();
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
    d->groups.push_back(std::make_unique<Group>(breakField));
    return *d->groups.back();
}

const std::vector<std::unique_ptr<Group>> &Report::groups() const
{
    return d->groups;
}

void Report::Print()
{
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
    if (d->running)
        throw std::logic_error("The report is already being laid out");
    try {
        d->run();
    } catch (...) {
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
    for (const Prim &prim : page.prims)
        if (prim.kind == Prim::Text)
            texts << ((prim.flags & Prim::PageCount) ? QString::number(d->pages.size()) : page.textOf(prim).toString());
    return texts;
}

} // namespace velto::report
