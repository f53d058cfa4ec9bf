#pragma once

// The report's private state: the laid-out pages and the layout pass. Internal to the engine.

#include "Report.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QPageLayout>
#include <QScopeGuard>
#include <QVariant>

#include <memory>
#include <unordered_map>
#include <vector>

class QPagedPaintDevice;
class QPaintDevice;
class QProgressDialog;

namespace velto::db {
class Field;
}

namespace velto::report {

namespace internal {

constexpr qreal kMmPerInch = 25.4;
constexpr qreal kEps = 1e-6;

// The resolution every text is measured in, whatever the device: screen, printer and PDF
// then break lines and pages identically.
constexpr int kMeasureDpi = 1200;

constexpr qreal pxToMm(qreal px) { return px * kMmPerInch / kMeasureDpi; }
constexpr qreal mmToPx(qreal mm) { return mm * kMeasureDpi / kMmPerInch; }
constexpr qreal ptToMm(qreal pt) { return pt * kMmPerInch / 72.0; }

// A paint device of kMeasureDpi that fonts and text layouts are measured on.
const QPaintDevice &measureDevice();
// The Windows families the layouts name, served by their metric-compatible free fonts.
QString deviceFamily(const QString &family);
// A date picture as the host writes it ("DD/MM/YYYY", "dd/mm/yy hh:nn") in Qt's terms.
QString qtDatePattern(const QString &picture);
// Whether widgets (the progress window) can be shown.
bool hasGui();

// One positioned thing on a page, in millimetres from the paper's top-left corner. Text is
// one line, already broken; painting never breaks or measures again.
struct Prim
{
    enum Kind : quint8 { Text, Rect, LineH, LineV };
    enum Flag : quint8 { Flow = 1, PageCount = 2, AlignCenter = 4, AlignRight = 8, Clip = 16 };
    Kind kind = Text;
    quint8 flags = 0;      // Flow: a line of growing text, a band may be split before it;
                           // PageCount: the page count, known when painting, aligned in w;
                           // Clip: text wider than its element (x, w), aligned and cut there
    quint16 style = 0;
    float x = 0, y = 0, w = 0, h = 0;
    // The text: a slice of its page's (or band's) text buffer. One buffer per page instead of
    // a string per primitive keeps a 100,000-row report small.
    quint32 textOffset = 0;
    quint16 textLength = 0;
};

// Primitives with the buffer their texts are stored in.
struct PrimList
{
    std::vector<Prim> prims;
    QString text;

    void clear()
    {
        prims.clear();
        text.clear();
    }
    QStringView textOf(const Prim &prim) const
    {
        return QStringView(text).mid(prim.textOffset, prim.textLength);
    }
    void setText(Prim &prim, QStringView value)
    {
        prim.textOffset = quint32(text.size());
        prim.textLength = quint16(std::min<qsizetype>(value.size(), 0xffff));
        text.append(value.left(prim.textLength));
    }
};

using Page = PrimList;

// A text style (font measured at the engine's resolution) or a drawing style.
struct Style
{
    QFont font;
    qreal pointSize = 0;
    QColor color;
    QColor fill;
    qreal penMm = 0;
    qreal ascentMm = 0;
    qreal lineMm = 0;
    std::shared_ptr<QFontMetricsF> metrics;
    // Widths of short texts already measured (pixels at the engine's resolution): report
    // columns repeat their values (dates, codes, weights) on most rows.
    mutable QHash<QString, qreal> widths;
    qreal advance(const QString &text) const;
};

struct TextLine
{
    QString text;
    qreal widthMm = 0;
};

// A band laid out for the current row: primitives relative to its top-left corner.
struct BandOut : PrimList
{
    qreal height = 0;
};

// Shows a progress dialog once a run has taken longer than the report's delay.
class Progress
{
public:
    explicit Progress(Report *report);
    ~Progress();
    // Throws frame::Abort when the user cancelled.
    void tick(int pages, int total = 0);

private:
    Report *m_report;
    QElapsedTimer m_timer;
    std::unique_ptr<QProgressDialog> m_dialog;
};

} // namespace internal

class Report::Private
{
public:
    explicit Private(Report *report) : q(report) {}

    Report *q;
    db::Query *pipeline = nullptr;
    std::vector<std::unique_ptr<Group>> groups;

    std::vector<internal::Page> pages;
    std::vector<internal::Style> styles;
    bool laidOut = false;

    // --- layout state ---
    bool running = false;
    bool reprintingHeader = false;
    int pageNo = 0;
    qreal y = 0;          // where the next band goes
    qreal bodyTop = 0;    // below the page header
    bool pageFresh = false;
    int openGroups = 0;   // groups whose header has printed and whose footer has not
    QDateTime printDateTime;
    internal::Progress *progress = nullptr;
    QHash<QString, int> styleIndex;
    struct CachedStyle
    {
        Font font;
        int index = -1;
    };
    std::unordered_map<const void *, CachedStyle> elementStyles;
    std::unordered_map<const void *, db::Field *> fields;
    QHash<const DBCalc *, double> sums;
    QHash<const DBText *, QString> footerTexts;
    std::vector<internal::TextLine> lines;
    // measureBand's scratch: elements moved down (by how much), shapes that stretch.
    std::vector<std::pair<const Element *, qreal>> moved;
    std::vector<size_t> stretching;

    void run();
    void startPage();
    void finishPage();
    void newPage();
    void closeGroups(int level);
    void placeBand(Band &band, bool footerRow);
    void placeBandFixed(Band &band);
    void measureBand(Band &band, internal::BandOut &out, bool footerRow);
    // Lays a text element out into `out`; returns the bottom of its lines when they grow the
    // band (wrapped text in a band of dynamic height), otherwise -1.
    qreal measureLabel(const Label &label, const QString &text, bool isMemo, bool stretch, const Band &band,
                       internal::BandOut &out, quint8 extraFlags);
    void emitPrims(const internal::BandOut &out, qreal from, qreal to, bool first, qreal atY);
    qreal cutAt(const internal::BandOut &out, qreal from, qreal limit) const;
    qreal bodyBottom() const;
    qreal pageWidthMm() const;
    qreal pageHeightMm() const;

    int textStyle(const Font &font);
    int cachedTextStyle(const Element *element, const Font &font);
    int drawStyle(const QColor &outline, const QColor &fill, qreal penPt);
    void breakLines(const internal::Style &style, const QString &text, qreal widthMm, bool wrap,
                    std::vector<internal::TextLine> &out) const;

    db::Field *field(const void *owner, const QString &name);
    QVariant breakValue(int group);
    QString fieldText(const DBText &text);
    const QString &datePattern(const QString &picture);
    QHash<QString, QString> datePatterns;
    QString calcText(const DBCalc &calc) const;
    QString systemText(const SystemVariable &variable) const;

    void paint(int index, QPainter &painter, qreal pixelsPerMm) const;
    QPageLayout pageLayout() const;
    void paintRange(QPagedPaintDevice &device, QPainter &painter, const std::vector<int> &order);
    void writePdf();
    void printToPrinter();
};

} // namespace velto::report
