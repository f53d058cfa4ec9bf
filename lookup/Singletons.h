#pragma once

// The lookup dialogs' single instances, for the library's start-up and LibExit.

namespace velto::lookup {

// Creates F_PesquisaGlobal, F_PesquisaGlobal2, F_PesquisaGlobal5 and F_PesquisaGlobal5Report,
// in this order, hidden and owned by the application object. Needs a QApplication.
void createSingletons();
// Frees them in the order of creation; each global is none before its object goes. Calling
// it again frees nothing.
void destroySingletons();

} // namespace velto::lookup
