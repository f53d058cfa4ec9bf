/*
 * Displays one page of a report in a scroll box by sizing an inner widget to the page at the
 * current zoom plus a margin. The report's signals drive it: progress changes the status text, and
 * a finished layout resizes the widget and selects the page again. Navigation ends in GotoPage,
 * which keeps the number in range and asks for a repaint; the inner widget then reads page and
 * scale back from the viewer while painting. Sizing and painting both take their scale from
 * pixelsPerMm, so the drawn page fits its widget.
 */
#include "Viewer.h"
#include "Report.h"

#include <QPainter>
#include <QPaintEvent>
#include <QScopeGuard>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace velto::report {

class Viewer::PageWidget : public QWidget
{
public:
    explicit PageWidget(Viewer *viewer) : QWidget(viewer), m_viewer(viewer)
    {
        setFocusPolicy(Qt::NoFocus);
        setAutoFillBackground(false);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const int dead = m_viewer->deadSpace();
        const QRect page = rect().adjusted(dead, dead, -dead, -dead);
        painter.fillRect(page, palette().color(QPalette::Base));
        Report *report = m_viewer->report();
        // Until a layout is finished the page stays a blank sheet.
        if (!report || !report->isLaidOut())
            return;
        // Moving the origin first lets the clip be given in page coordinates; it keeps the report
        // from drawing into the margin.
        painter.translate(page.topLeft());
        painter.setClipRect(QRect(QPoint(0, 0), page.size()));
        report->paintPage(m_viewer->AbsolutePageNo() - 1, painter, m_viewer->pixelsPerMm());
    }

private:
    Viewer *m_viewer;
};

Viewer::Viewer(QWidget *parent) : QScrollArea(parent), m_pageWidget(new PageWidget(this))
{
    setFocusPolicy(Qt::NoFocus);
    viewport()->setFocusPolicy(Qt::NoFocus);
    horizontalScrollBar()->setFocusPolicy(Qt::NoFocus);
    verticalScrollBar()->setFocusPolicy(Qt::NoFocus);
    setWidgetResizable(false);
    setAlignment(Qt::AlignCenter);
    setBackgroundRole(QPalette::Dark);
    setWidget(m_pageWidget);
    relayout();
}

Viewer::~Viewer() = default;

void Viewer::setReport(Report *report)
{
    // Without this a replaced report would go on changing this viewer's status and page.
    for (const auto &c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
    m_report = report;
    if (report) {
        m_connections << connect(report, &Report::laidOut, this, &Viewer::reportLaidOut)
                      << connect(report, &Report::layoutProgress, this, &Viewer::reportProgress);
    }
    m_page = 1;
    relayout();
    updatePageStatus();
    emit pageChanged();
}

qreal Viewer::pixelsPerMm() const
{
    const QSizeF pageMm = m_report ? m_report->pageSizeMm() : QSizeF(210, 297);
    const qreal atHundred = logicalDpiX() / 25.4;
    // The maximum viewport size ignores whether scroll bars are showing, so a fitted zoom does not
    // change as they come and go.
    const QSize area = maximumViewportSize() - QSize(2 * m_deadSpace, 2 * m_deadSpace);
    // Page width leaves room for the vertical bar that a page taller than the box needs.
    const int bar = verticalScrollBar()->sizeHint().width();
    switch (m_zoomSetting) {
    case ZoomSetting::PageWidth:
        // With an area 840 wide, a bar of 15 and a 210 mm page this gives 825 / 210, about 3.93
        // pixels per mm. The floor of 0.1 keeps the scale positive when the box is smaller than
        // its margins.
        return std::max<qreal>(0.1, (area.width() - bar) / pageMm.width());
    case ZoomSetting::WholePage:
        return std::max<qreal>(0.1, std::min(area.width() / pageMm.width(), area.height() / pageMm.height()));
    case ZoomSetting::Percentage:
        break;
    }
    return atHundred * m_zoomPercentage / 100.0;
}

void Viewer::relayout()
{
    const QSizeF pageMm = m_report ? m_report->pageSizeMm() : QSizeF(210, 297);
    const qreal ppm = pixelsPerMm();
    // Rounded up so that no fraction of a pixel is cut: 210 mm at 3.78 is 793.8, so 794 plus twice
    // the margin of 30 makes 854.
    const QSize size(int(std::ceil(pageMm.width() * ppm)) + 2 * m_deadSpace,
                     int(std::ceil(pageMm.height() * ppm)) + 2 * m_deadSpace);
    if (m_pageWidget->size() != size)
        m_pageWidget->resize(size);
    const int lineStep = std::max(1, int(std::round(5 * ppm)));   // 5 mm per arrow key
    verticalScrollBar()->setSingleStep(lineStep);
    horizontalScrollBar()->setSingleStep(lineStep);
    m_pageWidget->update();
}

void Viewer::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    // A percentage zoom does not depend on the box, so resizing leaves the page as it is.
    if (m_zoomSetting != ZoomSetting::Percentage)
        relayout();
}

void Viewer::setZoomSetting(ZoomSetting setting)
{
    m_zoomSetting = setting;
    relayout();
}

void Viewer::setZoomPercentage(int percent)
{
    m_zoomPercentage = std::clamp(percent, 1, 1000);
    m_zoomSetting = ZoomSetting::Percentage;
    relayout();
}

void Viewer::GotoPage(int absolutePage)
{
    const int count = m_report && m_report->isLaidOut() ? m_report->pageCount() : 1;
    // The inner max keeps the upper bound from falling below 1 for a report with no pages, which
    // std::clamp does not allow.
    const int page = std::clamp(absolutePage, 1, std::max(1, count));
    m_page = page;
    m_pageWidget->update();
    updatePageStatus();
    emit pageChanged();
}

void Viewer::FirstPage()
{
    GotoPage(1);
}

void Viewer::PriorPage()
{
    GotoPage(m_page - 1);
}

void Viewer::NextPage()
{
    GotoPage(m_page + 1);
}

void Viewer::LastPage()
{
    GotoPage(m_report ? m_report->pageCount() : 1);
}

void Viewer::Print()
{
    if (!m_report)
        return;
    const QString device = m_report->DeviceType;
    // Runs on every exit from the scope, an exception included. The pointer is tested again
    // because it becomes null if the report is destroyed meanwhile.
    const auto restore = qScopeGuard([&] {
        if (m_report)
            m_report->DeviceType = device;
    });
    m_report->DeviceType = QStringLiteral("Printer");
    m_report->Print();
}

void Viewer::PrintToDevices()
{
    if (m_report)
        m_report->PrintToDevices();
}

void Viewer::reportLaidOut()
{
    relayout();
    // Going to the same page again pulls it into the new range (page 9 of a report now 4 pages
    // long becomes 4) and replaces the progress text.
    GotoPage(m_page);
}

void Viewer::reportProgress(int pages)
{
    setStatus(QStringLiteral("Gerando página %1").arg(pages));
}

void Viewer::updatePageStatus()
{
    if (m_report && m_report->isLaidOut())
        setStatus(QStringLiteral("Página %1 de %2").arg(m_page).arg(m_report->pageCount()));
    else
        setStatus(QString());
}

void Viewer::setStatus(const QString &status)
{
    if (status == m_status)
        return;
    m_status = status;
    emit statusChanged();
}

} // namespace velto::report
