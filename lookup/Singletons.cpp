/*
 * Creates the lookup dialogs at start-up, hands them to the application object and frees them at
 * exit, with the globals only tracking them.
 */
#include "Singletons.h"

#include "C_PesquisaGlobal.h"
#include "C_PesquisaGlobal2.h"
#include "C_PesquisaGlobal5.h"
#include "C_PesquisaGlobal5Report.h"
#include "frame/Application.h"

namespace velto::lookup {

namespace {
template <typename T>
void create(QPointer<T> &global)
{
    // Hidden and without controls yet: each builds them the first time it is used.
    auto *form = new T(nullptr, frame::UiBuild::OnFirstUse);
    form->hide();
    frame::Application::instance().adopt(form);
    global = form;
}

template <typename T>
void destroy(QPointer<T> &global)
{
    // The global is cleared first, so code running during the release finds no dialog. A dialog
    // already deleted reads as null here and is skipped.
    T *form = global.data();
    global = nullptr;
    if (form)
        frame::Application::instance().release(form, true);
}
} // namespace

void createSingletons()
{
    create(F_PesquisaGlobal);
    create(F_PesquisaGlobal2);
    create(F_PesquisaGlobal5);
    create(F_PesquisaGlobal5Report);
}

void destroySingletons()
{
    destroy(F_PesquisaGlobal);
    destroy(F_PesquisaGlobal2);
    destroy(F_PesquisaGlobal5);
    destroy(F_PesquisaGlobal5Report);
}

} // namespace velto::lookup
