#pragma once

#include <QPointer>
#include <QScrollArea>

namespace velto::report {

class Report;

// Shows one page of a report at a time, centred in a scroll box with dead space around it.
// The viewer never takes the keyboard focus: the window around it drives its scroll bars
// (the scroll box is the viewer itself). It does not own the report.
//
// Status texts: "" before the report is laid out, "Gerando página N" while it is being laid
// out, "Página N de M" once it is.
class Viewer : public QScrollArea
{
    Q_OBJECT
public:
    enum class ZoomSetting { PageWidth, WholePage, Percentage };

    explicit Viewer(QWidget *parent = nullptr);
    ~Viewer() override;

    void setReport(Report *report);
    Report *report() const { return m_report; }

    // Page navigation (1-based). An absolute page outside the report goes to the nearest page.
    void FirstPage();
    void PriorPage();
    void NextPage();
    void LastPage();
    void GotoPage(int absolutePage);
    int AbsolutePageNo() const { return m_page; }
    QString Status() const { return m_status; }

    ZoomSetting zoomSetting() const { return m_zoomSetting; }
    void setZoomSetting(ZoomSetting setting);
    int zoomPercentage() const { return m_zoomPercentage; }
    // Sets the zoom setting to Percentage.
    void setZoomPercentage(int percent);
    // Device pixels per millimetre at the current zoom.
    qreal pixelsPerMm() const;

    // Sends the report to the printer with its own print settings; the report's DeviceType
    // is the caller's again afterwards.
    void Print();
    // The report's print-to-devices operation (lays it out for the screen).
    void PrintToDevices();

    // Pixels of background around the page.
    int deadSpace() const { return m_deadSpace; }

signals:
    void pageChanged();
    void statusChanged();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void reportLaidOut();
    void reportProgress(int pages);
    void setStatus(const QString &status);
    void updatePageStatus();
    void relayout();

    class PageWidget;
    QPointer<Report> m_report;
    PageWidget *m_pageWidget;
    int m_page = 1;
    QString m_status;
    ZoomSetting m_zoomSetting = ZoomSetting::PageWidth;
    int m_zoomPercentage = 100;
    int m_deadSpace = 30;
    QList<QMetaObject::Connection> m_connections;
};

} // namespace velto::report
