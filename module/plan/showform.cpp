// The count planner's module: one entry point, the same contract as the count window's (see
// module/entry.h).
#include "forms/plan/formptplan.h"
#include "module/entry.h"

extern "C" __attribute__((visibility("default"))) std::int32_t ShowForm(void)
{
    return varnok::module::exportedShowForm<varnok::forms::TFormPtPlan>();
}
