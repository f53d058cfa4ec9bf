// One paint routine for every device: draws a laid-out page's primitives; it never breaks
// or measures text again.
#include "Report.h"
#include "ReportPrivate.h"

#include <QPainter>

namespace velto::report {

using namespace internal;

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
            // Drawn at once: the text can stay in the page's buffer.
            const QStringView view = page.textOf(prim);
            const QString text = (prim.flags & Prim::PageCount) ? pageCount
                                                                : QString::fromRawData(view.data(), view.size());
            qreal x = rect.left();
            if (prim.flags & (Prim::PageCount | Prim::Clip)) {
                // The cached measure only for the page count: a clipped line's text is a view
                // into the page's buffer and must not become a key of the cache.
                const qreal width = pxToMm((prim.flags & Prim::PageCount) ? style.advance(pageCount)
                                                                          : style.metrics->horizontalAdvance(text))
                    * ppm;
                if (prim.flags & Prim::AlignCenter)
                    x += (rect.width() - width) / 2;
                else if (prim.flags & Prim::AlignRight)
                    x += rect.width() - width;
            }
            const QPointF origin(x, (prim.y + style.ascentMm) * ppm);
            if (prim.flags & Prim::Clip) {
                // Cut at the element's sides only: a line keeps its ascenders and descenders.
                painter.save();
                painter.setClipRect(QRectF(rect.left(), rect.top() - rect.height(), rect.width(), 3 * rect.height()),
                                    Qt::IntersectClip);
                painter.drawText(origin, text);
                painter.restore();
            } else {
                painter.drawText(origin, text);
            }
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

} // namespace velto::report
