// The number comes from the build, on this file alone, so that a new version compiles
// nothing else again.
#include "Version.h"

#ifndef VELTO_VERSION
#error "VELTO_VERSION must come from the build"
#endif

namespace velto::frame {

const char *versionText()
{
    return VELTO_VERSION;
}

const char *pdfCreator()
{
    return "VELTO R206 " VELTO_VERSION;
}

} // namespace velto::frame
