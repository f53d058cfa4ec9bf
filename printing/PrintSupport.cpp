#include "PrintSupport.h"

#include <dlfcn.h>

namespace velto::printing {

PrintSupport &printSupport()
{
    // The companion is found through the run path of the object that loads it: "$ORIGIN"
    // for the plug-in, the build folder for programs linked with the modules.
    static PrintSupport *support = nullptr;
    if (support)
        return *support;
    void *library = dlopen(kPrintSupportLibrary, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!library) {
        const char *why = dlerror();
        throw PrintSupportUnavailable(std::string("Não foi possível carregar o suporte de impressão (")
                                      + kPrintSupportLibrary + "): " + (why ? why : "?"));
    }
    auto entry = reinterpret_cast<PrintSupportEntry>(dlsym(library, kPrintSupportEntry));
    PrintSupport *loaded = entry ? entry() : nullptr;
    if (!loaded)
        throw PrintSupportUnavailable(std::string("Suporte de impressão inválido: ") + kPrintSupportLibrary);
    support = loaded;
    return *support;
}

} // namespace velto::printing
