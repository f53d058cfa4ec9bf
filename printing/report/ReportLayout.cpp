// The layout pass: text styles measured at the engine's resolution, line breaking, field
// values, bands measured into primitives and placed on pages, groups and page breaks.
#include "Report.h"
#include "ReportPrivate.h"

#include "db/Field.h"
#include "db/FormatFloat.h"
#include "db/Query.h"
#include "db/Types.h"

#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace velto::report {

using namespace internal;

// Short texts are measured once per style: up to 40 characters the width is looked up in widths
// first, while longer texts are measured on each call. From 50000 entries on nothing more is
// stored, and new texts are simply measured. It needs metrics, which textStyle sets and drawStyle
// does not.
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
    // Equal fonts share one entry, so a style index stands for a look and not for an element.
    // Arial at 10 pt, bold, upright and opaque black gives "TArial|10|10|4278190080". A font
    // property that changes the look must be part of this key and of the comparison in
    // cachedTextStyle, or two looks would share a style.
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
    // Widths found here are used again at the output device's resolution, so they have to scale
    // evenly; hinting would fit glyphs to the pixel grid of one resolution.
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setStyleStrategy(QFont::PreferOutline);
    style.font = QFont(f, &measureDevice());
    style.pointSize = font.pointSize;
    style.color = font.color;
    style.metrics = std::make_shared<QFontMetricsF>(style.font, &measureDevice());
    style.ascentMm = pxToMm(style.metrics->ascent());
    // Line height is ascent plus descent without the font's leading. Line counts, vertical
    // centring and band growth all rest on this one figure.
    style.lineMm = pxToMm(style.metrics->ascent() + style.metrics->descent());
    styles.push_back(std::move(style));
    const int index = int(styles.size()) - 1;
    styleIndex.insert(key, index);
    return index;
}

int Report::Private::drawStyle(const QColor &outline, const QColor &fill, qreal penPt)
{
    // The leading "D" keeps these keys apart from the "T" keys of text styles, since both kinds
    // share styleIndex and the styles vector.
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
    // Saves building the key string for an element whose font has not changed since its last use.
    // The font is compared each time because a beforePrint hook may change it between two rows.
    // The index points into styles, so run() clears both together.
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
    // The pair goes first: were a lone "\r" replaced before it, "\r\n" would turn into two line
    // breaks.
    normalized.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    normalized.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const qreal widthPx = mmToPx(widthMm);
    qsizetype start = 0;
    // The bound includes the end of the text, so a closing line break yields a last empty line:
    // "a\n" gives "a" and "", and an empty text gives one empty line. Lines are appended to out,
    // which the caller clears.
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
            // A word wider than the element is broken inside the word instead of running past its
            // side.
            option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
            layout.setTextOption(option);
            layout.setCacheEnabled(false);
            layout.beginLayout();
            for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
                // The width has to be set before the line is read or the next one is created: it
                // decides how much of the paragraph this line takes.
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
    // Without an active pipeline there is no field, and callers print an empty text or skip the
    // value. Otherwise the field is looked up once per owner and again only when the owner names
    // another field. An unknown name stops the layout with an exception.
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
    // A null value prints as an empty text whatever the display format says. The format is applied
    // to dates and numbers; other types ignore it.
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
        // The C locale gives English day and month names whatever the user's settings are.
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
    // Converts each display format once, as the same one returns with every row. The result refers
    // into the cache, so use it before another format is added. systemText is const and calls
    // qtDatePattern itself.
    auto it = datePatterns.constFind(picture);
    if (it == datePatterns.constEnd())
        it = datePatterns.insert(picture, qtDatePattern(picture));
    return *it;
}

QString Report::Private::calcText(const DBCalc &calc) const
{
    // The sum as it stands when the band is placed: a running total in the detail band, the
    // finished total in a group footer, and 0 before any row has been added.
    const double value = sums.value(&calc, 0.0);
    return calc.displayFormat.isEmpty() ? db::formatNumber(value) : db::formatFloat(calc.displayFormat, value);
}

QString Report::Private::systemText(const SystemVariable &variable) const
{
    switch (variable.kind) {
    case SystemVariable::Kind::PageNumber:
        // startPage sets pageNo before it places the first band of a page, so the page header
        // already shows the right number.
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

qreal Report::Private::measureLabel(const Label &label, const QString &text, bool isMemo, bool stretch,
                                    const Band &band, BandOut &out, quint8 extraFlags)
{
    // Breaks the text, drops the lines that do not fit and adds one primitive per remaining line,
    // in millimetres from the band's corner. The result is the bottom of the text when it may grow
    // with the band, or -1 when it keeps to its element.
    const int styleIdx = cachedTextStyle(&label, label.font);
    // A reference into the styles vector: no style may be added while it is in use, as the vector
    // could move.
    const Style &style = styles[size_t(styleIdx)];
    lines.clear();
    const bool wrap = isMemo || label.wordWrap;
    breakLines(style, text, label.rect.width(), wrap, lines);
    qreal width = label.rect.width();
    if (label.autoSize) {
        width = 0;
        for (const TextLine &line : lines)
            width = std::max(width, line.widthMm);
    }
    // Lines that fit the element; wrapped text in a growing band keeps all of them (a memo
    // only when it stretches) and the band grows with it.
    size_t count = lines.size();
    const bool grows = band.dynamicHeight && (isMemo ? stretch : label.wordWrap);
    if (!grows && !label.autoSize) {
        // A stretching memo in a band of fixed height may use the space down to the band's bottom,
        // though never less than its own height.
        const qreal room = isMemo && stretch ? std::max(label.rect.height(), band.height - label.rect.top())
                                             : label.rect.height();
        // At least one line is kept, even in an element lower than the line. The 0.001 mm forgives
        // rounding: 12 mm of room with lines of 4.0003 mm holds 3 lines, where the plain division
        // gives 2.9998 and would drop one.
        const size_t fit = size_t(std::max<qreal>(1, std::floor((room + 1e-3) / style.lineMm)));
        count = std::min(count, fit);
    }
    qreal top = label.rect.top();
    // Two lines of 4 mm in an element 10 mm high start 1 mm below its top. Growing text starts at
    // the top, since its final height is not bound to the element.
    if (!grows && label.verticalAlign == VAlign::Center)
        top += (label.rect.height() - qreal(count) * style.lineMm) / 2;
    // Text that may neither wrap nor widen its element is cut at the element's sides, so
    // that it never runs over its neighbours.
    const bool clips = !wrap && !label.autoSize && !(extraFlags & Prim::PageCount);
    const quint8 flags = quint8((grows ? Prim::Flow : 0) | extraFlags);
    for (size_t i = 0; i < count; ++i) {
        const TextLine &line = lines[i];
        // An empty line needs no primitive; the next one still lands a line lower because y comes
        // from i. The page count has an empty text at this point and must keep its primitive to be
        // filled in when painted.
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
        prim.y = float(top + qreal(i) * style.lineMm);
        prim.w = float(line.widthMm);
        if ((extraFlags & Prim::PageCount) || (clips && line.widthMm > width + 1e-3)) {
            // Aligned when painted, in the element's own width.
            if (!(extraFlags & Prim::PageCount))
                prim.flags |= Prim::Clip;
            prim.x = float(label.rect.left());
            prim.w = float(width);
            if (label.align == Align::Center)
                prim.flags |= Prim::AlignCenter;
            else if (label.align == Align::Right)
                prim.flags |= Prim::AlignRight;
        }
        prim.h = float(style.lineMm);
        // The text is stored before the primitive is copied into the list, because textOf later
        // finds it through that copy.
        out.setText(prim, line.text);
        out.prims.push_back(prim);
    }
    return grows ? label.rect.top() + qreal(count) * style.lineMm : -1;
}

void Report::Private::measureBand(Band &band, BandOut &out, bool footerRow)
{
    // Turns the elements into primitives in list order and grows the band where text needs it.
    // Movement is handed on through moved, which holds only elements already measured, so an
    // element must come after the one in its shiftRelativeTo; otherwise it stays where it is.
    out.clear();
    out.height = band.height;
    // How far elements were moved down or grew past their bottom: only those that did, so
    // that the common band costs nothing here.
    moved.clear();
    stretching.clear();
    for (const auto &owned : band.elements()) {
        const Element *element = owned.get();
        if (!element->visible)
            continue;
        qreal shift = 0;
        if (element->shiftRelativeTo) {
            for (const auto &[other, down] : moved)
                if (other == element->shiftRelativeTo)
                    shift = down;
        }
        const size_t first = out.prims.size();
        qreal grownBottom = -1;
        if (const auto *shape = dynamic_cast<const Shape *>(element)) {
            Prim prim;
            prim.kind = Prim::Rect;
            prim.style = quint16(drawStyle(shape->outline, shape->fill, shape->penWidthPt));
            prim.x = float(shape->rect.left());
            prim.y = float(shape->rect.top());
            prim.w = float(shape->rect.width());
            prim.h = float(shape->rect.height());
            // Remembered by index, since adding further primitives may move the vector. The height
            // is adjusted after the loop, once the band's final height is known.
            if (shape->stretchWithParent)
                stretching.push_back(out.prims.size());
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
            grownBottom = measureLabel(*memo, text, true, memo->stretch, band, out, 0);
        } else if (const auto *dbText = dynamic_cast<const DBText *>(element)) {
            // When a group footer is placed the pipeline already stands on the next group's first
            // row, or at the end, so its texts come from footerTexts, saved while the last row was
            // current.
            const auto saved = footerRow ? footerTexts.constFind(dbText) : footerTexts.constEnd();
            const QString text = saved != footerTexts.constEnd() ? *saved : fieldText(*dbText);
            grownBottom = measureLabel(*dbText, text, false, false, band, out, 0);
        } else if (const auto *calc = dynamic_cast<const DBCalc *>(element)) {
            grownBottom = measureLabel(*calc, calcText(*calc), false, false, band, out, 0);
        } else if (const auto *variable = dynamic_cast<const SystemVariable *>(element)) {
            const bool deferred = variable->kind == SystemVariable::Kind::PageCount;
            grownBottom = measureLabel(*variable, systemText(*variable), false, false, band, out,
                                       deferred ? quint8(Prim::PageCount) : quint8(0));
        } else if (const auto *label = dynamic_cast<const Label *>(element)) {
            grownBottom = measureLabel(*label, label->text, false, false, band, out, 0);
        }
        if (shift > kEps) {
            for (size_t i = first; i < out.prims.size(); ++i)
                out.prims[i].y += float(shift);
        }
        if (grownBottom >= 0)
            out.height = std::max(out.height, grownBottom + shift);
        // With an element bottom at 10, text down to 18 and a shift of 3, growth is 8: the band
        // reaches at least 21, and elements relative to this one move down by 11. As the shift is
        // passed on with the growth, chains of elements add up. The -1 of text that did not grow
        // gives 0.
        const qreal growth = std::max<qreal>(0, grownBottom - element->rect.bottom());
        if (shift + growth > kEps) {
            moved.emplace_back(element, shift + growth);
            // What was moved down takes the band's bottom with it.
            if (element->shiftRelativeTo)
                out.height = std::max(out.height, band.height + shift + growth);
        }
    }
    if (out.height > band.height + kEps) {
        // The growth is added to the height, so the shape keeps its distance from the band's
        // bottom: a band going from 10 to 16 mm makes the shape 6 mm taller.
        for (size_t index : stretching)
            out.prims[index].h += float(out.height - band.height);
    }
}

qreal Report::Private::bodyBottom() const
{
    // finishPage puts the page footer at this same height, so a change here must be made there
    // too. On a page 297 mm high with a margin of 10 and a footer of 12, the body ends at 275.
    return pageHeightMm() - q->page.marginBottom - (q->pageFooter.visible ? q->pageFooter.height : 0);
}

qreal Report::Private::pageWidthMm() const
{
    // The paper size is kept upright and swapped for landscape: 210 x 297 becomes 297 wide and 210
    // high.
    return q->page.orientation == QPageLayout::Landscape ? q->page.paperHeight : q->page.paperWidth;
}

qreal Report::Private::pageHeightMm() const
{
    return q->page.orientation == QPageLayout::Landscape ? q->page.paperWidth : q->page.paperHeight;
}

void Report::Private::emitPrims(const BandOut &out, qreal from, qreal to, bool first, qreal atY)
{
    // Copies the slice of a band between from and to onto the current page, with from landing at
    // atY. With from 40 and atY 20, a primitive at 45 goes to 25. Moving y on is left to the
    // caller.
    Page &page = pages.back();
    const float left = float(q->page.marginLeft);
    for (const Prim &prim : out.prims) {
        const qreal top = prim.y;
        // A primitive belongs to the slice that holds its top and is not divided. Both bounds are
        // shifted by the same kEps, so one lying right on a cut goes to the next slice, neither
        // lost nor printed twice. The first slice also takes what lies above the band's top.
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
    // Raising the cut to the top of one line can make it cross a line in another column, so the
    // search repeats until nothing moves. With a limit of 50 and lines at 46-49 and 48-52, the cut
    // goes to 48 and then to 46. A result at from means that not one line fits.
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
    // Runs before the visibility test and the measuring, so the hook can hide the band or change
    // its texts for this row.
    if (band.beforePrint)
        band.beforePrint();
    if (!band.visible)
        return;
    // A buffer of its own, because newPage() below measures the page footer, the page header and
    // repeated group headers while this band is still being placed.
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
        // With a body of 255 mm and 60 mm left, a band of 100 moves to the next page whole, while
        // a flowing band of 300 starts here and is split. The pageFresh test stops a band that
        // does not fit an empty page either from asking for new pages without end.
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
        // Not even one line fits in the room left. On a page already in use a new page gives more
        // room.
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
        // Tested again because the hook may have hidden the footer. A footer hidden beforehand is
        // not offered to the hook, as bodyBottom() kept no room for it.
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
    // The page has to exist before anything is placed, since emitPrims writes to the last one.
    pages.emplace_back();
    pageNo = int(pages.size());
    y = q->page.marginTop;
    pageFresh = true;
    placeBandFixed(q->pageHeader);
    // Taken before the group headers are repeated, so the body height that placeBand compares with
    // includes the space they use.
    bodyTop = y;
    // Headers of the groups that continue on this page.
    for (int g = 0; g < openGroups; ++g) {
        Group &group = *q->groups()[size_t(g)];
        if (!group.reprintHeaderOnSubsequentPage)
            continue;
        reprintingHeader = true;
        const auto done = qScopeGuard([this] { reprintingHeader = false; });
        placeBand(group.header, false);
        // placeBand has just cleared the flag. Repeated headers do not count as content: otherwise
        // a band too tall for the space below them would ask for another page, which would get the
        // same headers again.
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
    // The order matters: both work on the last page, so the footer must be placed before the new
    // page is added.
    finishPage();
    startPage();
}

QVariant Report::Private::breakValue(int g)
{
    const Group &group = *q->groups()[size_t(g)];
    // The header's address serves as the owner under which the field is cached, apart from those
    // of the elements.
    db::Field *f = field(&group.header, group.breakField);
    return f ? f->value() : QVariant();
}

void Report::Private::run()
{
    // The caches hold element addresses, field pointers and style indexes from the previous run,
    // so they are emptied together with the styles and pages they belong to.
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
    // Set to true only at the very end, so a layout stopped by an exception does not count as
    // done.
    laidOut = false;
    running = true;
    const auto stop = qScopeGuard([this] { running = false; });
    printDateTime = QDateTime::currentDateTime();
    Progress feedback(q);
    progress = &feedback;
    // Declared after feedback and therefore run before it is destroyed, so progress does not
    // outlive the object it points to.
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

    // Comes after the collection above, so a DBCalc added to a band here would not be summed, but
    // before the first page, so changes to the page header still show there.
    if (q->beforePrint)
        q->beforePrint();
    startPage();

    const bool hasRows = pipeline && pipeline->active();
    // Without a pipeline the detail band is printed once. With one that is not active there are no
    // rows, and only the summary and the page bands appear.
    if (!pipeline) {
        placeBand(q->detail, false);
    } else if (hasRows) {
        std::vector<QVariant> breaks(static_cast<size_t>(groupCount));
        pipeline->first();
        bool firstRow = true;
        qint64 rows = 0;
        while (!pipeline->eof()) {
            // The outermost group that starts anew with this row, or -1 for none. With groups for
            // region and city, a new city gives 1 and restarts the city alone; a new region gives
            // 0 and restarts both, even if the city's value is the same. The first row opens them
            // all.
            int level = firstRow ? 0 : -1;
            for (int g = 0; g < groupCount && level < 0; ++g)
                if (breakValue(g) != breaks[size_t(g)])
                    level = g;
            // Footers come before the reset of the sums and before this row is added, so they show
            // the totals of the group that ended.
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
                    // Only the groups outside level continue on the new page. Those from level on
                    // get their header just below, and would otherwise have it twice.
                    openGroups = level;
                    newPage();
                }
                for (int g = level; g < groupCount; ++g) {
                    breaks[size_t(g)] = breakValue(g);
                    for (DBCalc *calc : calcs)
                        if (calc->resetGroup == groups[size_t(g)].get())
                            sums[calc] = 0;
                    // While its header is being placed the group does not count as open, so a page
                    // break there does not repeat that same header.
                    openGroups = g;
                    placeBand(groups[size_t(g)]->header, false);
                    openGroups = g + 1;
                }
            }
            // Added before the detail band is placed, so a total in it includes the current row:
            // 10, 20, null and 5 show as 10, 30, 30 and 35. A calculation without a resetGroup
            // runs on over the whole report.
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
            // Every 64th row reports progress, so that many rows on one page do not leave it
            // silent.
            if ((++rows & 63) == 0)
                progress->tick(int(pages.size()));
        }
        // Without any row no header was printed, so no footer may follow.
        if (!firstRow)
            closeGroups(0);
    }
    // All groups are closed by now, so a page break in the summary repeats no group header.
    placeBand(q->summary, false);
    finishPage();
    laidOut = true;
}

void Report::Private::closeGroups(int level)
{
    const auto &groups = q->groups();
    // Footers go from the innermost group outwards. Each group stays open while its footer is
    // placed, so if that moves to a new page the header can be repeated above it. With three
    // groups and level 1, the footers of groups 2 and 1 are printed and group 0 stays open.
    for (int g = int(groups.size()) - 1; g >= level; --g) {
        openGroups = g + 1;
        placeBand(groups[size_t(g)]->footer, true);
        openGroups = g;
    }
}

} // namespace velto::report
