// The count window's module: its one entry point (see entry.h for the contract).
#include "forms/count/formvarnok.h"
#include "module/entry.h"

extern "C" __attribute__((visibility("default"))) std::int32_t ShowForm(void)
{
    return varnok::module::exportedShowForm<varnok::forms::TFormVarnok>();
}
