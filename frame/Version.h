#pragma once

// The library's version, one number for the plug-in, the host and every file they write.

namespace velto::frame {

// "MAJOR.MINOR.PATCH" as the build set it: static text, never null.
const char *versionText();

// What the PDF files name as the program that made them ("VELTO R206 1.0.0").
const char *pdfCreator();

} // namespace velto::frame
