#include "PrintSupport.h"

#include <dlfcn.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace velto::printing {

namespace {

// Where the companion may be, as absolute paths: beside the object holding this code (the
// plug-in ships it there), then along that object's library search path (its run path
// included). dlopen itself would search the run path of its caller, but a caller that wraps
// dlopen, as the sanitizers do, would hide ours; so the search is made here.
std::vector<std::string> candidatePaths()
{
    std::vector<std::string> paths;
    Dl_info info{};
    if (!dladdr(reinterpret_cast<const void *>(&printSupport), &info) || !info.dli_fname)
        return paths;
    const std::string self = info.dli_fname;
    if (const auto slash = self.rfind('/'); slash != std::string::npos)
        paths.push_back(self.substr(0, slash + 1) + kPrintSupportLibrary);

    void *handle = dlopen(self.c_str(), RTLD_LAZY | RTLD_NOLOAD);
    if (!handle)
        handle = dlopen(nullptr, RTLD_LAZY);   // this code is linked into the program itself
    if (!handle)
        return paths;
    Dl_serinfo size{};
    if (dlinfo(handle, RTLD_DI_SERINFOSIZE, &size) == 0 && size.dls_size > 0) {
        std::vector<char> buffer(size.dls_size);
        auto *search = reinterpret_cast<Dl_serinfo *>(buffer.data());
        search->dls_size = size.dls_size;
        search->dls_cnt = size.dls_cnt;
        if (dlinfo(handle, RTLD_DI_SERINFO, search) == 0) {
            for (unsigned i = 0; i < search->dls_cnt; ++i)
                paths.push_back(std::string(search->dls_serpath[i].dls_name) + '/' + kPrintSupportLibrary);
        }
    }
    dlclose(handle);
    return paths;
}

void *loadCompanion()
{
    std::string firstError;
    for (const std::string &path : candidatePaths()) {
        if (access(path.c_str(), F_OK) != 0)
            continue;
        if (void *library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE))
            return library;
        if (firstError.empty()) {
            const char *why = dlerror();
            firstError = why ? why : path;
        }
    }
    if (void *library = dlopen(kPrintSupportLibrary, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE))
        return library;
    if (firstError.empty()) {
        const char *why = dlerror();
        firstError = why ? why : "?";
    }
    throw PrintSupportUnavailable(std::string("Não foi possível carregar o suporte de impressão (")
                                  + kPrintSupportLibrary + "): " + firstError);
}

} // namespace

PrintSupport &printSupport()
{
    static PrintSupport *support = nullptr;
    if (support)
        return *support;
    void *library = loadCompanion();
    auto entry = reinterpret_cast<PrintSupportEntry>(dlsym(library, kPrintSupportEntry));
    PrintSupport *loaded = entry ? entry() : nullptr;
    if (!loaded)
        throw PrintSupportUnavailable(std::string("Suporte de impressão inválido: ") + kPrintSupportLibrary);
    support = loaded;
    return *support;
}

} // namespace velto::printing
