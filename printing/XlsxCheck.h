#pragma once

// Reads back a spreadsheet file that libxlsxwriter has just written. The library writes each
// part of the workbook to a temporary file first and does not look at what those writes
// return: on a full disk it packs a part cut short into a well-formed archive and reports
// success. So the archive is read back whole before it may replace anything.

#include <QString>

namespace velto::printing {

struct XlsxFault {
    QString text;            // empty: the archive is whole
    quint64 partBytes = 0;   // the bytes of the faulty part that were written
};

// What is wrong with the xlsx archive at `path`: nothing when every part is there, inflates to
// its recorded size and checksum, and every XML part ends with its root element's end tag;
// otherwise the first fault found, in a few words.
XlsxFault xlsxArchiveFault(const QString &path);

} // namespace velto::printing
