/*
 * Keeps one process-wide chooser in a function-local static, constructed on first use and replaced
 * by each set.
 */
#include "masters/TemplateEditorHooks.h"

namespace {
DefaultTemplateChooser& Chooser()
{
    static DefaultTemplateChooser chooser;
    return chooser;
}
} // namespace

void SetDefaultTemplateChooser(DefaultTemplateChooser chooser)
{
    Chooser() = std::move(chooser);
}

const DefaultTemplateChooser& CurrentDefaultTemplateChooser()
{
    return Chooser();
}
